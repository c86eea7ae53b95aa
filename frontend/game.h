// The protocol's Game object: the game's board and clock settings, the command loop with its
// stone placement and move, the line reader, the reply writer and the number parser.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "board/params.h"
#include "board/position.h"
#include "frontend/textbuffer.h"
#include "search/thread.h"

constexpr int ReplyBufferSize = 1024;
// The board size the engine plays on until START sets another.
constexpr uint8_t DefaultBoardSize = 20;

// readLine and reply use only the two streams; everything else serves the command loop.
class Game {
public:
    // The game's board, the master copy that every search copies; X is always to move on it.
    Position board;
    uint32_t timeoutTurn = 0;  // ms, the last INFO TIMEOUT_TURN; the per-move limit
    uint32_t timeLeft = 0;     // ms, the last INFO TIME_LEFT; 0 asks for a depth-limited search
    uint8_t width = DefaultBoardSize;  // width and height always equal board.boardSize
    uint8_t height = DefaultBoardSize;
    ParamSet* params = nullptr;  // board's parameters ("Search depth")

    // Readies the game for the command loop: an empty board of the given size with X to move
    // and the built-in parameters decoded, and no clock settings yet.
    void setUp(uint8_t boardSize);

    // Runs the protocol until END.
    void CmdLoop();
    // Puts a stone of the owner (OwnerX or OwnerO) on (x, y), or refuses it with a report.
    bool CmdPut(uint32_t x, uint32_t y, uint16_t owner);
    // Searches the board, puts the engine's stone and replies the move.
    void CmdThink();

    // The limits of the engine's next search, from the clock settings and "Search depth".
    SearchLimits moveLimits() const;
    // Lifts the stone on (x, y), leaving the board exactly as its other stones build it.
    void liftStone(uint32_t x, uint32_t y);

    // One request line, upper-cased and trimmed. End of input ends the process with status 0.
    TextBuffer readLine();

    // Writes one formatted line (cut at ReplyBufferSize - 1 characters) and flushes it.
    // Returns the length the formatting reported, before any cut.
    int32_t reply(const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));

    // Standard input and output; tests point them elsewhere.
    FILE* input = stdin;
    FILE* output = stdout;
};

// The game's stack of ply records, one zeroed record until the first search takes it over.
std::unique_ptr<PlyStateStack>& stateStack();

// The numbers of a comma-separated text, stopping at the first piece that holds no number.
std::vector<uint32_t> parseNumbers(const TextBuffer& text);
