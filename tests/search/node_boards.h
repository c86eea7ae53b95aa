// Small boards the node-search tests share, and helpers to find a generated move and a stored
// table entry.
#pragma once

#include <gtest/gtest.h>

#include "board/movegen.h"
#include "search/tt.h"
#include "tests/fixture.h"
#include "tests/search/search_harness.h"

// X to move with a five point of its own at (7,5): every search that gets to its moves wins.
const Rows OwnFivePoint = {
    "...........",
    ".O.......O.",
    "...........",
    "...........",
    "...........",
    "..OXXXX....",
    "...........",
    "...........",
    "...........",
    ".O.........",
    "...........",
};

// X to move with an open three: its ends make open fours, the cells beyond them fours.
const Rows OwnOpenThree = {
    "...........",
    ".O.......O.",
    "...........",
    "...........",
    "...........",
    "...XXX.....",
    "...........",
    "...........",
    "...........",
    ".O.........",
    "...........",
};

// X to move against O's open three: the ends are the answers.
const Rows OpenThreeAgainst = {
    "...........",
    ".X.......X.",
    "...........",
    "...........",
    "...........",
    "...OOO.....",
    "...........",
    "...........",
    "...........",
    ".X...X...O.",
    "...........",
};

// A mid-game board for O to move, which finds itself lost at depth 4.
const Rows MidGameForO = {
    "...........",
    "...........",
    "...........",
    "....O......",
    "...XXO.....",
    "....XO.....",
    "...X.X.....",
    "..O........",
    "...........",
    "...........",
    "...........",
};

// X to move with a four-three of its own: the four is blocked, the three becomes an open four.
const Rows OwnFourThree = {
    "...........",
    ".O.......O.",
    "...........",
    ".....X.....",
    ".....X.....",
    ".OXXX......",
    "...........",
    "...........",
    "...........",
    ".O.......O.",
    "...........",
};

// X to move against O's closed four: the one answer is the block at (6,4).
const Rows ClosedFourAgainst = {
    ".........",
    ".X.....X.",
    ".........",
    ".........",
    ".XOOOO...",
    ".........",
    ".........",
    ".X.......",
    ".........",
};

// X to move after O's five: nothing is left to answer with.
const Rows FiveAgainst = {
    ".........",
    ".X.X.X.X.",
    ".........",
    ".........",
    "..OOOOO..",
    ".........",
    ".........",
    ".X.......",
    ".........",
};

// X to move with an open two: its own pattern cells make threes (class Three), no threat.
const Rows OpenTwo = {
    ".........",
    ".O.....O.",
    ".........",
    ".........",
    "...XX....",
    ".........",
    ".........",
    ".........",
    ".........",
};

// Every cell taken, no five: columns of two alternate every second row.
const Rows FullBoard = {
    "XXOOX",
    "OOXXO",
    "XXOOX",
    "OOXXO",
    "XXOOX",
};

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
