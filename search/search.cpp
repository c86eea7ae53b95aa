// The alpha-beta search of the main tree, written once for both kinds of node: zero-window
// nodes off the principal variation (table cut-offs, razoring, futility, the null move) and PV
// nodes with the root (no table cut-offs, internal deepening, the variation and the root
// candidates). `if constexpr` marks each place where the two kinds part.
#include <algorithm>
#include <cstdlib>

#include "search/nodesteps.h"
#include "search/search.h"
#include "search/selector.h"
#include "search/timeman.h"

namespace {

enum class NodeKind { ZeroWindow, PV };

// The tuned formulas of the early and per-move pruning, the null move and the extensions.
// Divisions truncate toward zero.

// Futility: how far above beta the evaluation must stand at depth d for the node to stop.
constexpr int futilityMargin(int d) { return 32 * d; }
// The evaluation stays within this for futility: a decided score is searched out.
constexpr int FutilityEvalLimit = ScoreWinLimit - 1;

// The null move's reduction, deeper for more depth and for an evaluation further above beta.
constexpr int nullMoveReduction(int d, int margin) {
    return (823 + 67 * d) / 256 + std::min(margin / 188, 3);
}
static_assert(nullMoveReduction(6, 400) == 6 && nullMoveReduction(13, 1000) == 9, "the tuned examples");
// Below depth 13 the static evaluation must not lie this far under beta for a null move.
constexpr int nullMoveEvalMargin(int d) { return 40 * (d - 6); }
// A null move's fail high stands unverified at this depth or less, away from decided scores.
constexpr int NullMoveTrustDepth = 11;

// A quiet move is pruned when the evaluation plus this margin for its reduced depth does not
// pass alpha.
constexpr int quietFutilityMargin(int lmrDepth) { return 128 * lmrDepth; }
// A shallow threat without an extension is pruned unless the evaluation stands at least this
// far above alpha.
constexpr int threatFutilityMargin(int d) { return 40 * d * d - 32; }

// The history of a late move moves its reduction: a ply less for every 10000 it stands above
// the offset, a ply more for every 10000 below.
constexpr int HistoryReductionOffset = 4000;
constexpr int HistoryPerReductionPly = 10000;

// The singular test searches the other moves at half depth against a bound below the TT value.
constexpr int singularBound(int ttValue, int d) { return std::max(ttValue - 2 * d, -ScoreMate); }
constexpr int singularDepth(int d) { return d / 2; }

// Internal deepening searches a PV node without a TT move at about three quarters of its depth.
constexpr int internalDeepeningDepth(int d) { return (3 * d) / 4 - 2; }
static_assert(internalDeepeningDepth(6) == 2 && internalDeepeningDepth(9) == 4, "the tuned examples");

// Once per 4096 calls of the two main searches together the clock is asked; every thread of
// the pool then reloads its countdown on its next call.
void countNodeCall(SearchThread& thread) {
    if (thread.resetCountdown.load()) {
        storeFenced(thread.resetCountdown, 0);
        thread.nodeCallCountdown = 4095;
    } else if (--thread.nodeCallCountdown <= 0) {
        for (SearchThread* t : searchPool.threads) storeFenced(t->resetCountdown, 1);
        pollTimeLimit();
    }
}

// What a node hands to the frames below it before it searches: no exclusion and pruning
// allowed for the child, no killers yet two plies down, and no move of its own so far.
void prepareChildFrames(SearchFrame* ss) {
    (ss + 1)->excludedMove = 0;
    ss->currentMove = 0;
    ss->followUpRow = nullptr;
    (ss + 1)->skipPruning = 0;
    (ss + 2)->killers[0] = (ss + 2)->killers[1] = 0;
}

// The steps below that run at every node are declared inline: called from both kinds of node,
// they would otherwise stay out of line, a call each in the innermost search.

// The node's static evaluation into ss.staticEval (none for a side under threat without a
// winning ladder of its own), and the value that drives early pruning: the evaluation, or a
// table bound that fits it. After a miss the entry receives the evaluation alone.
inline int evaluateNode(Position& pos, SearchFrame* ss, HashEntry* tte, bool found, uint64_t key,
                        int ttValue, int ttBound, bool inCheck) {
    const int ladder = threatLadder(pos);
    ss->staticEval = ScoreNone;
    if (ladder <= 0 && inCheck) return ScoreNone;
    const int eval = ss->staticEval = node::staticEvaluation(pos, ss, tte, found);
    if (!found) {
        writeEntry(tte, key, ScoreNone, BoundNone, DepthNone, 0, eval, ss->ply);
        return eval;
    }
    if (ttValue != ScoreNone && (ttBound & (ttValue > eval ? BoundLower : BoundUpper))) return ttValue;
    return eval;
}

// A beta cut-off rewards the move and, when the opponent's move before it was the first one
// tried there, charges that move for failing to prevent it.
void rewardCutoff(Position& pos, SearchFrame* ss, MoveWord m, const MoveWord* searched, int count, int d) {
    updateCutoffStats(pos, ss, m, searched, count, statBonus(d));
    if ((ss - 1)->moveCount == 1) updateFollowUpRows(ss - 1, (ss - 1)->currentMove, -statBonus(d + 1));
}

// The follow-up rows of (ss-1), (ss-2) and (ss-4), read once per node.
struct FollowUpRows {
    const int32_t* r1;
    const int32_t* r2;
    const int32_t* r4;
    explicit FollowUpRows(const SearchFrame* ss)
        : r1((ss - 1)->followUpRow), r2((ss - 2)->followUpRow), r4((ss - 4)->followUpRow) {}
    int32_t sum(uint32_t idx) const {
        return (r1 ? r1[idx] : 0) + (r2 ? r2[idx] : 0) + (r4 ? r4[idx] : 0);
    }
};

// A move that no row speaks well of: the late quiet moves pruned at shallow depth.
bool historyCondemns(const FollowUpRows& rows, uint32_t idx) {
    return (!rows.r1 || rows.r1[idx] < 0) && (!rows.r2 || rows.r2[idx] < 0) &&
           (!rows.r4 || rows.r4[idx] < 0 || (rows.r1 && rows.r2));
}

// The node's evaluation has not fallen since the side's previous move (or that had none).
int improvingOf(const SearchFrame* ss) {
    return ss->staticEval >= (ss - 2)->staticEval || (ss - 2)->staticEval == ScoreNone;
}

// A move counted at or past the limit of its depth, unless it is a forced reply.
bool isLateMove(int d, int forced, int moveCount, int improving) {
    return d <= 15 && !forced && moveCount >= moveCountLimits[improving][d];
}

// What the move's own threat earns: four plies for a cell of an open four or a five, one for
// any other threat, and one more for a forced reply.
int threatExtension(const Position& pos, MoveWord m, int forced, bool givesThreat) {
    const unsigned ownClass = classOf(pos.state->cellClass[cellOf(m)], ownerOf(m));
    return forced + (ownClass > +CellClass::FourThree ? 4 : givesThreat ? 1 : 0);
}

// The TT move earns a ply when every other move, searched at half depth on this node's own
// frame, stays below the singular bound. The excluded move is compared in its 12 table bits.
int singularExtension(Position& pos, SearchFrame* ss, MoveWord m, int singularBeta, int d, bool cutNode) {
    ss->excludedMove = m;
    ss->skipPruning = 1;
    const int v = searchZeroWindow(pos, ss, singularBeta - 1, singularBeta, singularDepth(d), cutNode);
    ss->skipPruning = 0;
    ss->excludedMove = 0;
    return v < singularBeta ? 1 : 0;
}

// The late-move reduction of the kind's half of the table for a move at depth d; depths and
// move counts beyond the table share its last entry.
int reduction(NodeKind kind, int improving, int d, int moveCount) {
    return reductionTable[kind == NodeKind::PV][improving][std::min(d, 63)][std::min(moveCount, 63)];
}

// The depth of a late move's reduced search from the table's reduction r: the move's history
// (left in ss.historyScore for the child) moves it, and at least one ply remains.
inline int reducedDepth(const SearchThread& thread, SearchFrame* ss, const FollowUpRows& rows,
                        uint32_t idx, int r, int newDepth) {
    const int hs = thread.moveHistory[idx] + rows.sum(idx) - HistoryReductionOffset;
    ss->historyScore = hs;
    if (hs > 0 && (ss - 1)->historyScore < 0) --r;
    if (hs < 0 && (ss - 1)->historyScore > 0) ++r;
    r = std::max(r - hs / HistoryPerReductionPly, 0);
    return std::max(newDepth - r, 1);
}

// The per-move pruning, once some move has scored above a forced loss: late quiet moves, quiet
// moves that history or the evaluation condemns, and shallow threats without an extension
// that cannot reach alpha.
inline bool prunesMove(NodeKind kind, const SearchFrame* ss, const FollowUpRows& rows, uint32_t idx,
                       int moveCount, int newDepth, int ext, bool late, bool givesThreat, int improving,
                       int d, bool inCheck, int alpha) {
    if (!givesThreat) {
        if (late && !inCheck) return true;
        const int lmrDepth = std::max(newDepth - reduction(kind, improving, d, moveCount), 0);
        if (lmrDepth <= 2 && historyCondemns(rows, idx)) return true;
        return lmrDepth <= 6 && ss->staticEval + quietFutilityMargin(lmrDepth) <= alpha;
    }
    if (ext != 0 || d > 6) return false;
    return ss->staticEval == ScoreNone || ss->staticEval - alpha < threatFutilityMargin(d);
}

// The child's zero-window search just above alpha, which at the horizon is the quiescence
// search that fits the move made.
inline int zeroWindowChild(Position& pos, SearchFrame* ss, int alpha, int newDepth, bool givesThreat,
                           bool childCutNode) {
    if (newDepth > 0) return -searchZeroWindow(pos, ss + 1, -(alpha + 1), -alpha, newDepth, childCutNode);
    return givesThreat ? -quiescenceUnderThreat(pos, ss + 1, -(alpha + 1), -alpha, 0)
                       : -quiescence(pos, ss + 1, -(alpha + 1), -alpha, 0);
}

// The null move: the opponent moves twice, searched shallower. Returns the value that proves
// the node fails high, or ScoreNone when the null move proves nothing.
int nullMoveValue(Position& pos, SearchFrame* ss, int beta, int d, int eval, bool cutNode, PlyState& record) {
    ss->currentMove = MoveNull;
    ss->followUpRow = nullptr;
    doNullMove(pos, record);
    prefetchCluster(pos.state->key);
    (ss + 1)->skipPruning = 1;
    const int nd = d - nullMoveReduction(d, eval - beta);
    int v = nd <= 0 ? -quiescence(pos, ss + 1, -beta, 1 - beta, 0)
                    : -searchZeroWindow(pos, ss + 1, -beta, 1 - beta, nd, !cutNode);
    (ss + 1)->skipPruning = 0;
    undoNullMove(pos);
    if (v < beta) return ScoreNone;

    if (v >= ScoreMateBound) v = beta;
    if (d <= NullMoveTrustDepth && std::abs(beta) <= ScoreWinLimit - 1) return v;
    // Deep or near a decided score: the node itself must confirm it.
    ss->skipPruning = 1;
    const int w = nd <= 0 ? quiescence(pos, ss, beta - 1, beta, 0)
                          : searchZeroWindow(pos, ss, beta - 1, beta, nd, false);
    ss->skipPruning = 0;
    return w >= beta ? v : ScoreNone;
}

RootCandidate* findCandidate(RootCandidates& list, size_t from, MoveWord m) {
    for (size_t i = from; i < list.size(); ++i)
        if (list[i] == m) return &list[i];
    return nullptr;
}

// The root keeps every candidate's score and variation: the first move searched and any move
// that raised alpha get theirs, a later move that failed low is marked unsearched.
void updateRootCandidate(SearchThread& thread, MoveWord m, int v, int alpha, int moveCount,
                         const MoveWord* childPv, bool onMainThread) {
    RootCandidate& candidate = *findCandidate(thread.rootCandidates, 0, m);
    if (moveCount == 1 || v > alpha) {
        candidate.score = v;
        candidate.pv.resize(1);
        for (const MoveWord* p = childPv; *p; ++p) candidate.pv.push_back(*p);
        if (moveCount > 1 && onMainThread) mainThread()->bestMoveChangeRate += 1.0;
    } else {
        candidate.score = -ScoreInfinite;
    }
}

// A new best move on the main thread belies the expected reply when it is not the one that
// was expected here, or not the first move searched.
void checkExpectedReply(const Position& pos, MoveWord m, int moveCount) {
    if (pos.state->key == stablePvRecord.expectedKey && stablePvRecord.pv[2] != 0 &&
        (m != stablePvRecord.pv[2] || moveCount > 1))
        stablePvRecord = StablePvRecord();
}

template <NodeKind Kind>
int search(Position& pos, SearchFrame* ss, int alpha, int beta, int depth, bool cutNode) {
    constexpr bool PvNode = Kind == NodeKind::PV;
    SearchThread& thread = *pos.thread;
    const int d = depth;
    const bool root = PvNode && (ss - 1)->ply == 0;
    const bool onMainThread = PvNode && pos.thread == static_cast<SearchThread*>(mainThread());

    // Entry: the clock's countdown, then the end of the line (a stop, a full board, the ply
    // limit) and mate-distance bounds. The root is searched even when the stop flag is set.
    const bool inCheck = isUnderThreat(pos);
    ss->moveCount = 0;
    ss->historyScore = 0;
    ss->ply = (ss - 1)->ply + 1;
    countNodeCall(thread);
    if (!root) {
        if (stopRequested() || node::boardFull(pos) || ss->ply > MaxPly - 1)
            return ss->ply >= MaxPly && !inCheck ? evaluate(pos) : 0;
        alpha = std::max(alpha, ss->ply - ScoreMate);
        beta = std::min(beta, ScoreMate - 1 - ss->ply);
        if (alpha >= beta) return alpha;
    }
    prepareChildFrames(ss);

    // Table probe; a singular test runs under a key of its own. At the root the TT move is the
    // current line's first move.
    const uint64_t key = pos.state->key ^ ss->excludedMove;
    bool found;
    HashEntry* tte = probeTable(key, found);
    MoveWord ttMove = root ? thread.rootCandidates[thread.rootIndex].pv[0] : found ? tte->move : 0;
    const int ttValue = found ? valueFromTable(tte->value, ss->ply) : ScoreNone;
    int ttDepth = found ? tte->depth : DepthNone;
    int ttBound = found ? boundOf(*tte) : BoundNone;

    // Table cut-off, off the principal variation only: a deep enough bound that settles the
    // window ends the node, with the statistics a search would have left.
    if constexpr (!PvNode) {
        if (found && ttDepth >= d && ttValue >= -ScoreMate && ttValue <= ScoreMate) {
            if (ttValue >= beta && (ttBound & BoundLower)) {
                if (ttMove) rewardCutoff(pos, ss, ttMove, nullptr, 0, d);
                return ttValue;
            }
            if (ttValue < beta && (ttBound & BoundUpper)) {
                if (ttMove && ttValue < alpha)
                    updateFollowUpRows(ss - 1, (ss - 1)->currentMove, -statBonus(d + 1));
                return ttValue;
            }
        }
    }

    PlyState record;
    MoveWord searched[64];
    int searchedCount = 0;
    MoveWord pvBuffer[PvNode ? MaxPly + 1 : 1];

    // Static evaluation; a side under threat without a winning ladder has none and, being in
    // check, does no early pruning either.
    const int eval = evaluateNode(pos, ss, tte, found, key, ttValue, ttBound, inCheck);

    // Early pruning, before any move is generated.
    if (!ss->skipPruning && !inCheck) {
        // Razoring: far below alpha at the last plies, the quiescence search decides.
        if constexpr (!PvNode) {
            if (d <= 3 && eval + razoringMargins[d] <= alpha) {
                if (d <= 1) return quiescence(pos, ss, alpha, beta, 0);
                const int lowered = alpha - razoringMargins[d];
                const int v = quiescence(pos, ss, lowered, lowered + 1, 0);
                if (v <= lowered) return v;
            }
        }

        // Futility: far enough above beta near the horizon, the evaluation stands.
        if (!root && d <= 6 && eval - futilityMargin(d) >= beta && eval <= FutilityEvalLimit) return eval;

        if constexpr (!PvNode) {
            // Null move, unless passing would leave the opponent under threat.
            if (eval >= beta && !isUnderThreat(pos, opponentColour(pos)) &&
                (ss->staticEval >= beta - nullMoveEvalMargin(d) || d >= 13)) {
                const int v = nullMoveValue(pos, ss, beta, d, eval, cutNode, record);
                if (v != ScoreNone) return v;
            }
        } else {
            // Internal iterative deepening finds a first move to search with the full window.
            // The entry it leaves serves the rest of the node; ttValue keeps the first reading.
            if (d >= 6 && ttMove == 0) {
                ss->skipPruning = 1;
                search<Kind>(pos, ss, alpha, beta, internalDeepeningDepth(d), cutNode);
                ss->skipPruning = 0;
                tte = probeTable(key, found);
                ttMove = found ? tte->move : 0;
                ttDepth = found ? tte->depth : DepthNone;
                ttBound = found ? boundOf(*tte) : BoundNone;
            }
        }
    }

    // Move loop set-up: the selector, and whether the TT move may be singular.
    MoveSelector selector(pos, ss, ttMove, d);
    const int improving = improvingOf(ss);
    const bool singular = !root && d >= 8 && ttMove != 0 && ttValue != ScoreNone && ss->excludedMove == 0 &&
                          (ttBound & BoundLower) && ttDepth >= d - 3;
    const int singularBeta = singularBound(ttValue, d);
    int bestValue = -ScoreInfinite;
    MoveWord bestMove = 0;
    int moveCount = 0;
    const FollowUpRows rows(ss);

    for (MoveWord m; (m = selector.pick()) != 0;) {
        // Moves not searched here: the excluded move (kept in the table's 12-bit form, while
        // the selector may return it with pattern bits), and at the root any move that is not
        // a candidate from the current line on.
        if (ss->excludedMove && ttBitsOf(m) == ttBitsOf(ss->excludedMove)) continue;
        if (root && !findCandidate(thread.rootCandidates, thread.rootIndex, m)) continue;
        ss->moveCount = ++moveCount;
        if constexpr (PvNode) (ss + 1)->pv = nullptr;
        const bool givesThreat = isThreatMove(pos, m);
        const int forced = isForced(m) ? 1 : 0;
        const bool isTTMove = ttMove && ttBitsOf(m) == ttBitsOf(ttMove);

        // Extension. On the PV every move earns its threat's extension, late or not; off it
        // only the TT move does, and a late move gets none.
        const bool late = isLateMove(d, forced, moveCount, improving);
        int ext;
        if constexpr (PvNode)
            ext = threatExtension(pos, m, forced, givesThreat);
        else
            ext = late ? 0 : isTTMove ? threatExtension(pos, m, forced, givesThreat) : forced;
        if (isTTMove && ext == 0 && singular) ext = singularExtension(pos, ss, m, singularBeta, d, cutNode);
        const int newDepth = d - 1 + ext;
        const uint32_t idx = historyIndex(m);

        // Pruning waits until some move has scored above a forced loss, and spares the root.
        if (!root && bestValue >= -ScoreMateBound + 1 &&
            prunesMove(Kind, ss, rows, idx, moveCount, newDepth, ext, late, givesThreat, improving, d,
                       inCheck, alpha))
            continue;

        node::makeMove(pos, thread, ss, m, givesThreat, record);

        // The child: a zero-window search, reduced first for a late move, except for the PV's
        // first move; on the PV a move that beats alpha is searched again with the full window
        // (away from the root a zero-window fail high is accepted as it stands).
        int v = 0;
        bool fullWindow = PvNode && moveCount == 1;
        if (!fullWindow) {
            bool fullDepth = true;
            if (d >= 3 && moveCount >= 2 && late) {
                const int r = reduction(Kind, improving, d, moveCount) + (PvNode ? 0 : 2 * cutNode);
                const int rd = reducedDepth(thread, ss, rows, idx, r, newDepth);
                v = -searchZeroWindow(pos, ss + 1, -(alpha + 1), -alpha, rd, true);
                fullDepth = v > alpha && rd != newDepth;
            }
            if (fullDepth) v = zeroWindowChild(pos, ss, alpha, newDepth, givesThreat, PvNode || !cutNode);
            if constexpr (PvNode) fullWindow = v > alpha && (root || v < beta);
        }
        if constexpr (PvNode) {
            if (fullWindow) {
                pvBuffer[0] = 0;
                (ss + 1)->pv = pvBuffer;
                if (newDepth <= 0)
                    v = givesThreat ? -quiescenceUnderThreatPV(pos, ss + 1, -beta, -alpha, 0)
                                    : -quiescencePV(pos, ss + 1, -beta, -alpha, 0);
                else
                    v = -search<Kind>(pos, ss + 1, -beta, -alpha, newDepth, false);
            }
        }

        undoMove(pos, m);
        if (stopRequested()) return 0;

        if constexpr (PvNode)
            if (root) updateRootCandidate(thread, m, v, alpha, moveCount, pvBuffer, onMainThread);

        // A new best move: off the PV it is a cut-off; on the PV it extends the variation and
        // raises alpha until it reaches beta.
        if (v > bestValue) {
            bestValue = v;
            if (v > alpha) {
                if constexpr (PvNode) {
                    if (onMainThread) checkExpectedReply(pos, m, moveCount);
                    if (!root) node::appendVariation(ss->pv, m, (ss + 1)->pv);
                }
                bestMove = m;
                if (!PvNode || v >= beta) break;
                alpha = v;
                continue;
            }
        }
        if (searchedCount < 64) searched[searchedCount++] = m;
    }

    // End of the node: the statistics of a best move, or the reward of the opponent's move
    // that none of ours could beat; the value of a node without moves; the table entry.
    if (bestMove)
        rewardCutoff(pos, ss, bestMove, searched, searchedCount, d);
    else if (moveCount > 0 && d >= 3 && (ss - 1)->currentMove >= OwnerX)
        updateFollowUpRows(ss - 1, (ss - 1)->currentMove, statBonus(d));
    int value;
    if (moveCount == 0)
        value = ss->excludedMove ? alpha : inCheck ? ss->ply - ScoreMate : 0;
    else
        value = bestValue;
    const int bound = value >= beta ? BoundLower : bestMove ? BoundExact : BoundUpper;
    writeEntry(tte, key, value, bound, d, bestMove, ss->staticEval, ss->ply);
    return value;
}

}  // namespace

int searchZeroWindow(Position& pos, SearchFrame* ss, int alpha, int beta, int depth, bool cutNode) {
    return search<NodeKind::ZeroWindow>(pos, ss, alpha, beta, depth, cutNode);
}

int searchPV(Position& pos, SearchFrame* ss, int alpha, int beta, int depth, bool cutNode) {
    return search<NodeKind::PV>(pos, ss, alpha, beta, depth, cutNode);
}
