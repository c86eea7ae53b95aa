// Boards that several board tests draw on, drawn once here (one string per row); each comment
// names the threats a test reads from the board.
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
