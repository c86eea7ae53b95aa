// The protocol's commands on the Game: the command loop, placing stones with the refusal
// report, lifting a stone, and playing the engine's move.
#include <cinttypes>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "board/eval.h"
#include "board/position.h"
#include "frontend/game.h"
#include "frontend/textbuffer.h"
#include "platform/clock.h"
#include "search/thread.h"
#include "search/tt.h"

namespace {

// The protocol's commands, by the letter each keeps in the command table.
enum class CommandCode : char {
    About = 'A',
    Begin = 'B',
    End = 'E',
    Eval = 'V',
    Turn = 'T',
    Takeback = 'K',
    Board = 'O',
    Play = 'P',
    Start = 'S',
    Restart = 'R',
    Info = 'I',
    Params = 'M',
    Unknown = 'U',  // the line begins with no keyword
};

struct CommandEntry {
    TextBuffer keyword;
    CommandCode code;
};

// The line begins with word when the word's first occurrence in it is at position 0.
bool beginsWith(const TextBuffer& line, const TextBuffer& word) {
    size_t pos = 0;
    return line.find(word, pos) && pos == 0;
}

// The INFO keys in table order; only three of them act.
enum InfoKey : size_t {
    TimeoutMatchKey, TimeoutTurnKey, TimeLeftKey, GameTypeKey,
    RuleKey, FolderKey, MaxMemoryKey, MatchModeKey, InfoKeyCount
};

// The stone lines of a BOARD block, up to the line that ends it: "DONE", a line without three
// numbers (reported unless it holds DONE) or three numbers whose owner is neither 1 nor 2.
void readBoardBlock(Game& game) {
    const TextBuffer done("DONE");
    for (;;) {
        const TextBuffer stoneLine = game.readLine();
        const std::vector<uint32_t> numbers = parseNumbers(stoneLine);
        if (numbers.size() == 3 && numbers[2] == 1) {
            if (!game.CmdPut(numbers[0], numbers[1], OwnerX))
                game.reply("ERROR my move [%d,%d]", int(numbers[0]), int(numbers[1]));
        } else if (numbers.size() == 3 && numbers[2] == 2) {
            if (!game.CmdPut(numbers[0], numbers[1], OwnerO))
                game.reply("ERROR opponent's move [%d,%d]", int(numbers[0]), int(numbers[1]));
        } else {
            size_t pos = 0;
            if (numbers.size() != 3 && !stoneLine.find(done, pos))
                game.reply("ERROR x,y,who or DONE expected after BOARD");
            return;
        }
    }
}

bool onBoard(const std::vector<uint32_t>& numbers, uint32_t width, uint32_t height) {
    return numbers.size() == 2 && numbers[0] < width && numbers[1] < height;
}

// The protocol's times are unsigned and the search's limits signed: from 2^31 ms on (24 days) a
// time would turn negative there, which means a budget of 1 ms, so it stops at the largest one.
int32_t signedMilliseconds(uint32_t ms) {
    return int32_t(std::min<uint32_t>(ms, uint32_t(INT32_MAX)));
}

}  // namespace

std::unique_ptr<PlyStateStack>& stateStack() {
    // One zeroed record; the first search hands the stack to the search pool for good.
    static std::unique_ptr<PlyStateStack> stack = std::make_unique<PlyStateStack>(1);
    return stack;
}

void Game::setUp(uint8_t boardSize) {
    resetPosition(board, boardSize);
    timeoutTurn = 0;
    timeLeft = 0;
    width = height = boardSize;
    params = &board.params;
}

bool Game::CmdPut(uint32_t x, uint32_t y, uint16_t owner) {
    // The protocol's numbers are printed with %d: values above 2^31 - 1 show as negative.
    if (x >= board.boardSize || y >= board.boardSize) {
        reply("DEBUG check move [%d,%d]", int(x), int(y));
        return false;
    }
    const MoveWord cell = makeCell(x, y);
    if (board.cells[cell] != CellEmpty) {
        reply("DEBUG make move [%d,%d] = %u", int(x), int(y), unsigned(board.cells[cell]));
        // All 64 bits of the key on both word sizes, where a size_t conversion would cut it.
        reply("DEBUG Board %s, hash %" PRIX64, "CmdPut ERR", board.state->key);
        reply("DEBUG Dim %u, Ply %u", unsigned(board.boardSize), unsigned(board.stoneCount));
        reply("DEBUG         %s", "a b c d e f g h i j k l m n o p q r s t");
        reply("DEBUG         %s", "0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9");
        for (unsigned row = 0; row < board.boardSize; ++row) {
            char text[2 * MaxLineCells + 1];
            int length = 0;
            for (unsigned column = 0; column < board.boardSize; ++column) {
                const uint16_t value = board.cells[makeCell(column, row)];
                text[length++] = ' ';
                text[length++] = value == CellX ? 'X' : value == CellO ? 'O' : '.';
            }
            text[length] = '\0';
            reply("DEBUG Row %2u %s", row, text);
        }
        return false;
    }
    placeStoneOf(board, withOwner(cell, owner));
    return true;
}

void Game::liftStone(uint32_t x, uint32_t y) {
    // Stones are placed in place on the root record, so there is no earlier record to go
    // back to: set the board up again and replay the other stones in column-major order,
    // the order a position copy uses, which rebuilds classes, counts and the pattern list.
    uint16_t stones[MaxCells];
    std::copy(board.cells, board.cells + MaxCells, stones);
    stones[makeCell(x, y)] = CellEmpty;
    setupBoard(board, false);
    replayStones(board, stones);
}

SearchLimits Game::moveLimits() const {
    SearchLimits limits{};
    limits.startTime = monotonicMilliseconds();
    limits.depth = int32_t(params->value[SearchDepthParam]) + 12;
    limits.turnTime = signedMilliseconds(timeoutTurn);
    limits.timeLeft = signedMilliseconds(timeLeft);
    // With a clock the search is steered by time instead of a depth limit.
    if (limits.timeLeft != 0) limits.depth = 0;
    return limits;
}

void Game::CmdThink() {
    startSearch(board, stateStack(), moveLimits());
    MainSearchThread* thread = mainThread();
    thread->waitUntilIdle();
    const MoveWord best = thread->rootPosition.bestMove;
    const uint32_t x = xOf(best);
    const uint32_t y = yOf(best);
    if (!CmdPut(x, y, OwnerX)) reply("ERROR my move [%d,%d]", int(x), int(y));
    reply("%d,%d", int(x), int(y));
}

void Game::CmdLoop() {
    using Code = CommandCode;
    const CommandEntry commandTable[] = {
        {TextBuffer("ABOUT"), Code::About}, {TextBuffer("BEGIN"), Code::Begin},
        {TextBuffer("END"), Code::End}, {TextBuffer("EVAL"), Code::Eval},
        {TextBuffer("TURN"), Code::Turn}, {TextBuffer("TAKEBACK"), Code::Takeback},
        {TextBuffer("BOARD"), Code::Board}, {TextBuffer("PLAY"), Code::Play},
        {TextBuffer("START"), Code::Start}, {TextBuffer("RESTART"), Code::Restart},
        {TextBuffer("INFO"), Code::Info}, {TextBuffer("PARAMS"), Code::Params},
    };
    const TextBuffer infoKeys[InfoKeyCount] = {
        TextBuffer("TIMEOUT_MATCH"), TextBuffer("TIMEOUT_TURN"), TextBuffer("TIME_LEFT"),
        TextBuffer("GAME_TYPE"),     TextBuffer("RULE"),         TextBuffer("FOLDER"),
        TextBuffer("MAX_MEMORY"),    TextBuffer("MATCH_MODE"),
    };

    for (;;) {
        const TextBuffer line = readLine();
        Code code = Code::Unknown;
        TextBuffer arguments;
        for (const CommandEntry& entry : commandTable)
            if (beginsWith(line, entry.keyword)) {
                code = entry.code;
                arguments = line.substr(entry.keyword.size()).trim();
                break;
            }

        switch (code) {
        case Code::About:
            reply("name=\"Kestrune\", version=\"%d.%d.%d.%d\", author=\"Dolvane\", country=\"CZ\"",
                  0, 4, 4, 1173);
            break;
        case Code::Begin:
            CmdThink();
            break;
        case Code::End:
            return;
        case Code::Eval:
            if (board.sideToMove)
                threatLadderX(board);
            else
                threatLadderO(board);
            break;
        case Code::Turn: {
            const std::vector<uint32_t> numbers = parseNumbers(arguments);
            if (onBoard(numbers, width, height)) {
                if (!CmdPut(numbers[0], numbers[1], OwnerO))
                    reply("ERROR opponent's move [%d,%d]", int(numbers[0]), int(numbers[1]));
            } else {
                reply("ERROR bad coordinates");
            }
            CmdThink();
            break;
        }
        case Code::Takeback: {
            const std::vector<uint32_t> numbers = parseNumbers(arguments);
            if (!onBoard(numbers, width, height)) {
                reply("ERROR bad coordinates");
            } else if (board.cells[makeCell(numbers[0], numbers[1])] == CellEmpty) {
                reply("ERROR takeback move [%d,%d]", int(numbers[0]), int(numbers[1]));
            } else {
                liftStone(numbers[0], numbers[1]);
                reply("OK");
            }
            break;
        }
        case Code::Board:
            readBoardBlock(*this);
            CmdThink();
            break;
        case Code::Play: {
            const std::vector<uint32_t> numbers = parseNumbers(arguments);
            if (!onBoard(numbers, width, height))
                reply("ERROR bad coordinates");
            else if (!CmdPut(numbers[0], numbers[1], OwnerX))
                reply("ERROR my move [%d,%d]", int(numbers[0]), int(numbers[1]));
            break;
        }
        case Code::Start: {
            const std::vector<uint32_t> numbers = parseNumbers(arguments);
            // Stones may only stand on boards of at most MaxStoneBoardSize cells a side.
            if (numbers.size() == 1 && numbers[0] >= 5 && numbers[0] <= MaxStoneBoardSize) {
                const bool sizeChanged = numbers[0] != board.boardSize;
                width = height = board.boardSize = uint8_t(numbers[0]);
                setupBoard(board, sizeChanged);
                reply("OK");
            } else {
                reply("ERROR size of the board");
            }
            break;
        }
        case Code::Restart:
            setupBoard(board, false);
            CmdThink();
            break;
        case Code::Info:
            for (size_t key = 0; key < InfoKeyCount; ++key) {
                if (!beginsWith(arguments, infoKeys[key])) continue;
                const std::vector<uint32_t> numbers =
                    parseNumbers(arguments.substr(infoKeys[key].size()).trim());
                if (numbers.empty()) break;
                if (key == TimeoutTurnKey) timeoutTurn = numbers[0];
                if (key == TimeLeftKey) timeLeft = numbers[0];
                if (key == MaxMemoryKey) resizeTable(uint64_t(numbers[0]));
                break;
            }
            break;
        case Code::Params:
            break;
        case Code::Unknown:
            reply("UNKNOWN %s", line.text());
            break;
        }
    }
}
