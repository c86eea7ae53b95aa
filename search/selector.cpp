// Staged move selection and the history statistics behind its order.
#include "search/selector.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "board/eval.h"
#include "board/movegen.h"
#include "search/thread.h"

// Above this the updates are skipped; the searches' bonuses never reach it.
constexpr int32_t MaxStatBonus = 323;
constexpr int32_t HistoryDivisor = 324;
constexpr int32_t FollowUpDivisor = 936;

static SearchThread& threadOf(const Position& position) { return *position.thread; }

// Sums the follow-up rows of the opponent's last move and the side's own last two moves.
static int32_t followUpScore(const SearchFrame* ss, MoveWord m) {
    const uint32_t index = historyIndex(m);
    int32_t sum = 0;
    for (const int32_t* row : {(ss - 1)->followUpRow, (ss - 2)->followUpRow, (ss - 4)->followUpRow})
        if (row) sum += row[index];
    return sum;
}

MoveSelector::MoveSelector(Position& pos, SearchFrame* ss, MoveWord tt, int d)
    : position(&pos), frame(ss), depth(d), quietLimit(15), calls(0) {
    counterMove = threadOf(pos).counterMoves[historyIndex((ss - 1)->currentMove)];
    if (isUnderThreat(pos))
        chooseTTMove(tt, DefenceTT, DefenceInit);
    else
        chooseTTMove(tt, MainTT, ThreatInit);
}

void MoveSelector::initQuiescence(Position& pos, MoveWord tt, int d, SearchFrame* ss,
                                  MoveWord ownPrevious) {
    position = &pos;
    frame = ss;
    ownPreviousMove = ownPrevious;
    quietLimit = 15;
    calls = 0;
    if (isUnderThreat(pos))
        chooseTTMove(tt, DefenceTT, DefenceInit);
    else if (d >= -2)
        chooseTTMove(tt, QThreatTT, QThreatInit);
    else if (d >= -4)
        chooseTTMove(tt, QDeepTT, QDeepInit);
    else
        chooseTTMove(tt, QLineTT, QLineInit);
}

// A remembered word (TT move, killer, counter move) is played only on an empty cell of this
// board by the side to move. The table does not know the board size, so an entry of an earlier
// game on a larger board can name a cell beyond this one; and it checks only 16 bits of the
// key, so a colliding entry can hand on a move of the other side.
static bool fitsNode(const Position& pos, MoveWord m) {
    return isOnBoard(pos, m) && ownerOf(m) == ownerBits(sideColour(pos)) &&
           pos.cells[cellOf(m)] == CellEmpty;
}

void MoveSelector::chooseTTMove(MoveWord tt, SelectorStage ttStage, SelectorStage generatingStage) {
    if (tt != 0 && fitsNode(*position, tt)) {
        ttMove = tt;
        stage = ttStage;
    } else {
        ttMove = 0;
        stage = generatingStage;
    }
}

// The table keeps only cell and owner, while generated words carry pattern bits above them.
bool MoveSelector::isTTMove(MoveWord m) const { return ttBitsOf(m) == ttBitsOf(ttMove); }

// Killers and the counter move: a plain quiet word that fits the node, not already offered.
bool MoveSelector::acceptable(MoveWord m) const {
    return m != 0 && !isTTMove(m) && kindOf(m) == 0 && fitsNode(*position, m);
}

// Swaps the best remaining entry (the first of equals) to the cursor and consumes it. The rest
// is never sorted: these lists are short and a cut-off usually comes early.
ScoredMove* MoveSelector::selectBest() {
    if (cursor == end) return nullptr;
    ScoredMove* best = cursor;
    for (ScoredMove* e = cursor + 1; e != end; ++e)
        if (e->score > best->score) best = e;
    std::swap(*best, *cursor);
    return cursor++;
}

void MoveSelector::scoreThreats() {
    const int32_t* history = threadOf(*position).moveHistory;
    for (ScoredMove* e = cursor; e != end; ++e)
        e->score = history[historyIndex(e->move)] + KindBonus[kindOf(e->move)] +
                   followUpScore(frame, e->move);
}

void MoveSelector::scoreQuiets() {
    const int32_t* history = threadOf(*position).moveHistory;
    for (ScoredMove* e = cursor; e != end; ++e)
        e->score = position->cellBonus[cellOf(e->move)] + history[historyIndex(e->move)] +
                   followUpScore(frame, e->move);
}

// At shallow depth only the positive entries are ordered. The ordered part is not sorted here:
// the calls are limited, so only its first few entries ever come out, and nextQuiet finds
// each of them when it is needed.
void MoveSelector::orderQuiets() {
    if (depth >= 3) {
        orderedEnd = end;
        return;
    }
    int front = 0;
    int back = int(end - moves) - 1;
    for (;;) {
        while (front <= back && moves[front].score > 0) ++front;
        while (back >= front && moves[back].score <= 0) --back;
        if (front >= back) break;
        std::swap(moves[front], moves[back]);
        ++front;
        --back;
    }
    orderedEnd = moves + front;
}

// Consumes the entry that a stable sort by descending score of the ordered part would have put
// at the cursor: the first of the best remaining ones, moved there while the entries it passes
// keep their order.
ScoredMove* MoveSelector::nextQuiet() {
    if (cursor < orderedEnd) {
        ScoredMove* best = cursor;
        for (ScoredMove* e = cursor + 1; e != orderedEnd; ++e)
            if (e->score > best->score) best = e;
        const ScoredMove chosen = *best;
        std::copy_backward(cursor, best, best + 1);
        *cursor = chosen;
    }
    return cursor++;
}

MoveWord MoveSelector::pick() {
    ++calls;
    if (stage <= Quiets) return pickMain();
    if (stage <= Defences) return pickDefence();
    return pickQuiescence();
}

MoveWord MoveSelector::pickMain() {
    switch (stage) {
    case MainTT:
        stage = ThreatInit;
        return ttMove;
    case ThreatInit:
        cursor = moves;
        end = genOwnPatternMoves(*position, moves);
        scoreThreats();
        stage = Threats;
        [[fallthrough]];
    case Threats:
        while (ScoredMove* best = selectBest())
            if (!isTTMove(best->move)) return best->move;
        stage = Killer0;
        if (acceptable(frame->killers[0])) return frame->killers[0];
        [[fallthrough]];
    case Killer0:
        stage = Killer1;
        if (acceptable(frame->killers[1])) return frame->killers[1];
        [[fallthrough]];
    case Killer1:
        stage = CounterMoveStep;
        if (acceptable(counterMove) && counterMove != frame->killers[0] &&
            counterMove != frame->killers[1])
            return counterMove;
        [[fallthrough]];
    case CounterMoveStep:
        cursor = moves;
        end = position->sideToMove ? genQuietMovesX(*position, moves) : genQuietMovesO(*position, moves);
        scoreQuiets();
        orderQuiets();
        stage = Quiets;
        [[fallthrough]];
    case Quiets:
        if (calls > quietLimit) return 0;
        while (cursor != end) {
            const MoveWord m = nextQuiet()->move;
            if (isTTMove(m) || m == frame->killers[0] || m == frame->killers[1] || m == counterMove)
                continue;
            return m;
        }
        return 0;
    default:
        return 0;
    }
}

MoveWord MoveSelector::pickDefence() {
    switch (stage) {
    case DefenceTT:
        stage = DefenceInit;
        return ttMove;
    case DefenceInit:
        cursor = moves;
        end = genDefenceMoves(*position, moves);
        scoreThreats();
        stage = Defences;
        [[fallthrough]];
    case Defences:
        while (ScoredMove* best = selectBest())
            if (!isTTMove(best->move)) return best->move;
        return 0;
    default:
        return 0;
    }
}

// The three quiescence families share their steps and differ only in the filter of the last.
MoveWord MoveSelector::pickQuiescence() {
    switch (stage) {
    case QThreatTT:
    case QDeepTT:
    case QLineTT:
        stage = SelectorStage(stage + 1);
        return ttMove;
    case QThreatInit:
    case QDeepInit:
    case QLineInit:
        cursor = moves;
        end = genOwnPatternMoves(*position, moves);
        scoreThreats();
        stage = SelectorStage(stage + 1);
        break;
    default:
        break;
    }
    while (ScoredMove* best = selectBest()) {
        const MoveWord m = best->move;
        if (isTTMove(m)) continue;
        if (stage != QThreats && kindOf(m) <= 3) continue;
        if (stage == QLineThreats && (ownPreviousMove == 0 || !isNearOnLine(m, ownPreviousMove)))
            continue;
        return m;
    }
    return 0;
}

// Moves the entry towards 32 x divisor x sign(bonus) without passing it.
static void applyBonus(int32_t& entry, int32_t bonus, int32_t divisor) {
    entry += 32 * bonus - entry * std::abs(bonus) / divisor;
}

void updateFollowUpRows(SearchFrame* ss, MoveWord move, int32_t bonus) {
    if (std::abs(bonus) > MaxStatBonus) return;
    const uint32_t index = historyIndex(move);
    for (int32_t* row : {(ss - 1)->followUpRow, (ss - 2)->followUpRow, (ss - 4)->followUpRow})
        if (row) applyBonus(row[index], bonus, FollowUpDivisor);
}

void updateCutoffStats(Position& position, SearchFrame* ss, MoveWord move, const MoveWord* searched,
                       int count, int32_t bonus) {
    // A table cut-off hands on the stored move, which may belong to a larger board's game.
    if (!isOnBoard(position, move)) return;
    if (ss->killers[0] != move) {
        ss->killers[1] = ss->killers[0];
        ss->killers[0] = move;
    }
    SearchThread& thread = threadOf(position);
    const bool inRange = std::abs(bonus) <= MaxStatBonus;
    if (inRange) applyBonus(thread.moveHistory[historyIndex(move)], bonus, HistoryDivisor);
    updateFollowUpRows(ss, move, bonus);
    if ((ss - 1)->followUpRow) thread.counterMoves[historyIndex((ss - 1)->currentMove)] = move;
    for (int i = 0; i < count; ++i) {
        if (inRange) applyBonus(thread.moveHistory[historyIndex(searched[i])], -bonus, HistoryDivisor);
        updateFollowUpRows(ss, searched[i], -bonus);
    }
}
