// Iterative deepening's helpers that stand on their own: the time budget of a search, the
// aspiration window's widening and the lengthening of a one-move principal variation from the
// transposition table.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/thread.h"
#include "search/timeman.h"

// The budget of a search on a board of `boardSize` with `stones` stones under `limits`
// (its timeLeft, turnTime and startTime).
TimeBudget timeBudgetFor(int boardSize, uint64_t stones, const SearchLimits& limits);

// The root search's window and the step by which it widens.
struct AspirationWindow {
    int alpha;
    int beta;
    int delta;
};

// The window after a root value outside it: a fail low pulls beta to the old window's middle
// and puts alpha delta below the value, a fail high the other way round; then delta grows.
void widenAspirationWindow(AspirationWindow& window, int bestValue);

// Fills the global timeBudget for a search of `root` under the global searchLimits.
void setTimeBudget(const Position& root);

// Appends the table's move of the position after the candidate's first move, when it is one of
// that position's moves. Returns whether the variation then holds at least two moves.
bool extendPvFromTable(RootCandidate& candidate, Position& pos);
