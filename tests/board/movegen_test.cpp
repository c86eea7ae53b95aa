// Move generators on drawn boards: the race decision of genAllMoves, the defence stages, the
// double-threat expansions, quiet moves, and the list helpers beneath them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/tables.h"
#include "tests/boards.h"
#include "tests/board/compare.h"
#include "tests/fixture.h"

namespace {

using Generator = ScoredMove* (*)(const Position&, ScoredMove*);

// A list as "(x,y) (x,y) ...", in its order.
std::string listed(const ScoredMove* begin, const ScoredMove* end) {
    std::string text;
    for (const ScoredMove* m = begin; m != end; ++m) text += (text.empty() ? "" : " ") + cellName(m->move);
    return text;
}

// The cells marked '*' in a drawing, row by row from the top, left to right.
std::string starredCells(const Rows& rows) {
    std::string text;
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '*') text += (text.empty() ? "" : " ") + cellName(makeCell(uint32_t(x), uint32_t(y)));
    return text;
}

Rows withoutMarks(Rows rows) {
    for (std::string& row : rows)
        for (char& c : row)
            if (c == '*') c = '.';
    return rows;
}

// Every word of a list has the given owner bits and the forced flag as given.
::testing::AssertionResult allOwnedBy(const ScoredMove* begin, const ScoredMove* end, uint32_t owner,
                                      bool forced) {
    for (const ScoredMove* m = begin; m != end; ++m) {
        if (ownerOf(m->move) != owner) return ::testing::AssertionFailure() << cellName(m->move) << " has another owner";
        if (isForced(m->move) != forced)
            return ::testing::AssertionFailure() << cellName(m->move) << (forced ? " is not forced" : " is forced");
    }
    return ::testing::AssertionSuccess();
}

struct Buffer {
    std::vector<ScoredMove> moves = std::vector<ScoredMove>(MaxMoves, ScoredMove{0, -1});
    ScoredMove* begin() { return moves.data(); }
};

// X has an open three (open-four points (1,2) and (5,2), four points (0,2) and (6,2)); O has
// a closed three with four points (4,4) and (3,4).
const Rows openThreeAgainstClosedThree = {
    "..........",
    "..........",
    "..XXX.....",
    "..........",
    ".....OOOX.",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
};

// O has one open-four point, (5,2), listed in its row and in its column (where it makes an
// open three); X has the four points (12,3) and (13,3), which enter the list between them.
const Rows singleOpenFourInTwoDirections = {
    "...............",
    "...............",
    "X.OOO..........",
    ".....O..OXXX...",
    ".....O.........",
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
};

// X has one double-three cell, (5,5); O a closed three with four points (5,9) and (6,9).
const Rows oneDoubleThree = {
    "............",
    "............",
    "............",
    ".....X......",
    ".....X......",
    "...XX.......",
    "............",
    "............",
    "............",
    ".XOOO.......",
    "............",
    "............",
};

// As above with a second X double-three cell at (10,9), listed in two directions.
const Rows twoDoubleThrees = {
    "............",
    "............",
    "............",
    ".....X......",
    ".....X......",
    "...XX.......",
    "............",
    "..........X.",
    "..........X.",
    ".XOOO...XX..",
    "............",
    "............",
};

TEST(MoveGeneration, EmptyBoardOffersOnlyTheCentre) {
    struct Case {
        int size;
        Colour side;
        uint32_t centre;
    };
    const Case cases[] = {
        {20, Colour::X, 10}, {20, Colour::O, 10}, {15, Colour::X, 7}, {15, Colour::O, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + (c.side == Colour::X ? ", X" : ", O") + " to move");
        PositionPtr pos = newPosition(c.size);
        pos->sideToMove = c.side == Colour::X;
        const MoveWord expected = makeCell(c.centre, c.centre) | ownerBits(c.side);
        Buffer buffer;
        ScoredMove* end = genAllMoves(*pos, buffer.begin());
        ASSERT_EQ(end - buffer.begin(), 1);
        EXPECT_EQ(buffer.moves[0].move, expected);
        // Both quiet twins name the side to move, whichever colour they read classes for.
        for (Generator quiet : {genQuietMovesX, genQuietMovesO}) {
            end = quiet(*pos, buffer.begin());
            ASSERT_EQ(end - buffer.begin(), 1);
            EXPECT_EQ(buffer.moves[0].move, expected);
        }
    }
}

TEST(UniqueMoves, KeepsTheFirstWordOfEachCellInOrder) {
    const MoveWord a = makeCell(3, 4) | OwnerX | 1u << 12;
    const MoveWord aAgain = makeCell(3, 4) | OwnerX | 2u << 12;
    const MoveWord b = makeCell(4, 3) | OwnerX;
    const MoveWord c = makeCell(19, 19) | OwnerX;
    ScoredMove list[] = {{a, 100}, {b, 101}, {aAgain, 102}, {c, 103}};
    ScoredMove* end = uniqueMoves(list, list + 4);
    ASSERT_EQ(end - list, 3);
    EXPECT_EQ(list[0].move, a);
    EXPECT_EQ(list[1].move, b);
    EXPECT_EQ(list[2].move, c);
    // Only move fields are copied: the slots keep their own scores.
    EXPECT_EQ(list[2].score, 102);
    EXPECT_EQ(uniqueMoves(list, list), list);
}

TEST(UniqueMoves, AFiveStandingAnywhereEmptiesTheList) {
    const MoveWord inFive = withKind(makeCell(9, 9) | OwnerO, +CellClass::InFive);
    for (int at = 0; at < 4; ++at) {
        SCOPED_TRACE("InFive entry at index " + std::to_string(at));
        ScoredMove list[4] = {{makeCell(1, 1) | OwnerX, 0}, {makeCell(2, 2) | OwnerX, 0},
                              {makeCell(3, 3) | OwnerX, 0}, {makeCell(4, 4) | OwnerX, 0}};
        list[at].move = inFive;
        EXPECT_EQ(uniqueMoves(list, list + 4), list);
    }
}

TEST(NearOnLine, IsTrueUpToThreeStepsAlongARowColumnOrDiagonal) {
    struct Case {
        uint32_t xa, ya, xb, yb;
        bool expected;
    };
    const Case cases[] = {
        {10, 10, 10, 10, true},  {10, 10, 13, 10, true},  {10, 10, 7, 10, true},
        {10, 10, 10, 13, true},  {10, 10, 13, 13, true},  {10, 10, 7, 13, true},
        {10, 10, 14, 10, false}, {10, 10, 10, 6, false},  {10, 10, 14, 14, false},
        {10, 10, 6, 14, false},  {10, 10, 11, 12, false}, {10, 10, 12, 11, false},
        {10, 10, 12, 13, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(cellName(makeCell(c.xa, c.ya)) + " " + cellName(makeCell(c.xb, c.yb)));
        // Owner and pattern bits play no part.
        EXPECT_EQ(isNearOnLine(makeCell(c.xa, c.ya) | OwnerX | 0x3u << 25, makeCell(c.xb, c.yb) | OwnerO),
                  c.expected);
        EXPECT_EQ(isNearOnLine(makeCell(c.xb, c.yb), makeCell(c.xa, c.ya)), c.expected);
    }
}

TEST(QuietMoves, AreEmptyCellsNearStonesWithoutOwnPatternRowByRow) {
    struct Case {
        const char* name;
        Generator generate;
        Rows rows;  // '*' marks the cells expected, in row-major order
    };
    const Case cases[] = {
        {"X: the ends of its open two hold threes and are left out",
         genQuietMovesX,
         {
             ".........",
             ".........",
             "..******.",
             "...*****.",
             "....XX..*",
             "...****O*",
             "..*******",
             ".....*.*.",
             ".........",
         }},
        {"O: the same cells hold nothing for O",
         genQuietMovesO,
         {
             ".........",
             ".........",
             "..******.",
             "...*****.",
             "..**XX***",
             "...****O*",
             "..*******",
             ".....*.*.",
             ".........",
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PositionPtr pos = boardFromRows(withoutMarks(c.rows), Colour::X);
        Buffer buffer;
        ScoredMove* end = c.generate(*pos, buffer.begin());
        EXPECT_EQ(listed(buffer.begin(), end), starredCells(c.rows));
        const uint32_t owner = c.generate == genQuietMovesX ? OwnerX : OwnerO;
        EXPECT_TRUE(allOwnedBy(buffer.begin(), end, owner, false));
    }
}

// Each double-threat generator lists colour c's double threats for its mover, with the
// other colour's four and five points; a lone double-threat cell brings its defence cells.
TEST(DoubleThreats, ALoneCellIsExpandedAndSeveralAreListedBare) {
    struct Case {
        const char* name;
        const Rows& rows;
        Generator generate;
        uint32_t mover;
        const char* expected;
    };
    const Case cases[] = {
        {"one X cell, for X: expanded in each of its two directions", oneDoubleThree, genOwnDoubleThreatsX,
         OwnerX, "(5,5) (5,2) (5,6) (5,5) (2,5) (6,5) (5,9) (6,9)"},
        {"one X cell, blocked by O", oneDoubleThree, genDoubleThreatBlocksO, OwnerO,
         "(5,5) (5,2) (5,6) (5,5) (2,5) (6,5) (5,9) (6,9)"},
        {"two X cells, for X: cells alone, once per direction", twoDoubleThrees, genOwnDoubleThreatsX,
         OwnerX, "(5,5) (5,5) (10,9) (5,9) (6,9) (10,9)"},
        {"two X cells, blocked by O", twoDoubleThrees, genDoubleThreatBlocksO, OwnerO,
         "(5,5) (5,5) (10,9) (5,9) (6,9) (10,9)"},
        {"O has no double threat", oneDoubleThree, genOwnDoubleThreatsO, OwnerO, ""},
        {"no O double threat for X to block", oneDoubleThree, genDoubleThreatBlocksX, OwnerX, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PositionPtr pos = boardFromRows(c.rows, c.mover == OwnerX ? Colour::X : Colour::O);
        Buffer buffer;
        ScoredMove* end = c.generate(*pos, buffer.begin());
        EXPECT_EQ(listed(buffer.begin(), end), c.expected) << showBoard(*pos);
        EXPECT_TRUE(allOwnedBy(buffer.begin(), end, c.mover, false));
    }
}

TEST(DoubleThreats, DefenceCellsCarryTheKindOfTheCellTheyDefend) {
    PositionPtr pos = boardFromRows(oneDoubleThree, Colour::X);
    Buffer buffer;
    ScoredMove* end = genOwnDoubleThreatsX(*pos, buffer.begin());
    ASSERT_EQ(end - buffer.begin(), 8);
    // (5,2) is only a Three for X, yet it is listed as defending the double three.
    ASSERT_EQ(pos->state->cellClass[makeCell(5, 2)] & 15, +CellClass::Three);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(kindOf(buffer.moves[i].move), +CellClass::DoubleThree) << i;
    EXPECT_EQ(kindOf(buffer.moves[6].move), +CellClass::Four);
}

TEST(DefenceMoves, OneOpenFourIsExpandedPerDirectionWithOwnFoursBetween) {
    PositionPtr pos = boardFromRows(singleOpenFourInTwoDirections, Colour::X);
    ASSERT_EQ(pos->state->classCount[+Colour::O][+CellClass::OpenFour], 1);
    Buffer buffer;
    ScoredMove* end = genDefenceMoves(*pos, buffer.begin());
    // Written: (5,2) (1,2) (6,2), (12,3) (13,3), (5,2) (5,1) (5,5); the second (5,2) goes.
    EXPECT_EQ(listed(buffer.begin(), end), "(5,2) (1,2) (6,2) (12,3) (13,3) (5,1) (5,5)");
    EXPECT_TRUE(allOwnedBy(buffer.begin(), end, OwnerX, false));
    // (6,2) is a mere four point for O but answers the open four, so it carries its kind.
    EXPECT_EQ(pos->state->cellClass[makeCell(6, 2)] >> 4, +CellClass::Four);
    EXPECT_EQ(kindOf(buffer.moves[2].move), +CellClass::OpenFour);
    EXPECT_EQ(kindOf(buffer.moves[3].move), +CellClass::Four);
}

// The first stage with anything to write decides; only the answers to five points are forced.
TEST(DefenceMoves, StagesRunInOrderAndOnlyFivePointsAreForced) {
    struct Case {
        const char* name;
        Rows rows;
        Colour side;
        const char* expected;
        bool forced;
    };
    const Case cases[] = {
        {"own five points first", FivePointsOnBothSides, Colour::X, "(1,6) (6,6)", true},
        {"the opponent's five points", OpponentFivePoints, Colour::X, "(5,1) (0,3)", true},
        {"own open fours, bare when there are two, with the opponent's four points",
         openThreeAgainstClosedThree, Colour::X, "(1,2) (5,2) (4,4) (3,4)", false},
        {"the opponent's open fours, with own four points", openThreeAgainstClosedThree, Colour::O,
         "(1,2) (5,2) (4,4) (3,4)", false},
        {"own double three, expanded; the opponent's (9,3) is not blocked",
         {
             "............",
             "............",
             "............",
             ".....X.OO...",
             ".....X...O..",
             "...XX....O..",
             "............",
             "............",
             "............",
             ".XOOO.......",
             "............",
             "............",
         },
         Colour::X, "(5,5) (5,2) (5,6) (2,5) (6,5) (5,9) (6,9)", false},
        {"the opponent's double three, expanded", oneDoubleThree, Colour::O,
         "(5,5) (5,2) (5,6) (2,5) (6,5) (5,9) (6,9)", false},
        {"nothing to defend", TwoLoneStones, Colour::X, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PositionPtr pos = boardFromRows(c.rows, c.side);
        Buffer buffer;
        ScoredMove* end = genDefenceMoves(*pos, buffer.begin());
        EXPECT_EQ(listed(buffer.begin(), end), c.expected) << showBoard(*pos);
        EXPECT_TRUE(allOwnedBy(buffer.begin(), end, ownerBits(c.side), c.forced));
    }
}

// genAllMoves attacks when the side to move wins the race, defends when the opponent does,
// and otherwise lists own pattern cells followed by quiet moves.
TEST(AllMoves, ChoosesAttackDefenceOrQuietByTheRace) {
    struct Case {
        const char* name;
        Rows rows;  // '*' marks expected quiet moves, which follow the listed pattern cells
        Colour side;
        const char* patternCells;
    };
    const Case cases[] = {
        {"own open three wins: own pattern cells only", openThreeAgainstClosedThree, Colour::X,
         "(0,2) (1,2) (5,2) (6,2)"},
        {"the opponent's open three wins: defence", openThreeAgainstClosedThree, Colour::O,
         "(1,2) (5,2) (4,4) (3,4)"},
        {"neither wins: own threes, then quiet moves",
         {
             "..*.*.*",
             "******.",
             ".***O**",
             "*.XX...",
             ".****.*",
             "******.",
             ".......",
         },
         Colour::X, "(1,3) (4,3) (5,3)"},
        {"neither wins, no own pattern: quiet moves alone",
         {
             "..*.*.*",
             "******.",
             ".***O**",
             "**XX**.",
             ".****.*",
             "******.",
             ".......",
         },
         Colour::O, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PositionPtr pos = boardFromRows(withoutMarks(c.rows), c.side);
        Buffer buffer;
        ScoredMove* end = genAllMoves(*pos, buffer.begin());
        std::string expected = c.patternCells;
        const std::string quiet = starredCells(c.rows);
        if (!expected.empty() && !quiet.empty()) expected += " ";
        EXPECT_EQ(listed(buffer.begin(), end), expected + quiet) << showBoard(*pos);
        EXPECT_TRUE(allOwnedBy(buffer.begin(), end, ownerBits(c.side), false));
        EXPECT_EQ(pos->sideToMove, c.side == Colour::X ? 1 : 0);
    }
}

TEST(AllMoves, AFiveOnTheBoardLeavesNothingToPlay) {
    const Rows five = {
        "..........",
        "..........",
        "..XXXXX...",
        "..........",
        "....OOO...",
        "..........",
        "...O......",
        "..........",
        "..........",
        "..........",
    };
    for (Colour side : {Colour::X, Colour::O}) {
        SCOPED_TRACE(side == Colour::X ? "X to move" : "O to move");
        PositionPtr pos = boardFromRows(five, side);
        Buffer buffer;
        EXPECT_EQ(genAllMoves(*pos, buffer.begin()), buffer.begin());
        EXPECT_EQ(genDefenceMoves(*pos, buffer.begin()), buffer.begin());
        EXPECT_EQ(pos->sideToMove, side == Colour::X ? 1 : 0);
    }
    PositionPtr pos = boardFromRows(five, Colour::X);
    Buffer buffer;
    EXPECT_EQ(genOwnPatternMoves(*pos, buffer.begin()), buffer.begin());
}

}  // namespace
