// Stone placement, moves and take-backs, position copies and hash keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "tests/board/compare.h"
#include "tests/fixture.h"

namespace {

uint32_t cellAt(int x, int y) { return makeCell(uint32_t(x), uint32_t(y)); }

// The near mask over the board's cells: '*' for a marked empty cell, a stone in lower case
// when its cell is marked.
Rows nearRows(const Position& pos) {
    Rows rows = boardRows(pos);
    for (int y = 0; y < pos.boardSize; ++y)
        for (int x = 0; x < pos.boardSize; ++x)
            if (pos.state->nearMask[y + 2] >> (x + 2) & 1) rows[y][x] = rows[y][x] == '.' ? '*' : char(rows[y][x] - 'A' + 'a');
    return rows;
}

// The cells that answer a pattern entry: its mask bits stepped along its direction.
std::set<uint32_t> answerCells(MoveWord entry) {
    std::set<uint32_t> cells;
    for (uint32_t b = 0; b < 6; ++b)
        if (defenceMaskOf(entry) >> b & 1)
            cells.insert(uint32_t(int(cellOf(entry)) + (int(b) - int(maskShiftOf(entry))) * directionStep[directionOf(entry)]));
    return cells;
}

TEST(StonePlacement, OneCentralStoneAddsItsShapeAndBonus) {
    struct Case {
        Colour colour;
        int shapeSum, bonusSum;
    };
    for (const Case& c : {Case{Colour::X, 100, 80}, Case{Colour::O, -100, -80}}) {
        PositionPtr pos = newPosition(20);
        if (c.colour == Colour::X)
            placeStoneX(*pos, cellAt(10, 10));
        else
            placeStoneO(*pos, cellAt(10, 10));
        EXPECT_EQ(pos->state->shapeSum, c.shapeSum);
        EXPECT_EQ(pos->state->bonusSum, c.bonusSum);
        EXPECT_EQ(pos->stoneCount, 1u);
        EXPECT_EQ(pos->sideToMove, 1) << "placing a stone does not pass the move";
        EXPECT_EQ(pos->state->key, 0u) << "placing a stone does not touch the key";
        EXPECT_EQ(pos->emptyRows[10], 0xfffffu & ~(1u << 10));
        EXPECT_EQ(pos->state->nearMask[10], 1u << 10 | 1u << 12 | 1u << 14) << "row 8: columns 8, 10 and 12";
    }
}

TEST(StonePlacement, NearMaskMarksCellsWithinTwoStepsOfEveryStone) {
    // A stone's own cell is marked only by another stone's stencil: X and the O beside it mark
    // each other, the lone O is unmarked.
    PositionPtr pos = boardFromRows({
        ".......",
        ".X.O...",
        ".......",
        ".......",
        ".....O.",
        ".......",
        ".......",
    });
    const Rows near = {
        "*****..",
        "*x*o**.",
        "******.",
        ".*.****",
        "...**O*",
        "....***",
        "...*.*.",
    };
    EXPECT_EQ(nearRows(*pos), near);
}

TEST(StonePlacement, NewEntriesFollowTheLineOrderHorizontalVerticalAntiDiagonalDiagonal) {
    // One X stone on each line through (10, 10), none sharing a line with another, so the list
    // is empty until the stone at (10, 10) completes a three on all four lines at once.
    PositionPtr pos = newPosition(20);
    for (uint32_t cell : {cellAt(8, 10), cellAt(10, 13), cellAt(12, 8), cellAt(7, 7)}) placeStoneX(*pos, cell);
    ASSERT_EQ(pos->state->patternCount, 0u) << showBoard(*pos);
    placeStoneX(*pos, cellAt(10, 10));

    struct Entry {
        int x, y;
        LineDirection direction;
        LineCode code;
    };
    const LineCode split = LineCode::SplitThree, open = LineCode::OpenThree;
    const std::vector<Entry> expected = {
        {7, 10, Horizontal, split}, {9, 10, Horizontal, open},   {11, 10, Horizontal, split},
        {10, 11, Vertical, split},  {10, 12, Vertical, split},   {9, 11, AntiDiagonal, split},
        {11, 9, AntiDiagonal, open}, {13, 7, AntiDiagonal, split}, {8, 8, Diagonal, split},
        {9, 9, Diagonal, split},
    };
    ASSERT_EQ(pos->state->patternCount, expected.size()) << showBoard(*pos);
    for (size_t i = 0; i < expected.size(); ++i) {
        const Entry& e = expected[i];
        const MoveWord w = pos->state->patternCells[i];
        EXPECT_EQ(cellOf(w), cellAt(e.x, e.y)) << "entry " << i << " is " << cellName(cellOf(w));
        EXPECT_EQ(directionOf(w), uint32_t(e.direction)) << "entry " << i;
        EXPECT_EQ(ownerOf(w), OwnerX) << "entry " << i;
        EXPECT_EQ(pos->cellSlots[cellOf(w)][slotOf(e.direction)].codeX, +e.code) << "entry " << i;
    }
}

TEST(StonePlacement, ThreeInARowListsItsTwoOpenFourAndTwoFourCells) {
    // Three X stones at relative positions 0, 1, 2 of a line through (10, 10): the cells at -1
    // and 3 make open fours, those at -2 and 4 fours.
    struct Case {
        LineDirection direction;
        int dx, dy;
    };
    const Case cases[] = {{Horizontal, 1, 0}, {Vertical, 0, 1}, {AntiDiagonal, 1, -1}, {Diagonal, 1, 1}};
    struct Expected {
        int at;
        LineCode code;
        CellClass kind;
        std::vector<int> answers;
    };
    const Expected expected[] = {
        {-1, LineCode::OpenFour, CellClass::OpenFour, {-2, 3}},
        {3, LineCode::OpenFour, CellClass::OpenFour, {-1, 4}},
        {-2, LineCode::Four, CellClass::Four, {-1}},
        {4, LineCode::Four, CellClass::Four, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.direction));
        auto cellOn = [&c](int i) { return cellAt(9 + i * c.dx, 10 + i * c.dy); };
        PositionPtr pos = newPosition(20);
        for (int i = 0; i < 3; ++i) placeStoneX(*pos, cellOn(i));

        const PlyState& state = *pos->state;
        ASSERT_EQ(state.patternCount, 4u) << showBoard(*pos);
        for (const Expected& e : expected) {
            const uint32_t cell = cellOn(e.at);
            const MoveWord* entry = std::find_if(state.patternCells, state.patternCells + 4,
                                                 [cell](MoveWord w) { return cellOf(w) == cell; });
            ASSERT_NE(entry, state.patternCells + 4) << "no entry for " << cellName(cell);
            EXPECT_EQ(ownerOf(*entry), OwnerX);
            EXPECT_EQ(directionOf(*entry), uint32_t(c.direction));
            EXPECT_EQ(threatLevelOf(*entry), 2u);
            EXPECT_EQ(kindOf(*entry), +e.kind) << cellName(cell);
            EXPECT_EQ(pos->cellSlots[cell][slotOf(c.direction)].codeX, +e.code) << cellName(cell);
            std::set<uint32_t> answers;
            for (int a : e.answers) answers.insert(cellOn(a));
            EXPECT_EQ(answerCells(*entry), answers) << cellName(cell);
        }
    }
}

TEST(StonePlacement, StoneOnAFivePointIsRelistedInFiveAndOnAFourPointDropsItsEntries) {
    // (4,0) is X's five point in the row and O's four point in the column; (5,0) is X's four
    // point (an overline counts as five).
    const Rows board = {
        "XXXX......",
        "....O.....",
        "....O.....",
        "....O.....",
        "..........",
        "..........",
        "..........",
        "..........",
        "..........",
        "..........",
    };
    struct Case {
        int x;
        bool listedAfter;  // an X entry of the row stays, now for a stone in a five
    };
    for (const Case& c : {Case{4, true}, Case{5, false}}) {
        SCOPED_TRACE("X stone at (" + std::to_string(c.x) + ",0)");
        PositionPtr pos = boardFromRows(board);
        auto entriesOf = [&pos](uint32_t cell) {
            std::vector<MoveWord> found;
            for (uint64_t i = 0; i < pos->state->patternCount; ++i)
                if (cellOf(pos->state->patternCells[i]) == cell) found.push_back(pos->state->patternCells[i]);
            return found;
        };
        const uint32_t cell = cellAt(c.x, 0);
        ASSERT_FALSE(entriesOf(cell).empty()) << showBoard(*pos);

        placeStoneX(*pos, cell);
        const std::vector<MoveWord> after = entriesOf(cell);
        ASSERT_EQ(after.size(), c.listedAfter ? 1u : 0u) << showBoard(*pos);
        if (c.listedAfter) {
            EXPECT_EQ(ownerOf(after[0]), OwnerX);
            EXPECT_EQ(directionOf(after[0]), uint32_t(Horizontal));
            EXPECT_EQ(threatLevelOf(after[0]), 0u);
            EXPECT_EQ(kindOf(after[0]), +CellClass::InFive);
        }
    }
}

TEST(StonePlacement, StonesAtTheBoardEdgeKeepCountsAndListsConsistent) {
    // Lines of every length meet at the corners; the rebuilt copy places the same stones in
    // another order, so any upkeep slip on a short line shows as a difference.
    const Rows board = {
        "XXXX.O",
        "O....X",
        "O.....",
        "O...X.",
        "....X.",
        "XO..XO",
    };
    PositionPtr pos = boardFromRows(board);
    PositionPtr rebuilt = copiedPosition(*pos);
    rebuilt->state->key = pos->state->key;
    EXPECT_TRUE(sameBoardAndRecord(*pos, *rebuilt));
}

TEST(PositionCopy, ReplaysStonesColumnByColumnWithBothColoursInOnePass) {
    // Drawn row by row, the group on column 10 is completed first; in column order the row-8
    // group comes first, then the O group on column 6, then column 10.
    PositionPtr source = newPosition(16);
    placeRows(*source, {"X"}, 10, 1);
    placeRows(*source, {"X"}, 10, 3);
    placeRows(*source, {"X.X"}, 2, 8);
    placeRows(*source, {"O"}, 6, 12);
    placeRows(*source, {"O"}, 6, 14);

    PositionPtr copy = newPosition(16);
    PlyState record{};
    copyPosition(*copy, *source, record, nullptr);

    PositionPtr columnOrder = newPosition(16);
    for (MoveWord w : {cellAt(2, 8) | OwnerX, cellAt(4, 8) | OwnerX, cellAt(6, 12) | OwnerO, cellAt(6, 14) | OwnerO,
                       cellAt(10, 1) | OwnerX, cellAt(10, 3) | OwnerX})
        (ownerOf(w) == OwnerX ? placeStoneX : placeStoneO)(*columnOrder, w);

    auto list = [](const Position& pos) {
        return std::vector<MoveWord>(pos.state->patternCells, pos.state->patternCells + pos.state->patternCount);
    };
    ASSERT_NE(list(*source), list(*columnOrder)) << "the case must tell the two orders apart";
    EXPECT_EQ(list(*copy), list(*columnOrder));
    EXPECT_EQ(boardRows(*copy), boardRows(*source));
    EXPECT_EQ(copy->state, &copy->rootState);
    EXPECT_EQ(copy->state->shapeSum, 0);
    EXPECT_EQ(copy->state->bonusSum, 0);
    EXPECT_EQ(copy->thread, nullptr);
}

TEST(PositionCopy, KeyIsTheStoneKeysAndTheSideKeyWhenOIsToMove) {
    struct Case {
        Rows board;
        Colour toMove;
        uint64_t key;
    };
    const uint32_t c34 = cellAt(3, 4), c20 = cellAt(2, 0);
    const Case cases[] = {
        {{".....", ".....", ".....", ".....", "....."}, Colour::X, 0},
        {{".....", ".....", ".....", ".....", "....."}, Colour::O, sideKey},
        {{".....", ".....", ".....", ".....", "...X."}, Colour::X, zobristKeys[1024 + c34]},
        {{".....", ".....", ".....", ".....", "...O."}, Colour::X, zobristKeys[c34]},
        {{"..O..", ".....", ".....", ".....", "...X."}, Colour::O, zobristKeys[1024 + c34] ^ zobristKeys[c20] ^ sideKey},
    };
    for (const Case& c : cases) {
        PositionPtr board = boardFromRows(c.board, c.toMove);
        PositionPtr copy = copiedPosition(*board);
        EXPECT_EQ(copy->state->key, c.key) << showBoard(*board);
        EXPECT_EQ(copy->sideToMove, board->sideToMove);
    }
}

TEST(HashKeys, AreDistinctAndNonZero) {
    std::vector<uint64_t> keys(zobristKeys.begin(), zobristKeys.end());
    keys.push_back(sideKey);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
    EXPECT_NE(keys.front(), 0u);
}

// Table hits, and so every pinned node count, depend on these values: the generator must keep
// producing exactly them.
TEST(HashKeys, KeepTheirPinnedValues) {
    EXPECT_EQ(zobristKeys[0], 0x2cb0f69f4abea221ULL);
    EXPECT_EQ(zobristKeys[1024], 0x1e7dd05bec4c7372ULL);
    EXPECT_EQ(zobristKeys[2047], 0x71ef020bb71b64acULL);
}

TEST(Moves, KeyAfterAMoveIsTheKeyOfTheCopiedResult) {
    struct Case {
        Rows board;
        Colour toMove;
        int x, y;
    };
    const Case cases[] = {
        {{"......", "..X...", "..O...", "......", "......", "......"}, Colour::X, 3, 3},
        {{"......", "..X...", "..OX..", "......", "......", "......"}, Colour::O, 0, 5},
        {{"XXXX..", "OOOO..", "......", "......", "......", "......"}, Colour::X, 4, 0},
    };
    for (const Case& c : cases) {
        PositionPtr pos = copiedPosition(*boardFromRows(c.board, c.toMove));
        PlyState record;
        doMove(*pos, makeCell(uint32_t(c.x), uint32_t(c.y)) | ownerBits(c.toMove), record);
        EXPECT_EQ(pos->state, &record);
        EXPECT_EQ(pos->sideToMove, c.toMove == Colour::X ? 0 : 1);
        EXPECT_EQ(pos->state->key, copiedPosition(*pos)->state->key) << showBoard(*pos);
    }
}

TEST(Moves, TakebackRestoresTheBoardAndTheRecordExactly) {
    struct Case {
        Rows board;
        Colour toMove;
        int x, y;
    };
    const Case cases[] = {
        // completes a five; the row's O four loses its point
        {{"XXXX...", "OOOO...", ".......", ".......", ".......", ".......", "......."}, Colour::X, 4, 0},
        // the corner, whose anti-diagonal is too short for any window
        {{".......", ".XO....", "..X....", ".......", ".......", ".......", "......."}, Colour::O, 0, 0},
        // the last empty cell of a full 5 x 5 board
        {{"XOXOX", "XOXOX", "OXOXO", "OXOXO", "XOXO."}, Colour::X, 4, 4},
        // an O stone that closes an X three
        {{".......", ".XXX...", ".......", "...O...", "...O...", "...O...", "......."}, Colour::O, 4, 1},
    };
    for (const Case& c : cases) {
        PositionPtr pos = copiedPosition(*boardFromRows(c.board, c.toMove));
        const PositionPtr before = copiedPosition(*pos);
        const PlyState root = pos->rootState;
        const std::vector<uint16_t> cells(pos->cells, pos->cells + MaxCells);
        std::vector<LineSlot> slots(&pos->cellSlots[0][0], &pos->cellSlots[0][0] + 4 * MaxCells);

        PlyState record;
        const MoveWord w = makeCell(uint32_t(c.x), uint32_t(c.y)) | ownerBits(c.toMove);
        doMove(*pos, w, record);
        undoMove(*pos, w);

        SCOPED_TRACE(showBoard(*pos));
        EXPECT_EQ(pos->state, &pos->rootState);
        EXPECT_EQ(std::memcmp(&root, &pos->rootState, sizeof root), 0) << "the previous record was written to";
        EXPECT_EQ(std::vector<uint16_t>(pos->cells, pos->cells + MaxCells), cells);
        EXPECT_EQ(std::memcmp(slots.data(), pos->cellSlots, sizeof pos->cellSlots), 0);
        EXPECT_TRUE(sameBoardAndRecord(*pos, *before));
        EXPECT_EQ(pos->nodes, 1u) << "a take-back does not take back the node count";
    }
}

// Long random sequences of moves and take-backs on boards of several sizes; after every step
// the incrementally kept position must equal one rebuilt from its stones by copyPosition.
TEST(Moves, IncrementalUpkeepMatchesARebuildThroughoutRandomGames) {
    struct Case {
        int size, steps;
    };
    const Case cases[] = {{5, 800}, {7, 1000}, {15, 3000}, {20, 3000}};
    std::mt19937 random(20240607);
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        PositionPtr game = newPosition(c.size);
        PositionPtr rebuilt = newPosition(c.size);
        std::vector<PlyState> records(size_t(c.size * c.size));
        std::vector<MoveWord> moves;
        uint64_t movesMade = 0;
        bool sawLongList = false, sawFive = false;

        for (int step = 0; step < c.steps; ++step) {
            const bool full = int(moves.size()) == c.size * c.size;
            // Take-backs keep the list well below its 80 entries, where its content is exact.
            const bool takeBack =
                !moves.empty() && (full || game->state->patternCount > 40 || random() % 100 < 30);
            if (takeBack) {
                undoMove(*game, moves.back());
                moves.pop_back();
            } else {
                // Mostly next to earlier stones, as in a game, so that threats and fives arise.
                const bool nearOnly = random() % 100 < 80;
                std::vector<uint32_t> empty, nearEmpty;
                for (int y = 0; y < c.size; ++y)
                    for (int x = 0; x < c.size; ++x)
                        if (game->emptyRows[y] >> x & 1) {
                            empty.push_back(cellAt(x, y));
                            if (game->state->nearMask[y + 2] >> (x + 2) & 1) nearEmpty.push_back(cellAt(x, y));
                        }
                const std::vector<uint32_t>& choice = nearOnly && !nearEmpty.empty() ? nearEmpty : empty;
                const MoveWord w = choice[random() % choice.size()] | ownerBits(sideColour(*game));
                doMove(*game, w, records[moves.size()]);
                moves.push_back(w);
                ++movesMade;
            }

            PlyState scratch;
            copyPosition(*rebuilt, *game, scratch, nullptr);
            ASSERT_TRUE(sameBoardAndRecord(*game, *rebuilt)) << "step " << step;
            ASSERT_LT(game->state->patternCount, 80u);
            ASSERT_LT(rebuilt->state->patternCount, 80u);
            sawLongList |= game->state->patternCount > 30;
            sawFive |= game->state->classCount[0][+CellClass::InFive] + game->state->classCount[1][+CellClass::InFive] > 0;

            int32_t bonus = 0;
            for (MoveWord w : moves) bonus += ownerOf(w) == OwnerX ? game->cellBonus[cellOf(w)] : -game->cellBonus[cellOf(w)];
            ASSERT_EQ(game->state->bonusSum, bonus) << "step " << step;
            ASSERT_EQ(game->nodes, movesMade);
            ASSERT_EQ(game->stoneCount, moves.size());
        }
        EXPECT_TRUE(sawFive) << "the walk should reach fives";
        if (c.size >= 15) {
            EXPECT_TRUE(sawLongList) << "the walk should reach long pattern lists";
        }
    }
}

// The null move passes the turn on an unchanged board: its record is the copied board's with
// the other side to move, no node is counted, and the take-back returns to the record it left.
TEST(Moves, NullMovePassesTheTurnAndItsTakebackRestoresTheRecord) {
    const Rows board = {"......", "..X...", "..OX..", "..XO..", "......", "......"};
    for (Colour toMove : {Colour::X, Colour::O}) {
        PositionPtr pos = copiedPosition(*boardFromRows(board, toMove));
        const PlyState* const root = pos->state;
        PlyState record;
        doNullMove(*pos, record);
        EXPECT_EQ(pos->state, &record);
        EXPECT_EQ(record.prev, root);
        EXPECT_EQ(sideColour(*pos), other(toMove));
        EXPECT_TRUE(sameBoardAndRecord(*pos, *copiedPosition(*pos)));
        EXPECT_EQ(pos->nodes, 0u) << "a pass is no node";
        undoNullMove(*pos);
        EXPECT_EQ(pos->state, root);
        EXPECT_EQ(sideColour(*pos), toMove);
    }
}

}  // namespace
