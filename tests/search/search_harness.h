// Helpers for the search tests: the one search thread, a fresh table and history, boards loaded
// into the thread's own position, searches through the real thread, and a snapshot of what a
// search must leave as it found it, and look-ups of a generated move and a stored entry.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "board/position.h"
#include "platform/clock.h"
#include "board/movegen.h"
#include "search/frame.h"
#include "search/thread.h"
#include "search/timeman.h"
#include "search/tt.h"
#include "tests/fixture.h"

// The program's one search thread, made once and kept (as main keeps it). A test holds it in
// the pool only while it runs, so tests that install a thread of their own find the pool empty.
class WithSearchThread : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(searchPool.threads.empty());
        static MainSearchThread* const kept = new MainSearchThread();
        searchPool.threads.push_back(kept);
    }
    void TearDown() override {
        mainThread()->waitUntilIdle();
        searchPool.threads.clear();
    }
};

inline MainSearchThread& searchThread() { return *mainThread(); }

// An emptied table of 2^16 clusters, generation 0, zeroed statistics and no easy-move memory:
// every search that starts from here must behave the same.
inline void freshTableAndHistory() {
    searchThread();
    resizeTable(uint64_t(32) << 17);
    std::memset(static_cast<void*>(transpositionTable.clusters), 0,
                size_t(transpositionTable.clusterCount) * sizeof(HashCluster));
    transpositionTable.generation = 0;
    clearSearchHistory();
    stablePvRecord = StablePvRecord();
}

// A board of `size` with the drawing placed at (left, top) and the given side to move.
inline PositionPtr boardOf(int size, const Rows& rows, Colour toMove, int left = 0, int top = 0) {
    PositionPtr pos = newPosition(size);
    placeRows(*pos, rows, left, top);
    pos->sideToMove = toMove == Colour::X ? 1 : 0;
    return pos;
}

// The board copied into the search thread's own position, ready for a node search called on
// this thread (the search thread stays parked). Depth-limited, so the clock never stops it.
inline Position& loadIntoSearchThread(const Position& game) {
    MainSearchThread& thread = searchThread();
    PlyState scratch{};
    copyPosition(thread.rootPosition, game, scratch, &thread);
    searchLimits = SearchLimits();
    searchLimits.depth = 64;
    clearStop();
    return thread.rootPosition;
}

// Zeroed frames with room for every ply; the root frame sees a parent of ply 0. A node at a
// deeper ply gets its parent's ply and, for the PV searches, the variation buffer `pv`.
struct Frames {
    std::vector<SearchFrame> frames = std::vector<SearchFrame>(FrameCount, SearchFrame{});
    MoveWord pv[MaxPly + 1];
    SearchFrame* root() { return frames.data() + RootFrameIndex; }
    SearchFrame* nodeAtPly(int ply) {
        SearchFrame* ss = root() + ply - 1;
        (ss - 1)->ply = ply - 1;
        ss->pv = pv;
        return ss;
    }
};

struct SearchOutcome {
    MoveWord move;
    int score;
    uint64_t nodes;
    int depth;
};

// One whole search through startSearch and the real thread, with a fresh stack of records. A
// search that started `startedAgo` milliseconds ago finds that much time already gone.
inline SearchOutcome searchThroughThread(const Position& game, int depth, int timeLeft = 0,
                                         int turnTime = 0, int64_t startedAgo = 0) {
    searchThread();
    SearchLimits limits;
    limits.depth = depth;
    limits.timeLeft = timeLeft;
    limits.turnTime = turnTime;
    limits.startTime = monotonicMilliseconds() - startedAgo;
    auto states = std::make_unique<PlyStateStack>(1);
    startSearch(game, states, limits);
    MainSearchThread& thread = *mainThread();
    thread.waitUntilIdle();
    return {thread.rootPosition.bestMove, thread.lastScore, thread.rootPosition.nodes,
            thread.iterationDepth};
}

// Everything of a position that a search makes and unmakes moves on.
struct PositionSnapshot {
    std::vector<uint16_t> cells;
    std::vector<uint8_t> slots;
    std::vector<uint64_t> lineCodes;
    std::vector<uint8_t> classes;
    std::vector<uint16_t> classCounts;
    std::vector<MoveWord> patterns;
    std::vector<uint32_t> emptyRows;
    uint64_t key;
    uint64_t stoneCount;
    const PlyState* state;
    uint8_t sideToMove;

    explicit PositionSnapshot(const Position& pos)
        : cells(pos.cells, pos.cells + MaxCells),
          slots(reinterpret_cast<const uint8_t*>(pos.cellSlots),
                reinterpret_cast<const uint8_t*>(pos.cellSlots) + sizeof pos.cellSlots),
          classes(pos.state->cellClass, pos.state->cellClass + MaxCells),
          classCounts(&pos.state->classCount[0][0], &pos.state->classCount[0][0] + 18),
          patterns(pos.state->patternCells, pos.state->patternCells + pos.state->patternCount),
          emptyRows(pos.emptyRows, pos.emptyRows + 32),
          key(pos.state->key),
          stoneCount(pos.stoneCount),
          state(pos.state),
          sideToMove(pos.sideToMove) {
        for (const Line* family : {pos.verticalLines, pos.horizontalLines})
            for (int i = 0; i < MaxLineCells; ++i) lineCodes.push_back(family[i].code);
        for (const Line* family : {pos.antiDiagonalLines, pos.diagonalLines})
            for (int i = 0; i < DiagonalLines; ++i) lineCodes.push_back(family[i].code);
    }
};

inline void expectUnchanged(const PositionSnapshot& before, const Position& pos) {
    const PositionSnapshot after(pos);
    EXPECT_EQ(before.cells, after.cells) << showBoard(pos);
    EXPECT_EQ(before.slots, after.slots);
    EXPECT_EQ(before.lineCodes, after.lineCodes);
    EXPECT_EQ(before.classes, after.classes);
    EXPECT_EQ(before.classCounts, after.classCounts);
    EXPECT_EQ(before.patterns, after.patterns);
    EXPECT_EQ(before.emptyRows, after.emptyRows);
    EXPECT_EQ(before.key, after.key);
    EXPECT_EQ(before.stoneCount, after.stoneCount);
    EXPECT_EQ(before.state, after.state);
    EXPECT_EQ(before.sideToMove, after.sideToMove);
}

inline MoveWord cellAt(int x, int y) { return makeCell(uint32_t(x), uint32_t(y)); }

// The generated word of the side to move for a cell.
inline MoveWord moveAt(Position& pos, int x, int y) {
    ScoredMove list[MaxMoves];
    ScoredMove* const end = genAllMoves(pos, list);
    for (const ScoredMove* m = list; m != end; ++m)
        if (cellOf(m->move) == cellOf(cellAt(x, y))) return m->move;
    ADD_FAILURE() << "no move at (" << x << "," << y << ")" << showBoard(pos);
    return MoveNone;
}

// The entry that holds the key, or null.
inline HashEntry* storedEntry(uint64_t key) {
    bool found;
    HashEntry* entry = probeTable(key, found);
    return found ? entry : nullptr;
}
