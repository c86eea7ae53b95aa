// Board set-up: line geometry, static cell tables and the empty board's records.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "tests/board/compare.h"
#include "tests/fixture.h"

namespace {

// Takes signed coordinates so cases can name cells off the board, such as (20, 0) on a 20 x 20
// board.
uint32_t cellAt(int x, int y) { return makeCell(uint32_t(x), uint32_t(y)); }

TEST(BoardSetup, EmptyBoardHasFullRowsAndEveryCellInClassNone) {
    for (int n : {20, 15, 5}) {
        SCOPED_TRACE("size " + std::to_string(n));
        PositionPtr pos = newPosition(n);
        const PlyState& state = *pos->state;
        EXPECT_EQ(pos->state, &pos->rootState);
        EXPECT_EQ(pos->sideToMove, 1);
        EXPECT_EQ(pos->stoneCount, 0u);
        EXPECT_EQ(pos->params.value[SearchDepthParam], 15);
        EXPECT_EQ(state.patternCount, 0u);
        EXPECT_EQ(state.key, 0u);
        // Each row word has one set bit per column, so n = 5 gives 31 and n = 20 gives 0xfffff.
        for (int y = 0; y < n; ++y) EXPECT_EQ(pos->emptyRows[y], (1u << n) - 1) << "row " << y;
        for (int i = 0; i < 24; ++i) EXPECT_EQ(state.nearMask[i], 0u);
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y) EXPECT_EQ(state.cellClass[cellAt(x, y)], 0) << x << "," << y;
        // Both colours start with all n * n cells in class 0 and none in classes 1 to 8.
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(state.classCount[c][0], n * n);
            for (int k = 1; k < 9; ++k) EXPECT_EQ(state.classCount[c][k], 0);
        }
    }
}

// The bonus counts every five-cell window through the cell on all four lines. At (10, 10) on 20 x
// 20, each line has 5 windows, so 4 * 5 * 4 = 80. At (0, 10), the column gives 5 windows and the
// row and both diagonals 1 each, so 8 * 4 = 32. A cell off the board gets 0.
TEST(BoardSetup, CellBonusIsFourPerFiveCellWindow) {
    struct Case {
        int size, x, y, bonus;
    };
    const Case cases[] = {
        {20, 0, 0, 12}, {20, 0, 10, 32}, {20, 10, 10, 80}, {20, 19, 19, 12}, {20, 20, 0, 0},
        {5, 2, 2, 16},  {5, 0, 2, 8},    {5, 0, 0, 12},    {5, 5, 0, 0},
    };
    for (const Case& c : cases) {
        PositionPtr pos = newPosition(c.size);
        EXPECT_EQ(pos->cellBonus[cellAt(c.x, c.y)], c.bonus) << "size " << c.size << " at " << c.x << "," << c.y;
    }

    // Every cell of a 6 x 6 board: the number of five-cell windows through it.
    const Rows windows = {
        "343343",
        "465564",
        "357753",
        "357753",
        "465564",
        "343343",
    };
    PositionPtr pos = newPosition(6);
    Rows drawn(6, std::string(6, '?'));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) drawn[y][x] = char('0' + pos->cellBonus[cellAt(x, y)] / 4);
    EXPECT_EQ(drawn, windows);
}

TEST(BoardSetup, LineNeighboursAreTheCellsWithinFourOnTheSameLinesInCellOrder) {
    struct Case {
        int size, x, y;
        Rows neighbours;  // '*' a listed cell, 'C' the cell itself (listed too)
    };
    const Case cases[] = {
        {9, 2, 3,
         {
             "..*..*...",
             "*.*.*....",
             ".***.....",
             "**C****..",
             ".***.....",
             "*.*.*....",
             "..*..*...",
             "..*...*..",
             ".........",
         }},
        {5, 4, 4,
         {
             "*...*",
             ".*..*",
             "..*.*",
             "...**",
             "****C",
         }},
    };
    for (const Case& c : cases) {
        PositionPtr pos = newPosition(c.size);
        const uint32_t cell = cellAt(c.x, c.y);
        Rows drawn(c.size, std::string(c.size, '.'));
        // The list includes the cell itself, so (0, 0) on 20 x 20 has 3 lines * 4 + 1 = 13
        // entries, and (10, 10) has 4 * 8 + 1 = 33.
        const int count = pos->lineNeighbourCount[cell];
        for (int i = 0; i < count; ++i) {
            const uint32_t n = pos->lineNeighbours[cell][i];
            drawn[yOf(n)][xOf(n)] = n == cell ? 'C' : '*';
            // Strictly increasing cell codes also prove that no cell is listed twice.
            if (i > 0) {
                EXPECT_LT(pos->lineNeighbours[cell][i - 1], n) << "listed x ascending, then y ascending";
            }
        }
        EXPECT_EQ(drawn, c.neighbours) << "neighbours of " << c.x << "," << c.y;
    }

    PositionPtr big = newPosition(20);
    EXPECT_EQ(big->lineNeighbourCount[cellAt(0, 0)], 13);
    EXPECT_EQ(big->lineNeighbourCount[cellAt(10, 10)], 33);
    // Cells off the board have an empty list.
    EXPECT_EQ(big->lineNeighbourCount[cellAt(20, 0)], 0) << "off the board";
}

TEST(BoardSetup, EmptySlotsAreLoneExceptOnDiagonalsTooShortForFive) {
    struct Case {
        int size, x, y;
        LineCode codes[4];  // slot 0 vertical, 1 horizontal, 2 diagonal, 3 anti-diagonal
    };
    // Occupied is the code a slot keeps when the line through the cell is shorter than five cells.
    // On 5 x 5, the cell (0, 1) lies on a 4-cell diagonal and a 2-cell anti-diagonal, so both of
    // those slots read Occupied.
    const LineCode lone = LineCode::Lone, zero = LineCode::Occupied;
    const Case cases[] = {
        {20, 0, 0, {lone, lone, lone, zero}},  // the anti-diagonal through a corner has one cell
        {20, 1, 2, {lone, lone, lone, zero}},  // anti-diagonal 3 has four cells
        {20, 1, 3, {lone, lone, lone, lone}},  // anti-diagonal 4 has five
        {20, 19, 0, {lone, lone, zero, lone}},
        {5, 0, 1, {lone, lone, zero, zero}},
        {5, 2, 2, {lone, lone, lone, lone}},
    };
    for (const Case& c : cases) {
        PositionPtr pos = newPosition(c.size);
        const uint32_t cell = cellAt(c.x, c.y);
        for (int s = 0; s < 4; ++s) {
            const LineSlot& slot = pos->cellSlots[cell][s];
            EXPECT_EQ(slot.codeX, +c.codes[s]) << c.x << "," << c.y << " slot " << s;
            EXPECT_EQ(slot.codeO, +c.codes[s]) << c.x << "," << c.y << " slot " << s;
            // Only slots with that code are required to carry no value for either colour.
            if (c.codes[s] == zero) {
                EXPECT_EQ(slot.valueX + slot.valueO, 0) << c.x << "," << c.y << " slot " << s;
            }
        }
        // Whatever its slot codes, every empty cell stays in class 0.
        EXPECT_EQ(pos->state->cellClass[cell], 0);
    }
}

// Walks every line of every family and checks it against the cells it claims to hold.
TEST(BoardSetup, LinesWalkTheirCellsInDirectionOrder) {
    // Size 1 gives one-cell lines of every direction, and 24 goes past the 20 x 20 board used
    // elsewhere.
    for (int n : {1, 5, 7, 20, 21, 24}) {
        SCOPED_TRACE("size " + std::to_string(n));
        PositionPtr pos = newPosition(n);
        struct Family {
            const Line* lines;
            int count;
            LineDirection direction;
        };
        // Rows and columns number n each; each diagonal direction numbers 2n - 1, from one corner
        // to the other.
        const Family families[] = {
            {pos->horizontalLines, n, Horizontal},
            {pos->verticalLines, n, Vertical},
            {pos->antiDiagonalLines, 2 * n - 1, AntiDiagonal},
            {pos->diagonalLines, 2 * n - 1, Diagonal},
        };
        for (const Family& f : families) {
            std::set<uint32_t> seen;
            for (int index = 0; index < f.count; ++index) {
                const Line& line = f.lines[index];
                const int length = line.length;
                // An empty line's code has 0xff in its low byte and in the byte just above 2 bits
                // per cell, with zeros in between. For length 5 that is 0xff | 0xff << 18.
                const uint64_t emptyCode = (uint64_t(0xff) << (2 * length + 8)) | 0xff;
                ASSERT_EQ(line.code, emptyCode) << "line " << index << " of direction " << f.direction;
                // The line word carries the owner bits and the direction from bit 12 up, and each
                // cell word ORs the cell code into it.
                EXPECT_EQ(line.wordX, OwnerX | uint32_t(f.direction) << 12);
                EXPECT_EQ(line.wordO, OwnerO | uint32_t(f.direction) << 12);
                for (int p = 0; p < length; ++p) {
                    const uint32_t cell = cellOf(line.cellWordX[p]);
                    ASSERT_LT(int(xOf(cell)), n);
                    ASSERT_LT(int(yOf(cell)), n);
                    EXPECT_TRUE(seen.insert(cell).second) << "cell listed twice: " << cellName(cell);
                    EXPECT_EQ(line.cellWordX[p], line.wordX | cell);
                    EXPECT_EQ(line.cellWordO[p], line.wordO | cell);
                    // Each position's slot pointer must point at that cell's slot for this line's
                    // direction, so updates through the line reach the per-cell table.
                    EXPECT_EQ(line.slots[p], &pos->cellSlots[cell][slotOf(f.direction)]);
                    if (p > 0) {
                        // Adjacent positions differ by exactly the direction's step, which fixes
                        // the walk order along the line.
                        EXPECT_EQ(int(cell - cellOf(line.cellWordX[p - 1])), directionStep[f.direction]);
                    }
                    if (f.direction == AntiDiagonal) {
                        // The per-cell locator and the per-line cell table must be inverses of
                        // each other.
                        EXPECT_EQ(pos->antiDiagonalCells[index][p], cell);
                        EXPECT_EQ(pos->antiDiagonalOf[cell].line, index);
                        EXPECT_EQ(pos->antiDiagonalOf[cell].position, p);
                    }
                    if (f.direction == Diagonal) {
                        EXPECT_EQ(pos->diagonalCells[index][p], cell);
                        EXPECT_EQ(pos->diagonalOf[cell].line, index);
                        EXPECT_EQ(pos->diagonalOf[cell].position, p);
                    }
                }
            }
            // Each direction's lines together cover the board once: n * n distinct cells.
            EXPECT_EQ(int(seen.size()), n * n) << "every cell on exactly one line of direction " << f.direction;
        }
    }
}

TEST(BoardSetup, AntiDiagonalsFromTheBoardSizeOnStartOnTheLastRow) {
    struct Case {
        int size, x, y, line, position;
    };
    const Case cases[] = {
        {7, 3, 6, 9, 0},   // first cell of anti-diagonal 9 of a 7 x 7 board
        {7, 5, 4, 9, 2},   // position n - 1 - y
        {7, 6, 6, 12, 0},  // the last line holds one cell
        {7, 6, 0, 6, 6},   // below the size the position is x
        {20, 19, 1, 20, 18},
    };
    for (const Case& c : cases) {
        PositionPtr pos = newPosition(c.size);
        const LineLocator at = pos->antiDiagonalOf[cellAt(c.x, c.y)];
        EXPECT_EQ(at.line, c.line) << c.x << "," << c.y;
        EXPECT_EQ(at.position, c.position) << c.x << "," << c.y;
        EXPECT_EQ(pos->antiDiagonalCells[c.line][c.position], cellAt(c.x, c.y));
    }
    PositionPtr pos = newPosition(7);
    EXPECT_EQ(pos->antiDiagonalCells[9][0], cellAt(3, 6));
    EXPECT_EQ(pos->antiDiagonalLines[9].length, 4);
}

TEST(BoardSetup, SetupWithoutNeighbourRebuildReturnsTheEmptyBoardOfAFullSetup) {
    PositionPtr pos = newPosition(12);
    placeRows(*pos, {
                        "..X.O",
                        ".XXO.",
                        "OXO..",
                    },
              4, 5);
    // Each move needs its own record, which becomes the current state until it is dropped.
    std::vector<PlyState> records(2);
    doMove(*pos, makeCell(7, 7) | OwnerX, records[0]);
    doMove(*pos, makeCell(8, 8) | OwnerO, records[1]);

    // After stones, two moves and a node count, set-up must return the empty root state with
    // zeroed sums and node count.
    setupBoard(*pos, false);
    PositionPtr fresh = newPosition(12);
    EXPECT_EQ(pos->state, &pos->rootState) << "pushed records are dropped";
    EXPECT_TRUE(sameBoardAndRecord(*pos, *fresh));
    EXPECT_EQ(pos->nodes, 0u);
    EXPECT_EQ(pos->state->shapeSum, 0);
    EXPECT_EQ(pos->state->bonusSum, 0);
    // With false passed, the neighbour lists and bonuses are still expected to equal a fresh 12 x
    // 12 board's.
    EXPECT_EQ(std::memcmp(pos->lineNeighbourCount, fresh->lineNeighbourCount, sizeof pos->lineNeighbourCount), 0);
    EXPECT_EQ(std::memcmp(pos->lineNeighbours, fresh->lineNeighbours, sizeof pos->lineNeighbours), 0);
    EXPECT_EQ(std::memcmp(pos->cellBonus, fresh->cellBonus, sizeof pos->cellBonus), 0);
}

TEST(BoardSetup, CopyToAnotherSizeRebuildsTheNeighbourLists) {
    struct Case {
        int destinationSize, sourceSize;
    };
    // The cases cover copying onto a larger board, a smaller one and one of equal size.
    for (const Case& c : {Case{20, 15}, Case{9, 20}, Case{15, 15}}) {
        SCOPED_TRACE(std::to_string(c.destinationSize) + " from " + std::to_string(c.sourceSize));
        PositionPtr destination = newPosition(c.destinationSize);
        PositionPtr source = newPosition(c.sourceSize);
        placeRows(*source, {"XO", "OX"}, 3, 3);
        // A zeroed record is given for the copy to use as its state.
        PlyState record{};
        copyPosition(*destination, *source, record, nullptr);
        PositionPtr fresh = newPosition(c.sourceSize);
        // After the copy, the neighbour counts must be those of a fresh board of the source's
        // size, not the destination's.
        EXPECT_EQ(std::memcmp(destination->lineNeighbourCount, fresh->lineNeighbourCount,
                              sizeof fresh->lineNeighbourCount),
                  0);
        // Entries past each cell's count are not compared, since only the first count entries are
        // listed.
        for (int x = 0; x < c.sourceSize; ++x)
            for (int y = 0; y < c.sourceSize; ++y) {
                const uint32_t cell = cellAt(x, y);
                for (int i = 0; i < fresh->lineNeighbourCount[cell]; ++i)
                    ASSERT_EQ(destination->lineNeighbours[cell][i], fresh->lineNeighbours[cell][i]) << cellName(cell);
            }
        EXPECT_EQ(boardRows(*destination), boardRows(*source));
    }
}

}  // namespace
