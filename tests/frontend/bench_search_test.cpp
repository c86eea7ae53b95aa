// The benchmark's own searches of a few built-in boards against their pinned node counts, so
// that a build too slow for the whole run (32-bit Windows under emulation) still proves that it
// searches node for node as every other build does.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "board/position.h"
#include "frontend/bench.h"
#include "search/thread.h"
#include "search/tt.h"
#include "tests/search/search_harness.h"

namespace {

// The table main gives the benchmark: its cluster count decides which entries meet.
constexpr uint64_t BenchTableBytes = 367001600;

// The program's search thread, and afterwards the large table handed back.
class BenchSearch : public WithSearchThread {
protected:
    void TearDown() override {
        WithSearchThread::TearDown();
        resizeTable(uint64_t(32) << 10);
    }
};

// An empty table of the benchmark's size at generation 0, as the program starts with.
void freshBenchTable() {
    resizeTable(uint64_t(32) << 10);
    resizeTable(BenchTableBytes);
    transpositionTable.generation = 0;
}

}  // namespace

TEST_F(BenchSearch, BuiltInBoardsSearchToThePinnedNodeCounts) {
    // Node counts of these boards' searches in the benchmark run, part of its pinned total;
    // they change only when the search's behaviour changes on purpose. Each board starts from
    // an empty table here and counts the same nodes as in the run, where the entries that the
    // boards before it left never meet its own (not so for some later boards: their searches
    // do meet entries of earlier ones, so they are not among these).
    struct Case {
        int board;  // 1 to 41, as the progress lines count
        uint64_t nodes;
    };
    const Case cases[] = {{1, 1271}, {7, 5}, {2, 327120}, {30, 52076}};

    auto searchPosition = std::make_unique<Position>();
    resetPosition(*searchPosition, 5);
    SearchLimits limits{};
    limits.depth = BenchDepth;
    for (const Case& c : cases) {
        freshBenchTable();
        clearSearchHistory();
        std::unique_ptr<PlyStateStack> states =
            loadBenchBoard(*searchPosition, benchPositions()[size_t(c.board - 1)]);
        EXPECT_EQ(searchBenchBoard(*searchPosition, states, limits), c.nodes) << "board " << c.board;
    }
}
