// Boards that several test files draw on, drawn once here (one string per row); each comment
// names what a test reads from the board.
#pragma once

#include "tests/fixture.h"

// Five points on both sides: X's open four gives it (1,6) and (6,6); O's two closed fours give
// it (5,1) and (0,3).
const Rows FivePointsOnBothSides = {
    "..........",
    "XOOOO.....",
    "..........",
    ".OOOOX....",
    "..........",
    "..........",
    "..XXXX....",
    "..........",
    "..........",
    "..........",
};

// O's two five points (5,1) and (0,3) and nothing of X's.
const Rows OpponentFivePoints = {
    "..........",
    "XOOOO.....",
    "..........",
    ".OOOOX....",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
};

// X's open three in row 2, nothing of O's.
const Rows LoneOpenThree = {
    ".........",
    ".........",
    "..XXX....",
    ".........",
    ".........",
    ".........",
    ".........",
    ".........",
    ".........",
};

// One stone each and no pattern at all.
const Rows TwoLoneStones = {
    ".......",
    ".......",
    "..X....",
    "...O...",
    ".......",
    ".......",
    ".......",
};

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
