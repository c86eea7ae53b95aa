// The Game's commands on its board: the refusal report of a stone, lifting a stone, EVAL,
// the clock settings and board size kept by the command loop, and the limits of a move.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/params.h"
#include "board/position.h"
#include "frontend/game.h"
#include "platform/clock.h"
#include "search/tt.h"
#include "tests/fixture.h"

namespace {

using Lines = std::vector<std::string>;

// A game on an empty board of the given size, as main sets it up, replying into a file.
std::unique_ptr<Game> newGame(int size, const std::string& input = "") {
    auto game = std::make_unique<Game>();
    game->setUp(uint8_t(size));
    // Replies go to an anonymous temporary file so repliesOf can read them back. The input file is
    // rewound so the command loop reads the commands from their first byte.
    game->output = std::tmpfile();
    game->input = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), game->input);
    std::rewind(game->input);
    return game;
}

// Splits the reply file at each '\n'; trailing text without a final line feed is dropped rather
// than returned.
Lines repliesOf(Game& game) {
    std::rewind(game.output);
    Lines lines;
    std::string line;
    for (int c = std::getc(game.output); c != EOF; c = std::getc(game.output)) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += char(c);
        }
    }
    // Both streams are closed and set to null here, so each game can be read back only once and
    // must not be used for output afterwards.
    std::fclose(game.output);
    std::fclose(game.input);
    game.output = game.input = nullptr;
    return lines;
}

// Stones placed column by column (x outer, y inner), as a position copy replays them.
void placeColumnMajor(Position& pos, const Rows& rows) {
    // Both loops run to rows.size(), so the picture must be square. On a 2x2 board the cells are
    // visited in the order (0,0), (0,1), (1,0), (1,1).
    for (size_t x = 0; x < rows.size(); ++x)
        for (size_t y = 0; y < rows.size(); ++y) {
            const MoveWord cell = makeCell(uint32_t(x), uint32_t(y));
            if (rows[y][x] == 'X') placeStoneX(pos, cell);
            if (rows[y][x] == 'O') placeStoneO(pos, cell);
        }
}

void expectSameLines(const Line* a, const Line* b, int count, const char* family) {
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(a[i].code, b[i].code) << family << " line " << i;
        EXPECT_EQ(a[i].length, b[i].length) << family << " line " << i;
    }
}

// Everything the search reads from a board: stones, lines, slots and the current record.
void expectSameBoard(const Position& got, const Position& want) {
    // This is an assertion rather than an expectation: when the stones differ, the derived tables
    // would differ too, and the test stops before reporting each one.
    ASSERT_EQ(boardRows(got), boardRows(want)) << showBoard(got);
    EXPECT_EQ(got.stoneCount, want.stoneCount);
    EXPECT_EQ(got.sideToMove, want.sideToMove);
    EXPECT_EQ(0, std::memcmp(got.emptyRows, want.emptyRows, sizeof got.emptyRows));
    EXPECT_EQ(0, std::memcmp(got.cellSlots, want.cellSlots, sizeof got.cellSlots));
    expectSameLines(got.horizontalLines, want.horizontalLines, MaxLineCells, "horizontal");
    expectSameLines(got.verticalLines, want.verticalLines, MaxLineCells, "vertical");
    expectSameLines(got.antiDiagonalLines, want.antiDiagonalLines, DiagonalLines, "anti-diagonal");
    expectSameLines(got.diagonalLines, want.diagonalLines, DiagonalLines, "diagonal");
    const PlyState& a = *got.state;
    const PlyState& b = *want.state;
    // The current record must be the root record, so a command that pushed a ply record and did
    // not pop it fails even if the values match.
    EXPECT_EQ(got.state, &got.rootState);
    EXPECT_EQ(0, std::memcmp(a.nearMask, b.nearMask, sizeof a.nearMask));
    EXPECT_EQ(0, std::memcmp(a.classCount, b.classCount, sizeof a.classCount));
    EXPECT_EQ(0, std::memcmp(a.cellClass, b.cellClass, sizeof a.cellClass));
    EXPECT_EQ(a.key, b.key);
    // The counts are asserted first so the loop below stays inside both lists. Entries past
    // patternCount are not compared.
    ASSERT_EQ(a.patternCount, b.patternCount);
    for (uint64_t i = 0; i < a.patternCount; ++i)
        EXPECT_EQ(a.patternCells[i], b.patternCells[i]) << "pattern entry " << i;
}

}  // namespace

// Each case sets a record key, tries a stone and then expects a false return, the exact replies
// and a board identical to a twin built the same way. An occupied cell (1,0) holding X or (0,2)
// holding O is refused for either owner. The reply shows the key in upper-case hex without leading
// zeros, then the picture. A cell outside the 5x5 board gives only a one-line "check move" report.
TEST(Game, RefusedStoneIsReportedWithTheBoardAndLeavesItUnchanged) {
    struct Case {
        uint32_t x, y;
        uint16_t owner;
        uint64_t key;  // the key the board's record is given before the attempt
        Lines replies;
    };
    const Rows board = {".X...",
                        ".....",
                        "O....",
                        ".....",
                        "....."};
    // The column header always lists twenty letters and digits, even on this 5-wide board; only
    // the row lines follow the board's size.
    const Lines picture = {"DEBUG         a b c d e f g h i j k l m n o p q r s t",
                           "DEBUG         0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9",
                           "DEBUG Row  0  . X . . .",
                           "DEBUG Row  1  . . . . .",
                           "DEBUG Row  2  O . . . .",
                           "DEBUG Row  3  . . . . .",
                           "DEBUG Row  4  . . . . ."};
    auto withPicture = [&](Lines head) {
        head.insert(head.end(), picture.begin(), picture.end());
        return head;
    };
    // 0x00F0000000000ABC is written as F0000000000ABC and key 0 as 0. x = 4294967295 is echoed as
    // -1. x = 5 and y = 5 are one past the last index 4, and x = 260 is far outside; none of these
    // prints the picture.
    const Case cases[] = {
        {1, 0, OwnerO, 0,
         withPicture({"DEBUG make move [1,0] = 1024", "DEBUG Board CmdPut ERR, hash 0",
                      "DEBUG Dim 5, Ply 2"})},
        {0, 2, OwnerX, 0x00F0000000000ABCull,
         withPicture({"DEBUG make move [0,2] = 2048", "DEBUG Board CmdPut ERR, hash F0000000000ABC",
                      "DEBUG Dim 5, Ply 2"})},
        {0, 2, OwnerO, 0xFEDCBA9876543210ull,
         withPicture({"DEBUG make move [0,2] = 2048", "DEBUG Board CmdPut ERR, hash FEDCBA9876543210",
                      "DEBUG Dim 5, Ply 2"})},
        {5, 0, OwnerX, 0, {"DEBUG check move [5,0]"}},
        {0, 5, OwnerO, 0, {"DEBUG check move [0,5]"}},
        {260, 2, OwnerX, 0, {"DEBUG check move [260,2]"}},
        {4294967295u, 1, OwnerX, 0, {"DEBUG check move [-1,1]"}},
    };
    for (const Case& c : cases) {
        auto game = newGame(5);
        placeRows(game->board, board);
        // The twin gets the same key, so the key check in expectSameBoard holds only if the
        // refused attempt left the key alone, and the reply's hash text shows this value.
        game->board.state->key = c.key;
        PositionPtr before = newPosition(5);
        placeRows(*before, board);
        before->state->key = c.key;

        EXPECT_FALSE(game->CmdPut(c.x, c.y, c.owner));
        EXPECT_EQ(repliesOf(*game), c.replies) << "stone at " << c.x << "," << c.y;
        expectSameBoard(game->board, *before);
    }
}

// A stone accepted on an empty 15x15 board writes no reply. The result must equal a fresh board
// built by placeRows from the same picture, including stone count, side to move and every derived
// table. This holds for either owner and for both the first corner (0,0) and the last corner
// (14,14).
TEST(Game, PlacedStoneCountsAndLeavesXToMove) {
    struct Case {
        uint32_t x, y;
        uint16_t owner;
        char stone;
    };
    const Case cases[] = {{3, 3, OwnerX, 'X'}, {0, 0, OwnerO, 'O'}, {14, 14, OwnerO, 'O'}};
    for (const Case& c : cases) {
        auto game = newGame(15);
        EXPECT_TRUE(game->CmdPut(c.x, c.y, c.owner));
        EXPECT_EQ(repliesOf(*game), Lines{});
        Rows rows(15, std::string(15, '.'));
        // Rows are indexed row first, so rows[c.y][c.x] is column x of row y.
        rows[c.y][c.x] = c.stone;
        PositionPtr want = newPosition(15);
        placeRows(*want, rows);
        expectSameBoard(game->board, *want);
    }
}

// Each case lifts one stone through the command loop and expects the board rebuilt from the
// remaining stones in column order. Lifting the middle X of XXX at (4,1), the O at (3,3) and the
// only stone on a 5x5 board each answer OK. The empty centre (2,2) answers with an error and
// leaves the board untouched.
TEST(Game, TakebackRestoresClassesOfRemainingStones) {
    struct Case {
        Rows board;     // placed row by row, so its pattern list is in another order
        uint32_t x, y;  // the cell lifted
        Lines replies;
        Rows remaining;
    };
    const Rows midGame = {"..........",
                          "...XXX.O..",
                          "....O.....",
                          "...O.X....",
                          "..O...X...",
                          "..........",
                          "..........",
                          "..........",
                          "..........",
                          ".........."};
    const Case cases[] = {
        {midGame,
         4, 1, {"OK"},
         {"..........",
          "...X.X.O..",
          "....O.....",
          "...O.X....",
          "..O...X...",
          "..........",
          "..........",
          "..........",
          "..........",
          ".........."}},
        {midGame,
         3, 3, {"OK"},
         {"..........",
          "...XXX.O..",
          "....O.....",
          ".....X....",
          "..O...X...",
          "..........",
          "..........",
          "..........",
          "..........",
          ".........."}},
        {{".....",
          ".....",
          "..X..",
          ".....",
          "....."},
         2, 2, {"OK"},
         {".....",
          ".....",
          ".....",
          ".....",
          "....."}},
        {{"X...O",
          ".....",
          ".....",
          ".....",
          "O...X"},
         2, 2, {"ERROR takeback move [2,2]"},
         {"X...O",
          ".....",
          ".....",
          ".....",
          "O...X"}},
    };
    for (const Case& c : cases) {
        // Pictures are square, so the row count is also the board size passed to newGame.
        const int size = int(c.board.size());
        char command[64];
        // Sixty-four bytes hold the command with two ten-digit numbers; END stops the loop after
        // the single TAKEBACK.
        std::snprintf(command, sizeof command, "TAKEBACK %u,%u\nEND\n", c.x, c.y);
        auto game = newGame(size, command);
        placeRows(game->board, c.board);
        game->CmdLoop();
        EXPECT_EQ(repliesOf(*game), c.replies) << command;

        PositionPtr fresh = newPosition(size);
        // The reference is built column by column, while the game's board was built row by row.
        // The two pattern lists therefore start in different orders, and a takeback that leaves
        // stale or misordered entries shows up in the pattern comparison.
        placeColumnMajor(*fresh, c.remaining);
        expectSameBoard(game->board, *fresh);
        // These two sums are not part of expectSameBoard. They are checked here because lifting a
        // stone must bring them back to what placing only the remaining stones gives.
        EXPECT_EQ(game->board.state->bonusSum, fresh->state->bonusSum);
        EXPECT_EQ(game->board.state->shapeSum, fresh->state->shapeSum);
    }
}

TEST(Game, EvalLeavesTheBoardAsItWas) {
    const Rows board = {"...............",
                        "...............",
                        "...............",
                        "...............",
                        "....XXX.O......",
                        ".....O.X.......",
                        "....O.X.X......",
                        "...O..OX.......",
                        "...............",
                        "...............",
                        "...............",
                        "...............",
                        "...............",
                        "...............",
                        "..............."};
    // Side 1 is tried first, then side 0. The reference gets the same side, so only the EVAL
    // command could make the two boards differ, and it must also reply nothing.
    for (uint8_t side : {uint8_t(1), uint8_t(0)}) {
        auto game = newGame(15, "EVAL\nEND\n");
        placeRows(game->board, board);
        game->board.sideToMove = side;
        PositionPtr before = newPosition(15);
        placeRows(*before, board);
        before->sideToMove = side;
        game->CmdLoop();
        EXPECT_EQ(repliesOf(*game), Lines{});
        expectSameBoard(game->board, *before);
    }
}

TEST(Game, CommandLoopKeepsClockSettingsAndBoardSize) {
    struct Case {
        std::string input;
        uint32_t timeoutTurn, timeLeft;
        int size;
        Lines replies;
    };
    const Case cases[] = {
        {"INFO TIMEOUT_TURN 5000\n", 5000, 0, 20, {}},
        {"info time_left 60000\n", 0, 60000, 20, {}},
        {"INFO TIME_LEFT 7,8\nINFO TIMEOUT_TURN 1\n", 1, 7, 20, {}},
        {"INFO TIMEOUT_TURN 5000\nINFO TIMEOUT_TURN\n", 5000, 0, 20, {}},
        {"INFO TIMEOUT_TURNS 5\nINFO TIME_LEFTX 9\n", 0, 0, 20, {}},
        {"INFO TIMEOUT_MATCH 3\nINFO MATCH_MODE 4\nINFO X 5\nINFO\n", 0, 0, 20, {}},
        {"INFO TIME_LEFT -1\n", 0, 4294967295u, 20, {}},
        {"START 15\n", 0, 0, 15, {"OK"}},
        {"START 5\nSTART 21\nSTART 15,15\nSTART 4\n", 0, 0, 5,
         {"OK", "ERROR size of the board", "ERROR size of the board", "ERROR size of the board"}},
        {"PARAMS 1\nEVAL\n", 0, 0, 20, {}},
    };
    for (const Case& c : cases) {
        // The game starts at size 20, and ABOUT follows END. Any reply from ABOUT would mean the
        // loop read past END, so the expected replies also prove where the loop stops.
        auto game = newGame(20, c.input + "END\nABOUT\n");
        game->CmdLoop();
        // The cases show how INFO lines are taken: lower-case keys work, and "7,8" keeps its first
        // number. A bare "INFO TIMEOUT_TURN" keeps the earlier 5000. Longer keys, other keys and a
        // bare INFO set nothing. "-1" becomes 4294967295.
        EXPECT_EQ(game->timeoutTurn, c.timeoutTurn) << c.input;
        EXPECT_EQ(game->timeLeft, c.timeLeft) << c.input;
        // "START 5" is accepted and sets the size to 5. The sizes 21 and 4 and the text "15,15"
        // are each refused with an error, and the size stays 5.
        EXPECT_EQ(game->board.boardSize, c.size) << c.input;
        // Width and height must follow the board's size after every START, whether accepted or
        // refused.
        EXPECT_EQ(game->width, c.size) << c.input;
        EXPECT_EQ(game->height, c.size) << c.input;
        EXPECT_EQ(repliesOf(*game), c.replies) << c.input;  // nothing after END is read
    }
}

TEST(Game, MaxMemoryResizesTheTableBeforeTheNextLine) {
    struct Case {
        std::string input;
        uint64_t requested;  // the byte count the table is sized for; 0: left as it was
    };
    const Case cases[] = {
        {"INFO MAX_MEMORY 1048576\n", 1048576},
        {"info max_memory 4194304,8\n", 4194304},
        {"INFO MAX_MEMORY  2097152 \n", 2097152},
        {"INFO MAX_MEMORY\n", 0},
        {"INFO MAX_MEMORYX 1048576\n", 0},  // the key matches, but its value holds no number
        {"INFO MAX_MEMORY -\n", 0},
    };
    const uint64_t startBytes = 65536;
    for (const Case& c : cases) {
        // Each case starts from the same 65536-byte table, so an earlier case's resize cannot leak
        // into the next one's expectation.
        resizeTable(startBytes);
        // A request of 0 marks a case where the table must stay as it was, so its expected count
        // is clusterCountFor(65536).
        const uint32_t expected = clusterCountFor(c.requested ? c.requested : startBytes);
        // If 65536 and 1048576 bytes gave the same cluster count, a resize would be invisible and
        // the first case would pass without testing anything.
        ASSERT_NE(clusterCountFor(startBytes), clusterCountFor(1048576));
        // In the cases, a second number after a comma and blanks around the value are ignored. A
        // missing value, a lone "-" and a value behind a longer key leave the table unchanged.
        auto game = newGame(20, c.input + "END\n");
        game->CmdLoop();
        EXPECT_EQ(transpositionTable.clusterCount, expected) << c.input;
        EXPECT_EQ(repliesOf(*game), Lines{}) << c.input;
    }
}

// In the cases, depth is the Search depth parameter plus 12: 15 gives 27 and 3 gives 15. A
// per-turn timeout alone keeps that depth. A nonzero time left, even 1, sets depth to 0. turnTime
// and timeLeft copy the game's clock fields as they are.
TEST(Game, MoveLimitsAreADepthWithoutClockAndTimeManagedWithIt) {
    struct Case {
        uint32_t timeoutTurn, timeLeft;
        uint16_t searchDepth;  // the "Search depth" parameter
        int32_t depth, turnTime, timeLeftLimit;
    };
    const Case cases[] = {
        {0, 0, 15, 27, 0, 0},
        {500, 0, 15, 27, 500, 0},
        {500, 60000, 15, 0, 500, 60000},
        {0, 1, 15, 0, 0, 1},
        {200, 0, 3, 15, 200, 0},
    };
    for (const Case& c : cases) {
        auto game = newGame(20);
        // The depth expectations of 27 in the first two rows rest on the parameters starting at
        // 15.
        ASSERT_EQ(game->params->value[SearchDepthParam], 15) << "the built-in parameters";
        game->params->value[SearchDepthParam] = c.searchDepth;
        game->timeoutTurn = c.timeoutTurn;
        game->timeLeft = c.timeLeft;
        const int64_t before = monotonicMilliseconds();
        const SearchLimits limits = game->moveLimits();
        const int64_t after = monotonicMilliseconds();
        EXPECT_EQ(limits.depth, c.depth);
        EXPECT_EQ(limits.turnTime, c.turnTime);
        EXPECT_EQ(limits.timeLeft, c.timeLeftLimit);
        // The start time is read inside moveLimits, so it must lie between the clock readings
        // taken just before and just after the call.
        EXPECT_GE(limits.startTime, before);
        EXPECT_LE(limits.startTime, after);
        // Called only to close the two temporary files; there are no replies to check.
        repliesOf(*game);
    }
}
