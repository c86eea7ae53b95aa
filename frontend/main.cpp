// The engine program: start-up, then either the benchmark or the protocol's command loop.
#include <new>

#include "board/position.h"
#include "board/tables.h"
#include "frontend/bench.h"
#include "frontend/game.h"
#include "frontend/startup.h"
#include "platform/directory.h"
#include "search/search.h"
#include "search/thread.h"
#include "search/tt.h"

int main(int argc, char** argv) {
    // The front-end's two global objects are function-local statics, made here before
    // anything else: the search's globals (table, pool, limits) are namespace-scope objects,
    // complete before main, so the five are created in that order and, being destroyed in
    // reverse order of creation, released in the reverse order at exit, whatever the link
    // order of the translation units.
    stateStack();
    benchPositions();

    std::set_new_handler(onAllocationFailure);
    const bool benchmark = benchmarkRequested(argc, argv);
    ensureDirectory(logFolder);

    // Every board set-up reads the cell-class table, and the search thread's constructor sets
    // one up, so the tables come first.
    buildLineTable();
    buildReductionTable();
    buildMoveCountLimits();
    buildCellClassTable();
    searchPool.threads.push_back(new MainSearchThread());
    resizeTable(367001600);

    if (benchmark) {
        runBenchmark();
        return 0;
    }

    Game game{};  // zeroed, so no field of the board is ever read before it is set
    game.setUp(DefaultBoardSize);
    game.CmdLoop();
    return 0;  // the game's parameter storage goes with it
}
