// Evaluation, threat ladder and threat-race tests on drawn boards (and, where only the class
// counts are read, on counts set directly on an empty board).
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "board/eval.h"
#include "board/tables.h"
#include "tests/boards.h"
#include "tests/board/compare.h"
#include "tests/fixture.h"

namespace {

// The same drawing with the colours exchanged, to run a case for the other colour's twin.
Rows swapColours(Rows rows) {
    for (std::string& row : rows)
        for (char& c : row) c = c == 'X' ? 'O' : c == 'O' ? 'X' : c;
    return rows;
}

// Moves one cell of colour c per listed class out of class None, as a board holding such
// cells would count them. The operations under test read nothing else of these boards.
void countCells(Position& pos, Colour c, std::initializer_list<CellClass> classes) {
    for (CellClass k : classes) {
        --pos.state->classCount[+c][+CellClass::None];
        ++pos.state->classCount[+c][+k];
    }
}

TEST(Evaluation, EmptyBoardIsLevelAndHoldsNoThreat) {
    for (Colour side : {Colour::X, Colour::O}) {
        PositionPtr pos = newPosition(20);
        pos->sideToMove = side == Colour::X;
        EXPECT_EQ(evaluate(*pos), 0);
        EXPECT_EQ(threatLadder(*pos), 0);
        EXPECT_FALSE(hasWinningThreat(*pos));
        EXPECT_FALSE(isUnderThreat(*pos));
        EXPECT_EQ(pos->nodes, 0u);
    }
}

// Class weights count four times for the side to move; the sum is floored by the shift before
// its sign is turned for O.
TEST(Evaluation, WeighsClassesForTheSideToMoveAndFloorsBeforeNegating) {
    struct Case {
        const char* name;
        std::initializer_list<CellClass> x, o;
        int32_t bonusSum;
        Colour side;
        int32_t expected;
    };
    const Case cases[] = {
        {"X Three, X to move: 4 * 72 / 16", {CellClass::Three}, {}, 0, Colour::X, 18},
        {"X Three, O to move: 72 / 16 floored, negated", {CellClass::Three}, {}, 0, Colour::O, -4},
        {"O Four, X to move: -88 / 16 floored", {}, {CellClass::Four}, 0, Colour::X, -6},
        {"O Four, O to move: -352 / 16, negated", {}, {CellClass::Four}, 0, Colour::O, 22},
        {"sum -8, X to move", {}, {}, -8, Colour::X, -1},
        {"sum -8, O to move", {}, {}, -8, Colour::O, 1},
        {"both colours, X to move: 4 * (72 + 136) - (128 + 72)",
         {CellClass::Three, CellClass::ClosedThreeCombo},
         {CellClass::DoubleThree, CellClass::Three},
         0,
         Colour::X,
         (4 * (72 + 136) - (128 + 72)) / 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PositionPtr pos = newPosition(20);
        countCells(*pos, Colour::X, c.x);
        countCells(*pos, Colour::O, c.o);
        pos->state->bonusSum = c.bonusSum;
        pos->sideToMove = c.side == Colour::X;
        EXPECT_EQ(threatLadder(*pos), 0);
        EXPECT_EQ(evaluate(*pos), c.expected);
    }
}

TEST(Evaluation, AddsTheCellBonusAndShapeSumsOfTheStones) {
    // One central X stone: bonus 80 and shape 4 * 25, no class beyond None anywhere.
    PositionPtr pos = newPosition(20);
    placeStoneX(*pos, makeCell(10, 10));
    pos->sideToMove = 1;
    EXPECT_EQ(evaluate(*pos), 180 / 16);
    pos->sideToMove = 0;
    EXPECT_EQ(evaluate(*pos), -(180 / 16));
}

struct LadderCase {
    const char* name;
    Rows rows;
    int32_t expected;
    uint64_t movesTried;
};

// X is to move in every drawing; each case runs again with the colours exchanged and O to move.
const LadderCase ladderCases[] = {
    {"own five point comes before the opponent's two", FivePointsOnBothSides, 1, 0},
    {"two five points of the opponent cannot both be blocked", OpponentFivePoints, -2, 0},
    {"forced block, then the opponent's open three becomes an open four",
     {
         "..........",
         "XOOOO.....",
         "..........",
         "..........",
         "..........",
         "...OOO....",
         "..........",
         "..........",
         "..........",
         "..........",
     },
     -4, 1},
    {"two open-four points of the opponent prove nothing",
     {
         "..........",
         "..........",
         "...OOO....",
         "..........",
         "..........",
         "..........",
         "..........",
         "..........",
         "..........",
         "..........",
     },
     0, 0},
    {"four open-four points of the opponent and no four to answer",
     {
         "..........",
         "..........",
         "...OOO....",
         "..........",
         "..........",
         "..........",
         "...OOO....",
         "..........",
         "..........",
         "..........",
     },
     -4, 0},
    {"four-three against a mere three wins without a move tried",
     {
         "..........",
         "..........",
         "..........",
         ".OXXX.....",
         ".....X....",
         ".....X....",
         "..........",
         "..........",
         "...OO.....",
         "..........",
     },
     5, 0},
    {"four-three against a four: played, blocked, open four follows",
     {
         "XOOO......",
         "..........",
         "..........",
         ".OXXX.....",
         ".....X....",
         ".....X....",
         "..........",
         "..........",
         "...OO.....",
         "..........",
     },
     5, 2},
    {"four-three refuted: the block makes an open four; both directions tried",
     {
         "..........",
         "..........",
         "..........",
         ".OXXX.....",
         ".....XO...",
         ".....XO...",
         "......O...",
         "..........",
         "..........",
         "..........",
     },
     0, 4},
    {"four-three met by a counter-four: block, block, nothing proved",
     {
         "..........",
         "..........",
         "..........",
         ".OXXX.....",
         ".....XO...",
         ".....XO...",
         "......O...",
         "......X...",
         "..........",
         "..........",
     },
     0, 6},
};

TEST(ThreatLadder, CountsPliesToAForcedFiveForEitherColour) {
    for (const LadderCase& c : ladderCases)
        for (Colour side : {Colour::X, Colour::O}) {
            SCOPED_TRACE(std::string(c.name) + (side == Colour::X ? ", X to move" : ", O to move"));
            PositionPtr pos = boardFromRows(side == Colour::X ? c.rows : swapColours(c.rows), side);
            const int32_t direct = side == Colour::X ? threatLadderX(*pos) : threatLadderO(*pos);
            EXPECT_EQ(direct, c.expected) << showBoard(*pos);
            EXPECT_EQ(pos->nodes, c.movesTried);
            EXPECT_EQ(threatLadder(*pos), c.expected);
            const int32_t mate = c.expected > 0 ? ScoreMate - c.expected
                                 : c.expected < 0 ? -ScoreMate - c.expected
                                                  : 0;
            if (c.expected != 0) {
                EXPECT_EQ(evaluate(*pos), mate);
            }
        }
}

TEST(ThreatLadder, LeavesThePositionAsItWasButForTheNodeCount) {
    for (const LadderCase& c : ladderCases) {
        SCOPED_TRACE(c.name);
        PositionPtr pos = boardFromRows(c.rows, Colour::X);
        PositionPtr untouched = boardFromRows(c.rows, Colour::X);
        const PlyState* record = pos->state;
        PlyState before;
        std::memcpy(static_cast<void*>(&before), record, sizeof(PlyState));

        threatLadder(*pos);
        evaluate(*pos);

        EXPECT_EQ(pos->state, record);
        EXPECT_EQ(std::memcmp(&before, record, sizeof(PlyState)), 0) << "the current record changed";
        EXPECT_TRUE(sameBoardAndRecord(*pos, *untouched));
        EXPECT_EQ(pos->nodes, 2 * c.movesTried);
    }
}

TEST(ThreatLadder, FivePointMissingFromAFullListProvesNothing) {
    // The class count knows the opponent's five point but its entry was dropped from a full
    // list; the ladder has no cell to block and gives up rather than guess.
    PositionPtr pos = boardFromRows(
        {
            ".......",
            "XOOOO..",
            ".......",
            ".......",
            ".......",
            ".......",
            ".......",
        },
        Colour::X);
    ASSERT_EQ(pos->state->classCount[+Colour::O][+CellClass::Five], 1);
    pos->state->patternCount = 0;
    EXPECT_EQ(threatLadder(*pos), 0);
    EXPECT_EQ(pos->nodes, 0u);
}

TEST(ThreatMoves, AreMovesToCellsOfClassDoubleThreeOrAbove) {
    // (5,3) is ClosedThreeCombo and (6,3) Four for X; (8,7) is DoubleThree for O and nothing
    // for X; (7,6) is Three for X and DoubleThree for O.
    PositionPtr pos = boardFromRows({
        "..........",
        "..........",
        "..........",
        ".OXXX.....",
        ".....X....",
        ".....X..O.",
        ".....O..O.",
        "......OO..",
        "..........",
        "..........",
    });
    struct Case {
        uint32_t x, y, owner;
        bool expected;
    };
    const Case cases[] = {
        {5, 3, OwnerX, false}, {6, 3, OwnerX, true}, {6, 3, 0, false}, {8, 7, OwnerO, true},
        {8, 7, 0, true},       {8, 7, OwnerX, false}, {7, 6, OwnerX, false}, {7, 6, OwnerO, true},
    };
    ASSERT_EQ(pos->state->cellClass[makeCell(5, 3)] & 15, +CellClass::ClosedThreeCombo);
    ASSERT_EQ(pos->state->cellClass[makeCell(8, 7)] >> 4, +CellClass::DoubleThree);
    for (const Case& c : cases) {
        SCOPED_TRACE("(" + std::to_string(c.x) + "," + std::to_string(c.y) + ") owner " +
                     std::to_string(c.owner));
        EXPECT_EQ(isThreatMove(*pos, makeCell(c.x, c.y) | c.owner), c.expected);
    }
}

// The race is judged level by level (five standing, five point, open four, double threat);
// at each level isUnderThreat lets the side to move answer first, hasWinningThreat too, but
// hasWinningThreat ignores the opponent's double threats at the last level.
TEST(ThreatRace, FirstLevelHeldByEitherSideDecides) {
    using K = CellClass;
    struct Case {
        const char* name;
        std::initializer_list<CellClass> own, opp;
        bool winning, underThreat;
    };
    const Case cases[] = {
        {"nothing", {}, {}, false, false},
        {"fours are no race level", {K::Four, K::ClosedThreeCombo, K::Three}, {K::Four}, false, false},
        {"double threes on both sides", {K::DoubleThree}, {K::DoubleThree}, true, false},
        {"four-three against an open four", {K::FourThree}, {K::OpenFour}, false, true},
        {"opponent's double three only", {}, {K::DoubleThree}, false, true},
        {"opponent's four-three only", {}, {K::FourThree}, false, true},
        {"own four-three against opponent's four-three", {K::FourThree}, {K::FourThree}, true, false},
        {"own double three against an open four", {K::DoubleThree}, {K::OpenFour}, false, true},
        {"open fours on both sides", {K::OpenFour}, {K::OpenFour}, true, false},
        {"five point against an open four", {K::Five}, {K::OpenFour}, true, false},
        {"open four against a five point", {K::OpenFour}, {K::Five}, false, true},
        {"five point against a five standing", {K::Five}, {K::InFive}, false, true},
        {"fives standing on both sides", {K::InFive}, {K::InFive}, true, false},
    };
    for (const Case& c : cases)
        for (Colour side : {Colour::X, Colour::O}) {
            SCOPED_TRACE(std::string(c.name) + (side == Colour::X ? ", X to move" : ", O to move"));
            PositionPtr pos = newPosition(20);
            pos->sideToMove = side == Colour::X;
            countCells(*pos, side, c.own);
            countCells(*pos, other(side), c.opp);
            EXPECT_EQ(hasWinningThreat(*pos), c.winning);
            EXPECT_EQ(isUnderThreat(*pos), c.underThreat);
            EXPECT_EQ(pos->sideToMove, side == Colour::X ? 1 : 0);
            // Asked for a named colour, the answer is the same on the opponent's turn.
            pos->sideToMove = side == Colour::O;
            EXPECT_EQ(hasWinningThreat(*pos, side), c.winning);
            EXPECT_EQ(isUnderThreat(*pos, side), c.underThreat);
        }
}

TEST(ThreatRace, DrawnThreatsDecideTheRace) {
    struct Case {
        const char* name;
        Rows rows;
        Colour side;
        bool winning, underThreat;
    };
    const Case cases[] = {
        {"an open three against nothing", LoneOpenThree, Colour::X, true, false},
        {"the same open three seen by the opponent", LoneOpenThree, Colour::O, false, true},
        {"a closed four point is no race level",
         {
             ".........",
             ".........",
             ".OXXX....",
             ".........",
             ".........",
             ".........",
             ".........",
             ".........",
             ".........",
         },
         Colour::O, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PositionPtr pos = boardFromRows(c.rows, c.side);
        EXPECT_EQ(hasWinningThreat(*pos), c.winning);
        EXPECT_EQ(isUnderThreat(*pos), c.underThreat);
    }
}

}  // namespace
