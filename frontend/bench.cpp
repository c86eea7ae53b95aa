// The benchmark: the 41 built-in boards (frontend/bench_boards.cpp) searched one after the
// other to a fixed depth on the search thread, with the progress and the total time, nodes
// and node rate on stdout.
#include "frontend/bench.h"

#include <cinttypes>
#include <cstdio>
#include <memory>

#include "board/position.h"
#include "platform/clock.h"
#include "search/thread.h"

int benchBoardSize(size_t length) {
    for (int n = 5; n <= 24; ++n)
        if (size_t(2 * n * n) == length) return n;
    return 0;
}

void decodeBenchBoard(Position& pos, const std::string& board) {
    const int n = benchBoardSize(board.size());
    const bool sizeChanged = n != pos.boardSize;
    pos.boardSize = uint8_t(n);
    setupBoard(pos, sizeChanged);
    // Through a cell array, so the stones go down in the order a position copy uses and the
    // pattern lists agree.
    uint16_t cells[MaxCells] = {};
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) {
            const char c = board[size_t(2 * (y * n + x) + 1)];
            cells[makeCell(uint32_t(x), uint32_t(y))] = c == 'X' ? CellX : c == 'O' ? CellO : CellEmpty;
        }
    replayStones(pos, cells);
}

std::unique_ptr<PlyStateStack> loadBenchBoard(Position& searchPosition, const std::string& board) {
    auto states = std::make_unique<PlyStateStack>(1);
    // On the heap: a position of about 150 KB would crowd a small main-thread stack.
    auto scratch = std::make_unique<Position>();
    resetPosition(*scratch, 21);
    decodeBenchBoard(*scratch, board);
    copyPosition(searchPosition, *scratch, states->back(), mainThread());
    return states;
}

uint64_t searchBenchBoard(Position& searchPosition, std::unique_ptr<PlyStateStack>& states,
                          SearchLimits& limits) {
    limits.startTime = monotonicMilliseconds();
    startSearch(searchPosition, states, limits);
    mainThread()->waitUntilIdle();
    uint64_t nodes = 0;
    for (SearchThread* thread : searchPool.threads) nodes += thread->rootPosition.nodes;
    return nodes;
}

void runBenchmark() {
    SearchLimits limits{};
    clearSearchHistory();
    limits.depth = BenchDepth;
    const std::vector<std::string> boards = benchPositions();
    const int64_t startTime = monotonicMilliseconds();

    // On the heap, as the scratch positions are: a Position would crowd the main thread's stack.
    auto searchPosition = std::make_unique<Position>();
    resetPosition(*searchPosition, 5);
    uint64_t nodes = 0;

    const int count = int(boards.size());
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<PlyStateStack> states = loadBenchBoard(*searchPosition, boards[size_t(i)]);
        std::printf("Position: %d/%d\n", i + 1, count);
        std::fflush(stdout);
        nodes += searchBenchBoard(*searchPosition, states, limits);
    }

    const int64_t elapsed = monotonicMilliseconds() - startTime + 1;
    char line[128];
    std::snprintf(line, sizeof line, "Time (ms) %" PRId64 " Nodes %" PRIu64 " nps %" PRIu64,
                  elapsed, nodes, nodes * 1000 / uint64_t(elapsed));
    std::printf("%s\n", line);
    std::fflush(stdout);
}
