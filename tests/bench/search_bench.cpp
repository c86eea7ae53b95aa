// The benchmark's own search of a few built-in boards, each from an empty table of the size the
// program uses, so that a change of the search's hot paths can be timed in seconds rather than
// by whole BENCH runs. Run with repetitions and read the "min" row: on a shared machine other
// work only ever adds time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "board/position.h"
#include "board/tables.h"
#include "frontend/bench.h"
#include "search/search.h"
#include "search/thread.h"
#include "search/tt.h"

namespace {

constexpr uint64_t BenchTableBytes = 367001600;  // as main sizes the table

// Early and middle boards of the run, each searched in a fraction of a second.
constexpr int searchedBoards[] = {3, 4, 6, 8, 10};

void setUpOnce() {
    static const bool done = [] {
        buildLineTable();
        buildReductionTable();
        buildMoveCountLimits();
        buildCellClassTable();
        searchPool.threads.push_back(new MainSearchThread());
        resizeTable(BenchTableBytes);
        return true;
    }();
    (void)done;
}

void SearchBenchBoards(benchmark::State& state) {
    setUpOnce();
    auto searchPosition = std::make_unique<Position>();
    resetPosition(*searchPosition, 5);
    SearchLimits limits{};
    limits.depth = BenchDepth;
    uint64_t nodes = 0;
    for (auto _ : state) {
        for (int board : searchedBoards) {
            state.PauseTiming();
            std::memset(static_cast<void*>(transpositionTable.clusters), 0,
                        size_t(transpositionTable.clusterCount) * sizeof(HashCluster));
            transpositionTable.generation = 0;
            clearSearchHistory();
            std::unique_ptr<PlyStateStack> states =
                loadBenchBoard(*searchPosition, benchPositions()[size_t(board - 1)]);
            state.ResumeTiming();
            nodes += searchBenchBoard(*searchPosition, states, limits);
        }
    }
    state.counters["nodes"] = benchmark::Counter(double(nodes) / double(state.iterations()));
    state.counters["rate"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
}

double minimum(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

}  // namespace

// The searches run on the search thread, so only the wall clock sees them.
BENCHMARK(SearchBenchBoards)->UseRealTime()->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minimum);
