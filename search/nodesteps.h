// Steps that the main searches and the quiescence searches take alike: the terminal test of a
// full board, the static evaluation of a probed node, making a move with the frame's record of
// it, and handing a variation up.
#pragma once

#include "board/eval.h"
#include "board/movegen.h"
#include "board/position.h"
#include "search/frame.h"
#include "search/thread.h"
#include "search/tt.h"

namespace node {

// After the null move the side to move has not played: its evaluation is the parent's seen
// from the other side, with the tempo it gained.
constexpr int evalAfterNullMove(int parentEval) { return 60 - parentEval; }

inline bool boardFull(const Position& pos) {
    return pos.stoneCount == uint64_t(pos.boardSize) * pos.boardSize;
}

// The static evaluation of a node that has probed its entry: the entry's own (evaluated afresh
// when it holds none), or after a miss the evaluation, derived from the parent's after the
// null move.
inline int staticEvaluation(Position& pos, const SearchFrame* ss, const HashEntry* entry, bool found) {
    if (found) return entry->eval == ScoreNone ? evaluate(pos) : entry->eval;
    return (ss - 1)->currentMove == MoveNull ? evalAfterNullMove((ss - 1)->staticEval) : evaluate(pos);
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
    prefetchCluster(keyAfterMove(pos, m));
    ss->currentMove = m;
    ss->followUpRow = thread.followUpHistory[historyIndex(m)];
    ss->lastThreat = nextLastThreat(ss, m, givesThreat);
    doMove(pos, m, record);
}

// The node's variation: its move, then the child's up to its terminating 0 (none when the
// child kept no variation).
inline void appendVariation(MoveWord* out, MoveWord m, const MoveWord* child) {
    *out++ = m;
    if (child)
        while (*child) *out++ = *child++;
    *out = 0;
}

}  // namespace node
