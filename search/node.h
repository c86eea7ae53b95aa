// Steps that the zero-window, PV and quiescence nodes share: the time-poll countdown, the frames
// handed down, the static evaluation, reductions and the child's zero-window search, and the
// frame bookkeeping of a move made.
#pragma once

#include <algorithm>

#include "board/eval.h"
#include "board/movegen.h"
#include "board/position.h"
#include "search/frame.h"
#include "search/search.h"
#include "search/thread.h"
#include "search/timeman.h"
#include "search/tt.h"

namespace node {

// Once per 4096 calls of the two main searches together the clock is asked; every thread of
// the pool then reloads its countdown on its next call.
inline void countNodeCall(SearchThread& thread) {
    if (thread.resetCountdown.load()) {
        storeFenced(thread.resetCountdown, 0);
        thread.nodeCallCountdown = 4095;
    } else if (--thread.nodeCallCountdown <= 0) {
        for (SearchThread* t : searchPool.threads) storeFenced(t->resetCountdown, 1);
        pollTimeLimit();
    }
}

inline bool boardFull(const Position& pos) {
    return pos.stoneCount == uint64_t(pos.boardSize) * pos.boardSize;
}

// What a node hands to the frames below it before it searches: no exclusion and pruning
// allowed for the child, no killers yet two plies down, and no move of its own so far.
inline void prepareChildFrames(SearchFrame* ss) {
    (ss + 1)->excludedMove = 0;
    ss->currentMove = 0;
    ss->followUpRow = nullptr;
    (ss + 1)->skipPruning = 0;
    (ss + 2)->killers[0] = (ss + 2)->killers[1] = 0;
}

// The static evaluation of a node that has probed its entry: the entry's own (evaluated afresh
// when it holds none), or after a miss the evaluation, which after the null move is 60 less
// the parent's.
inline int staticEvaluation(Position& pos, const SearchFrame* ss, const HashEntry* entry, bool found) {
    if (found) return entry->eval == ScoreNone ? evaluate(pos) : entry->eval;
    return (ss - 1)->currentMove == MoveNull ? 60 - (ss - 1)->staticEval : evaluate(pos);
}

// The node's static evaluation into ss.staticEval (none for a side under threat without a
// winning ladder of its own), and the value that drives early pruning: the evaluation, or a
// table bound that fits it. After a miss the entry receives the evaluation alone.
inline int evaluateNode(Position& pos, SearchFrame* ss, HashEntry* tte, bool found, uint64_t key,
                        int ttValue, int ttBound, bool inCheck) {
    const int ladder = threatLadder(pos);
    ss->staticEval = ScoreNone;
    if (ladder <= 0 && inCheck) return ScoreNone;
    const int eval = ss->staticEval = staticEvaluation(pos, ss, tte, found);
    if (!found) {
        writeEntry(tte, key, ScoreNone, BoundNone, DepthNone, 0, eval, ss->ply);
        return eval;
    }
    if (ttValue != ScoreNone && (ttBound & (ttValue > eval ? BoundLower : BoundUpper))) return ttValue;
    return eval;
}

// The owner's class of the move's cell in the current position.
inline unsigned ownClassOf(const Position& pos, MoveWord m) {
    return classOf(pos.state->cellClass[cellOf(m)], ownerOf(m));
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
inline bool historyCondemns(const FollowUpRows& rows, uint32_t idx) {
    return (!rows.r1 || rows.r1[idx] < 0) && (!rows.r2 || rows.r2[idx] < 0) &&
           (!rows.r4 || rows.r4[idx] < 0 || (rows.r1 && rows.r2));
}

// The node's evaluation has not fallen since the side's previous move (or that had none).
inline int improvingOf(const SearchFrame* ss) {
    return ss->staticEval >= (ss - 2)->staticEval || (ss - 2)->staticEval == ScoreNone;
}

// A move counted at or past the limit of its depth, unless it is a forced reply.
inline bool isLateMove(int d, int forced, int moveCount, int improving) {
    return d <= 15 && !forced && moveCount >= moveCountLimits[improving][d];
}

// What the move's own threat earns: four plies for a cell of an open four or a five, one for
// any other threat, and one more for a forced reply.
inline int threatExtension(const Position& pos, MoveWord m, int forced, bool givesThreat) {
    return forced + (ownClassOf(pos, m) > +CellClass::FourThree ? 4 : givesThreat ? 1 : 0);
}

// The TT move earns a ply when every other move, searched at half depth on this node's own
// frame, stays below the singular bound. The excluded move is compared in its 12 table bits.
inline int singularExtension(Position& pos, SearchFrame* ss, MoveWord m, int singularBeta, int d,
                             bool cutNode) {
    ss->excludedMove = m;
    ss->skipPruning = 1;
    const int v = searchZeroWindow(pos, ss, singularBeta - 1, singularBeta, d / 2, cutNode);
    ss->skipPruning = 0;
    ss->excludedMove = 0;
    return v < singularBeta ? 1 : 0;
}

// The late-move reduction of the half (0 zero-window, 1 PV) for a move at depth d; depths and
// move counts beyond the table share its last entry.
inline int reduction(int half, int improving, int d, int moveCount) {
    return reductionTable[half][improving][std::min(d, 63)][std::min(moveCount, 63)];
}

// The depth of a late move's reduced search from the table's reduction r: the move's history
// (left in ss.historyScore for the child) moves it, and at least one ply remains.
inline int reducedDepth(const SearchThread& thread, SearchFrame* ss, const FollowUpRows& rows,
                        uint32_t idx, int r, int newDepth) {
    const int hs = thread.moveHistory[idx] + rows.sum(idx) - 4000;
    ss->historyScore = hs;
    if (hs > 0 && (ss - 1)->historyScore < 0) --r;
    if (hs < 0 && (ss - 1)->historyScore > 0) ++r;
    r = std::max(r - hs / 10000, 0);
    return std::max(newDepth - r, 1);
}

// The per-move pruning of both main searches, once some move has scored above a forced loss:
// late quiet moves, quiet moves that history or the evaluation condemns, and shallow threats
// without an extension that cannot reach alpha. half picks the reduction table.
struct MoveFacts {
    uint32_t idx;  // history index
    int moveCount;
    int newDepth;
    int ext;
    bool late;
    bool givesThreat;
};
inline bool prunesMove(const SearchFrame* ss, const FollowUpRows& rows, const MoveFacts& m, int half,
                       int improving, int d, bool inCheck, int alpha) {
    if (!m.givesThreat) {
        if (m.late && !inCheck) return true;
        const int lmrDepth = std::max(m.newDepth - reduction(half, improving, d, m.moveCount), 0);
        if (lmrDepth <= 2 && historyCondemns(rows, m.idx)) return true;
        return lmrDepth <= 6 && ss->staticEval + 128 * lmrDepth <= alpha;
    }
    if (m.ext != 0 || d > 6) return false;
    return ss->staticEval == ScoreNone || ss->staticEval - alpha + 32 - 40 * d * d < 0;
}

// The child's zero-window search just above alpha, which at the horizon is the quiescence
// search that fits the move made.
inline int zeroWindowChild(Position& pos, SearchFrame* ss, int alpha, int newDepth, bool givesThreat,
                           bool childCutNode) {
    if (newDepth > 0) return -searchZeroWindow(pos, ss + 1, -(alpha + 1), -alpha, newDepth, childCutNode);
    return givesThreat ? -quiescenceUnderThreat(pos, ss + 1, -(alpha + 1), -alpha, 0)
                       : -quiescence(pos, ss + 1, -(alpha + 1), -alpha, 0);
}

// The side's last threat follows the line of play only while each new threat lies near the
// one before it.
inline MoveWord nextLastThreat(const SearchFrame* ss, MoveWord m, bool givesThreat) {
    const MoveWord before = (ss - 2)->lastThreat;
    return givesThreat && (before == 0 || isNearOnLine(m, before)) ? m : before;
}

// Frame bookkeeping and the move itself, with the child's cluster fetched ahead of its probe.
inline void makeMove(Position& pos, SearchThread& thread, SearchFrame* ss, MoveWord m,
                     bool givesThreat, PlyState& record) {
    prefetchCluster(pos.state->key ^ sideKey ^ zobristKeys[historyIndex(m)]);
    ss->currentMove = m;
    ss->followUpRow = thread.followUpHistory[historyIndex(m)];
    ss->lastThreat = nextLastThreat(ss, m, givesThreat);
    doMove(pos, m, record);
}

inline bool isMainThread(const Position& pos) {
    return pos.thread == static_cast<SearchThread*>(mainThread());
}

inline void appendVariation(MoveWord* out, MoveWord m, const MoveWord* child) {
    *out++ = m;
    if (child)
        while (*child) *out++ = *child++;
    *out = 0;
}

}  // namespace node
