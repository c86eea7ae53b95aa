// The PV search: the nodes of the principal variation and the root of every iteration. It
// follows the zero-window search step by step, without table cut-offs, razoring or null move,
// and keeps the variation, the root candidates and the main thread's best-move changes.
#include <algorithm>

#include "search/node.h"
#include "search/search.h"
#include "search/selector.h"

namespace {

RootCandidate* findCandidate(RootCandidates& list, size_t from, MoveWord m) {
    for (size_t i = from; i < list.size(); ++i)
        if (list[i] == m) return &list[i];
    return nullptr;
}

}  // namespace

int searchPV(Position& pos, SearchFrame* ss, int alpha, int beta, int depth, bool cutNode) {
    SearchThread& thread = *pos.thread;
    const int d = depth;
    const bool root = (ss - 1)->ply == 0;
    const bool onMainThread = node::isMainThread(pos);

    // Entry. The root is searched even when the stop flag is already set.
    const bool inCheck = isUnderThreat(pos);
    ss->moveCount = 0;
    ss->historyScore = 0;
    ss->ply = (ss - 1)->ply + 1;
    node::countNodeCall(thread);
    if (!root) {
        if (stopRequested() || node::boardFull(pos) || ss->ply > MaxPly - 1)
            return ss->ply >= MaxPly && !inCheck ? evaluate(pos) : 0;
        alpha = std::max(alpha, ss->ply - ScoreMate);
        beta = std::min(beta, ScoreMate - 1 - ss->ply);
        if (alpha >= beta) return alpha;
    }
    node::prepareChildFrames(ss);

    // Table probe, never a cut-off. At the root the TT move is the line's first move.
    const uint64_t key = pos.state->key ^ ss->excludedMove;
    bool found;
    HashEntry* tte = probeTable(key, found);
    MoveWord ttMove = root ? thread.rootCandidates[thread.rootIndex].pv[0] : found ? tte->move : 0;
    const int ttValue = found ? valueFromTable(tte->value, ss->ply) : ScoreNone;
    int ttDepth = found ? tte->depth : DepthNone;
    int ttBound = found ? boundOf(*tte) : BoundNone;

    PlyState record;
    MoveWord searched[64];
    int searchedCount = 0;
    MoveWord pvBuffer[MaxPly + 1];

    // Static evaluation, as in the zero-window search.
    const int eval = node::evaluateNode(pos, ss, tte, found, key, ttValue, ttBound, inCheck);

    if (!ss->skipPruning && !inCheck) {
        if (!root && d <= 6 && eval - 32 * d >= beta && eval <= ScoreWinLimit - 1) return eval;

        // Internal iterative deepening finds a first move to search with the full window. The
        // entry it leaves serves the rest of the node; ttValue keeps the first reading.
        if (d >= 6 && ttMove == 0) {
            ss->skipPruning = 1;
            searchPV(pos, ss, alpha, beta, (3 * d) / 4 - 2, cutNode);
            ss->skipPruning = 0;
            tte = probeTable(key, found);
            ttMove = found ? tte->move : 0;
            ttDepth = found ? tte->depth : DepthNone;
            ttBound = found ? boundOf(*tte) : BoundNone;
        }
    }

    // Move loop set-up.
    MoveSelector selector(pos, ss, ttMove, d);
    const int improving = node::improvingOf(ss);
    const bool singular = !root && d >= 8 && ttMove != 0 && ttValue != ScoreNone &&
                          ss->excludedMove == 0 && (ttBound & BoundLower) && ttDepth >= d - 3;
    const int singularBeta = std::max(ttValue - 2 * d, -ScoreMate);
    int bestValue = -ScoreInfinite;
    MoveWord bestMove = 0;
    int moveCount = 0;
    const node::FollowUpRows rows(ss);

    for (MoveWord m; (m = selector.pick()) != 0;) {
        if (ss->excludedMove && ttBitsOf(m) == ttBitsOf(ss->excludedMove)) continue;
        if (root && !findCandidate(thread.rootCandidates, thread.rootIndex, m)) continue;
        ss->moveCount = ++moveCount;
        (ss + 1)->pv = nullptr;
        const bool givesThreat = isThreatMove(pos, m);
        const int forced = isForced(m) ? 1 : 0;

        // On the PV every move earns its threat's extension, late or not.
        const bool late = node::isLateMove(d, forced, moveCount, improving);
        int ext = node::threatExtension(pos, m, forced, givesThreat);
        if (ext == 0 && singular && ttBitsOf(m) == ttBitsOf(ttMove))
            ext = node::singularExtension(pos, ss, m, singularBeta, d, cutNode);
        const node::MoveFacts facts{historyIndex(m), moveCount, d - 1 + ext, ext, late, givesThreat};
        const int newDepth = facts.newDepth;
        const uint32_t idx = facts.idx;

        if (!root && bestValue >= -ScoreMateBound + 1 &&
            node::prunesMove(ss, rows, facts, 1, improving, d, inCheck, alpha))
            continue;

        node::makeMove(pos, thread, ss, m, givesThreat, record);

        int v = 0;
        bool fullWindow = moveCount == 1;
        if (!fullWindow) {
            bool fullDepth = true;
            if (late && d >= 3) {
                const int r = node::reduction(1, improving, d, moveCount);
                const int rd = node::reducedDepth(thread, ss, rows, idx, r, newDepth);
                v = -searchZeroWindow(pos, ss + 1, -(alpha + 1), -alpha, rd, true);
                fullDepth = v > alpha && rd != newDepth;
            }
            if (fullDepth) v = node::zeroWindowChild(pos, ss, alpha, newDepth, givesThreat, true);
            // Away from the root a zero-window fail high is accepted as it stands.
            fullWindow = v > alpha && (root || v < beta);
        }
        if (fullWindow) {
            pvBuffer[0] = 0;
            (ss + 1)->pv = pvBuffer;
            if (newDepth <= 0)
                v = givesThreat ? -quiescenceUnderThreatPV(pos, ss + 1, -beta, -alpha, 0)
                                : -quiescencePV(pos, ss + 1, -beta, -alpha, 0);
            else
                v = -searchPV(pos, ss + 1, -beta, -alpha, newDepth, false);
        }

        undoMove(pos, m);
        if (stopRequested()) return 0;

        if (root) {
            RootCandidate& candidate = *findCandidate(thread.rootCandidates, 0, m);
            if (moveCount == 1 || v > alpha) {
                candidate.score = v;
                candidate.pv.resize(1);
                for (const MoveWord* p = pvBuffer; *p; ++p) candidate.pv.push_back(*p);
                if (moveCount > 1 && onMainThread) mainThread()->bestMoveChangeRate += 1.0;
            } else {
                candidate.score = -ScoreInfinite;
            }
        }

        if (v > bestValue) {
            bestValue = v;
            if (v > alpha) {
                if (onMainThread && pos.state->key == stablePvRecord.expectedKey &&
                    stablePvRecord.pv[2] != 0 && (m != stablePvRecord.pv[2] || moveCount > 1))
                    stablePvRecord = StablePvRecord();
                if (!root) node::appendVariation(ss->pv, m, (ss + 1)->pv);
                bestMove = m;
                if (v >= beta) break;
                alpha = v;
                continue;
            }
        }
        if (searchedCount < 64) searched[searchedCount++] = m;
    }

    if (bestMove) {
        updateCutoffStats(pos, ss, bestMove, searched, searchedCount, statBonus(d));
        if ((ss - 1)->moveCount == 1)
            updateFollowUpRows(ss - 1, (ss - 1)->currentMove, -statBonus(d + 1));
    } else if (moveCount > 0 && d >= 3 && (ss - 1)->currentMove >= OwnerX) {
        updateFollowUpRows(ss - 1, (ss - 1)->currentMove, statBonus(d));
    }
    int value;
    if (moveCount == 0)
        value = ss->excludedMove ? alpha : inCheck ? ss->ply - ScoreMate : 0;
    else
        value = bestValue;
    const int bound = value >= beta ? BoundLower : bestMove ? BoundExact : BoundUpper;
    writeEntry(tte, key, value, bound, d, bestMove, ss->staticEval, ss->ply);
    return value;
}
