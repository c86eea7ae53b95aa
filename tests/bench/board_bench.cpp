// Timings of the board's hot operations (doMove with undoMove, evaluate, genAllMoves) on a few
// mid-game 20 x 20 positions. Built only where Google Benchmark is installed; not run in CI.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "board/eval.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/tables.h"

namespace {

using Board = std::vector<const char*>;

// Rows y = 0 to 19 top to bottom, column x left to right. Reached by greedy play from the
// empty board, X to move: 24, 32 and 40 stones, no five point on the board.
const Board midGameBoards[] = {
    {
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "..........O.........",
        ".........X..........",
        ".....O..XOX.........",
        "......XOOOXO........",
        ".......XXOOX........",
        "......O.XXXO........",
        ".........O..X.......",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
    },
    {
        "....................",
        "....................",
        "....................",
        ".........O..........",
        "........X...........",
        ".........XXO........",
        "....X.O.OXO.........",
        ".....XXOOXOX........",
        "......OXXOXO........",
        ".......OXOXO........",
        "........OOX.........",
        ".........X..........",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
    },
    {
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "...........OX.......",
        "........O.XXO.......",
        ".......X.XOXOX......",
        "......XOOOOXOX......",
        ".......OXXXOXO......",
        "........OXXO........",
        ".......OO...........",
        ".........XXO........",
        ".........OOX........",
        ".........X..........",
        "....................",
    },
};

// Fixture is returned by value from loadBoard, and the Position sits behind a unique_ptr, so
// moving the Fixture moves only the pointer and the Position keeps its heap address. moves has
// MaxMoves entries for genAllMoves to write into, and movesEnd marks one past the last generated
// move.
struct Fixture {
    std::unique_ptr<Position> pos{new Position()};
    std::vector<ScoredMove> moves = std::vector<ScoredMove>(MaxMoves);
    ScoredMove* movesEnd = nullptr;
};

// The lambda initialises a function-local static, so the two tables are built on the first call
// only, even when several benchmarks load boards.
void buildTablesOnce() {
    static const bool built = [] {
        buildLineTable();
        buildCellClassTable();
        return true;
    }();
    (void)built;
}

// Sets up a board; X moves first, so X is to move when the counts are equal.
Fixture loadBoard(const Board& rows) {
    // The tables are built before the position is reset or any stone is placed.
    buildTablesOnce();
    Fixture f;
    Position& pos = *f.pos;
    resetPosition(pos, 20);
    // balance is X stones minus O stones. A board of 12 X and 12 O gives balance 0, and sideToMove
    // becomes 1, which is X's turn by the comment above. Any other balance gives 0.
    int balance = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // rows[y][x] reads row y top to bottom and column x left to right, as the board layout
            // describes.
            const MoveWord cell = makeCell(uint32_t(x), uint32_t(y));
            if (rows[y][x] == 'X') {
                placeStoneX(pos, cell);
                ++balance;
            } else if (rows[y][x] == 'O') {
                placeStoneO(pos, cell);
                --balance;
            }
        }
    pos.sideToMove = balance == 0 ? 1 : 0;
    // Moves are generated once here, and every benchmark iteration replays this same list.
    f.movesEnd = genAllMoves(pos, f.moves.data());
    return f;
}

// Each iteration makes and takes back every generated move. One record serves all of them because
// each move is undone before the next is made.
void DoUndoMove(benchmark::State& state) {
    Fixture f = loadBoard(midGameBoards[state.range(0)]);
    Position& pos = *f.pos;
    PlyState record;
    for (auto _ : state)
        for (ScoredMove* m = f.moves.data(); m != f.movesEnd; ++m) {
            doMove(pos, m->move, record);
            undoMove(pos, m->move);
        }
    // Items are counted per move, so 40 moves over 1000 iterations report 40000 items and the rate
    // is per do/undo pair.
    state.SetItemsProcessed(state.iterations() * (f.movesEnd - f.moves.data()));
}

// DoNotOptimize keeps the result alive so that the evaluate call is not removed.
void Evaluate(benchmark::State& state) {
    Fixture f = loadBoard(midGameBoards[state.range(0)]);
    Position& pos = *f.pos;
    for (auto _ : state) benchmark::DoNotOptimize(evaluate(pos));
}

// evaluate one ply below the root, over every generated move, as the search meets it.
void EvaluateAfterMove(benchmark::State& state) {
    Fixture f = loadBoard(midGameBoards[state.range(0)]);
    Position& pos = *f.pos;
    // The record is reused for the same reason as in DoUndoMove: each move is undone before the
    // next is made.
    PlyState record;
    for (auto _ : state)
        for (ScoredMove* m = f.moves.data(); m != f.movesEnd; ++m) {
            doMove(pos, m->move, record);
            benchmark::DoNotOptimize(evaluate(pos));
            undoMove(pos, m->move);
        }
    state.SetItemsProcessed(state.iterations() * (f.movesEnd - f.moves.data()));
}

// Each iteration rewrites the same buffer. The position never changes, so the count taken at load,
// reported as "moves", still matches what each call generates.
void GenAllMoves(benchmark::State& state) {
    Fixture f = loadBoard(midGameBoards[state.range(0)]);
    Position& pos = *f.pos;
    for (auto _ : state) benchmark::DoNotOptimize(genAllMoves(pos, f.moves.data()));
    state.counters["moves"] = double(f.movesEnd - f.moves.data());
}

}  // namespace

// DenseRange(0, 2) runs each benchmark with state.range(0) set to 0, 1 and 2, one run per board in
// midGameBoards.
BENCHMARK(DoUndoMove)->DenseRange(0, 2);
BENCHMARK(Evaluate)->DenseRange(0, 2);
BENCHMARK(EvaluateAfterMove)->DenseRange(0, 2);
BENCHMARK(GenAllMoves)->DenseRange(0, 2);

// Supplies main and parses the benchmark command-line flags.
BENCHMARK_MAIN();
