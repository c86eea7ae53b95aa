// The protocol's Game object and its contact with the outside: the line reader, the reply
// writer and the parser of comma-separated numbers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "frontend/textbuffer.h"

constexpr int ReplyBufferSize = 1024;

// The class grows here with the game's board, the clock settings, CmdLoop, CmdPut and CmdThink;
// readLine and reply use none of those, only the two streams below.
class Game {
public:
    // One request line, upper-cased and trimmed. End of input ends the process with status 0.
    TextBuffer readLine();

    // Writes one formatted line (cut at ReplyBufferSize - 1 characters) and flushes it.
    // Returns the length the formatting reported, before any cut.
    int32_t reply(const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));

    // Standard input and output; tests point them elsewhere.
    FILE* input = stdin;
    FILE* output = stdout;
};

// The numbers of a comma-separated text, stopping at the first piece that holds no number.
std::vector<uint32_t> parseNumbers(const TextBuffer& text);
