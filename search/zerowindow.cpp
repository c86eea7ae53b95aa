// The zero-window search of every node off the principal variation: table cut-offs, razoring,
// futility and the null move, then a staged move loop with extensions, pruning and reductions.
#include <cstdlib>

#include "search/node.h"
#include "search/search.h"
#include "search/selector.h"

namespace {

// The null move: the opponent moves twice, searched shallower. Returns the value that proves
// the node fails high, or ScoreNone when the null move proves nothing.
int nullMoveValue(Position& pos, SearchFrame* ss, int beta, int d, int eval, bool cutNode,
                  PlyState& record) {
    ss->currentMove = MoveNull;
    ss->followUpRow = nullptr;
    doNullMove(pos, record);
    prefetchCluster(pos.state->key);
    (ss + 1)->skipPruning = 1;
    const int R = (823 + 67 * d) / 256 + std::min((eval - beta) / 188, 3);
    const int nd = d - R;
    int v = nd <= 0 ? -quiescence(pos, ss + 1, -beta, 1 - beta, 0)
                    : -searchZeroWindow(pos, ss + 1, -beta, 1 - beta, nd, !cutNode);
    (ss + 1)->skipPruning = 0;
    undoNullMove(pos);
    if (v < beta) return ScoreNone;

    if (v >= ScoreMateBound) v = beta;
    if (d <= 11 && std::abs(beta) <= ScoreWinLimit - 1) return v;
    // Deep or near a decided score: the node itself must confirm it.
    ss->skipPruning = 1;
    const int w = nd <= 0 ? quiescence(pos, ss, beta - 1, beta, 0)
                          : searchZeroWindow(pos, ss, beta - 1, beta, nd, false);
    ss->skipPruning = 0;
    return w >= beta ? v : ScoreNone;
}

}  // namespace

int searchZeroWindow(Position& pos, SearchFrame* ss, int alpha, int beta, int depth, bool cutNode) {
    SearchThread& thread = *pos.thread;
    const int d = depth;

    // Entry.
    const bool inCheck = isUnderThreat(pos);
    ss->moveCount = 0;
    ss->historyScore = 0;
    ss->ply = (ss - 1)->ply + 1;
    node::countNodeCall(thread);
    if (stopRequested() || node::boardFull(pos) || ss->ply > MaxPly - 1)
        return ss->ply >= MaxPly && !inCheck ? evaluate(pos) : 0;
    alpha = std::max(alpha, ss->ply - ScoreMate);
    beta = std::min(beta, ScoreMate - 1 - ss->ply);
    if (alpha >= beta) return alpha;
    node::prepareChildFrames(ss);

    // Table probe; a singular test runs under a key of its own.
    const uint64_t key = pos.state->key ^ ss->excludedMove;
    bool found;
    HashEntry* const tte = probeTable(key, found);
    const MoveWord ttMove = found ? tte->move : 0;
    const int ttValue = found ? valueFromTable(tte->value, ss->ply) : ScoreNone;
    const int ttDepth = found ? tte->depth : DepthNone;
    const int ttBound = found ? boundOf(*tte) : BoundNone;
    if (found && ttDepth >= d && ttValue >= -ScoreMate && ttValue <= ScoreMate) {
        if (ttValue >= beta && (ttBound & BoundLower)) {
            if (ttMove) {
                updateCutoffStats(pos, ss, ttMove, nullptr, 0, statBonus(d));
                if ((ss - 1)->moveCount == 1)
                    updateFollowUpRows(ss - 1, (ss - 1)->currentMove, -statBonus(d + 1));
            }
            return ttValue;
        }
        if (ttValue < beta && (ttBound & BoundUpper)) {
            if (ttMove && ttValue < alpha)
                updateFollowUpRows(ss - 1, (ss - 1)->currentMove, -statBonus(d + 1));
            return ttValue;
        }
    }

    PlyState record;
    MoveWord searched[64];
    int searchedCount = 0;

    // Static evaluation; a side under threat without a winning ladder has none and, being in
    // check, does no early pruning either.
    const int eval = node::evaluateNode(pos, ss, tte, found, key, ttValue, ttBound, inCheck);

    // Early pruning.
    if (!ss->skipPruning && !inCheck) {
        if (d <= 3 && eval + razoringMargins[d] <= alpha) {
            if (d <= 1) return quiescence(pos, ss, alpha, beta, 0);
            const int lowered = alpha - razoringMargins[d];
            const int v = quiescence(pos, ss, lowered, lowered + 1, 0);
            if (v <= lowered) return v;
        }

        if (d <= 6 && eval - 32 * d >= beta && eval <= ScoreWinLimit - 1) return eval;

        if (eval >= beta) {
            const bool opponentThreatened = isUnderThreat(pos, opponentColour(pos));
            if (!opponentThreatened && (ss->staticEval >= beta - 40 * (d - 6) || d >= 13)) {
                const int v = nullMoveValue(pos, ss, beta, d, eval, cutNode, record);
                if (v != ScoreNone) return v;
            }
        }
    }

    // Move loop set-up.
    MoveSelector selector(pos, ss, ttMove, d);
    const int improving = node::improvingOf(ss);
    const bool singular = d >= 8 && ttMove != 0 && ttValue != ScoreNone && ss->excludedMove == 0 &&
                          (ttBound & BoundLower) && ttDepth >= d - 3;
    const int singularBeta = std::max(ttValue - 2 * d, -ScoreMate);
    int bestValue = -ScoreInfinite;
    int moveCount = 0;
    const node::FollowUpRows rows(ss);

    for (MoveWord m; (m = selector.pick()) != 0;) {
        // The excluded move is kept in the table's 12-bit form; the selector may return it
        // with pattern bits.
        if (ss->excludedMove && ttBitsOf(m) == ttBitsOf(ss->excludedMove)) continue;
        ss->moveCount = ++moveCount;
        const bool givesThreat = isThreatMove(pos, m);
        const int forced = isForced(m) ? 1 : 0;
        const bool isTTMove = ttMove && ttBitsOf(m) == ttBitsOf(ttMove);

        // Off the PV only the TT move earns its threat's extension; a late move gets none.
        const bool late = node::isLateMove(d, forced, moveCount, improving);
        int ext = late ? 0 : isTTMove ? node::threatExtension(pos, m, forced, givesThreat) : forced;
        if (isTTMove && ext == 0 && singular)
            ext = node::singularExtension(pos, ss, m, singularBeta, d, cutNode);
        const node::MoveFacts facts{historyIndex(m), moveCount, d - 1 + ext, ext, late, givesThreat};
        const int newDepth = facts.newDepth;
        const uint32_t idx = facts.idx;

        // Pruning waits until some move has scored above a forced loss.
        if (bestValue >= -ScoreMateBound + 1 &&
            node::prunesMove(ss, rows, facts, 0, improving, d, inCheck, alpha))
            continue;

        node::makeMove(pos, thread, ss, m, givesThreat, record);

        int v = 0;
        bool fullDepth = true;
        if (d >= 3 && moveCount >= 2 && late) {
            const int r = node::reduction(0, improving, d, moveCount) + 2 * cutNode;
            const int rd = node::reducedDepth(thread, ss, rows, idx, r, newDepth);
            v = -searchZeroWindow(pos, ss + 1, -(alpha + 1), -alpha, rd, true);
            fullDepth = v > alpha && rd != newDepth;
        }
        if (fullDepth) v = node::zeroWindowChild(pos, ss, alpha, newDepth, givesThreat, !cutNode);

        undoMove(pos, m);
        if (stopRequested()) return 0;

        if (v > bestValue) {
            if (v > alpha) {
                updateCutoffStats(pos, ss, m, searched, searchedCount, statBonus(d));
                if ((ss - 1)->moveCount == 1)
                    updateFollowUpRows(ss - 1, (ss - 1)->currentMove, -statBonus(d + 1));
                writeEntry(tte, key, v, BoundLower, d, m, ss->staticEval, ss->ply);
                return v;
            }
            bestValue = v;
        }
        if (searchedCount < 64) searched[searchedCount++] = m;
    }

    int value;
    if (moveCount == 0) {
        value = ss->excludedMove ? alpha : inCheck ? ss->ply - ScoreMate : 0;
    } else {
        if (d >= 3 && (ss - 1)->currentMove >= OwnerX)
            updateFollowUpRows(ss - 1, (ss - 1)->currentMove, statBonus(d));
        value = bestValue;
    }
    writeEntry(tte, key, value, value >= beta ? BoundLower : BoundUpper, d, 0, ss->staticEval, ss->ply);
    return value;
}
