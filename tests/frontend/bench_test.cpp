// The built-in benchmark boards and their decoding onto a position.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/position.h"
#include "frontend/bench.h"
#include "tests/fixture.h"

namespace {

// A board string as the benchmark stores it: each cell a blank and its character.
std::string encode(const Rows& rows) {
    std::string text;
    // Each cell becomes a blank followed by its character, row after row from row 0, so a 5 by 5
    // drawing encodes to 50 characters.
    for (const std::string& row : rows)
        for (char c : row) text += std::string(" ") + c;
    return text;
}

// Counts the cells holding exactly the given cell value (CellX or CellO) over the board's current
// size.
int countStones(const Position& pos, uint16_t value) {
    int count = 0;
    for (int x = 0; x < pos.boardSize; ++x)
        for (int y = 0; y < pos.boardSize; ++y)
            if (pos.cells[makeCell(uint32_t(x), uint32_t(y))] == value) ++count;
    return count;
}

}  // namespace

TEST(Bench, SizeFollowsFromTheStringLength) {
    struct Case {
        size_t length;
        int size;
    };
    // The length must be twice a square: 50 = 2·5·5 gives 5 and 1152 = 2·24·24 gives 24, while 32
    // (size 4), 1250 (size 25) and lengths like 99 or 799 that are not twice a square all give 0.
    const Case cases[] = {{50, 5}, {72, 6}, {98, 7}, {800, 20}, {1152, 24},
                          {0, 0},  {32, 0}, {99, 0}, {799, 0},  {1250, 0}};
    for (const Case& c : cases) EXPECT_EQ(benchBoardSize(c.length), c.size) << c.length;
}

TEST(Bench, EveryBuiltInBoardHasItsSizeAndStoneCounts) {
    // Stone counts of X and O on boards 1 to 41.
    const int xCounts[41] = {7,  3,  9,  10, 10, 6,  3, 9,  5,  5,  14, 11, 8,  5,
                             16, 16, 10, 3,  11, 10, 27, 7, 17, 4,  19, 9,  10, 10,
                             11, 33, 13, 3,  6,  7,  3,  4, 5,  10, 14, 11, 27};
    const int oCounts[41] = {5,  4,  10, 10, 9,  7,  4, 14, 6,  5,  14, 11, 8,  6,
                             16, 16, 11, 4,  11, 11, 27, 8, 18, 4,  20, 10, 11, 10,
                             12, 34, 14, 3,  7,  7,  3,  4, 5,  10, 15, 12, 27};
    const std::vector<std::string>& boards = benchPositions();
    ASSERT_EQ(boards.size(), 41u);
    // Decoding sets the board size from the string, so one position of size 21 is reused for every
    // board.
    PositionPtr pos = newPosition(21);
    for (size_t i = 0; i < boards.size(); ++i) {
        // Board 1 is 7 by 7, board 7 is 6 by 6 and every other board is 20 by 20, at two
        // characters per cell.
        const int size = i == 0 ? 7 : i == 6 ? 6 : 20;
        EXPECT_EQ(boards[i].size(), size_t(2 * size * size)) << "board " << i + 1;
        decodeBenchBoard(*pos, boards[i]);
        EXPECT_EQ(pos->boardSize, size) << "board " << i + 1;
        EXPECT_EQ(countStones(*pos, CellX), xCounts[i]) << "board " << i + 1;
        EXPECT_EQ(countStones(*pos, CellO), oCounts[i]) << "board " << i + 1;
        EXPECT_EQ(pos->stoneCount, uint64_t(xCounts[i] + oCounts[i])) << "board " << i + 1;
        // Every decoded board leaves X to move.
        EXPECT_EQ(pos->sideToMove, 1) << "board " << i + 1;
    }
}

TEST(Bench, BoardsDecodeRowByRowWithXFirstInEachRow) {
    struct Case {
        size_t index;
        Rows rows;
    };
    // Indices 0 and 6 are boards 1 and 7, drawn as they should decode.
    const Case cases[] = {
        {0,
         {"...X.XX",
          "...OO..",
          "..X.O..",
          "...XO..",
          "..XX..O",
          ".......",
          "......."}},
        {6,
         {"...O..",
          "X..O..",
          "X..O..",
          "X..O..",
          "......",
          "......"}},
    };
    for (const Case& c : cases) {
        PositionPtr pos = newPosition(21);
        decodeBenchBoard(*pos, benchPositions()[c.index]);
        EXPECT_EQ(boardRows(*pos), c.rows) << "board " << c.index + 1 << showBoard(*pos);
    }
}

TEST(Bench, DecodingPlacesStonesAsAPositionCopyDoesAndIgnoresOtherMarks) {
    // Marks other than X, O and '.' are mixed in; the expected stones below keep only X and O, so
    // every other mark must decode as an empty cell.
    const Rows rows = {"X.!O?",
                       "1.XA.",
                       ".O9E.",
                       "X..!O",
                       "..XB."};
    const Rows stones = {"X..O.",
                         "..X..",
                         ".O...",
                         "X...O",
                         "..X.."};
    PositionPtr pos = newPosition(21);
    decodeBenchBoard(*pos, encode(rows));
    ASSERT_EQ(boardRows(*pos), stones) << showBoard(*pos);

    // A copy replays the stones column by column; the decoded board must agree with it in
    // everything the search reads, the pattern list order included.
    PositionPtr copy = copiedPosition(*pos);
    // The records are compared field by field: the pattern list in order, then class counts, cell
    // classes and near masks byte for byte.
    const PlyState& a = *pos->state;
    const PlyState& b = *copy->state;
    EXPECT_EQ(a.patternCount, b.patternCount);
    // Bounding by both counts keeps a count mismatch, already reported above, from reading past
    // either list.
    for (uint64_t i = 0; i < a.patternCount && i < b.patternCount; ++i)
        EXPECT_EQ(a.patternCells[i], b.patternCells[i]) << "entry " << i;
    EXPECT_EQ(0, std::memcmp(a.classCount, b.classCount, sizeof a.classCount));
    EXPECT_EQ(0, std::memcmp(a.cellClass, b.cellClass, sizeof a.cellClass));
    EXPECT_EQ(0, std::memcmp(a.nearMask, b.nearMask, sizeof a.nearMask));
}
