// Steps that the zero-window, PV and quiescence nodes share: the time-poll countdown, the
// frame bookkeeping of a move made, and the history sums of a move.
#pragma once

#include <algorithm>

#include "board/eval.h"
#include "board/movegen.h"
#include "board/position.h"
#include "search/frame.h"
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

// The owner's class of the move's cell in the current position.
inline unsigned ownClassOf(const Position& pos, MoveWord m) {
    const uint8_t both = pos.state->cellClass[cellOf(m)];
    return ownerOf(m) == OwnerX ? (both & 15u) : unsigned(both >> 4);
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
