// The Game's line reader and reply writer, and the parser of the protocol's numbers.
#include "frontend/game.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

TextBuffer Game::readLine() {
    // The bytes are gathered first and become a TextBuffer once: appending to a TextBuffer
    // counts its text anew each time, which makes a long line cost the square of its length.
    std::string bytes;
    for (;;) {
        const int c = std::getc(input);
        // Whatever an unfinished line holds is dropped; exit runs the process's exit handlers.
        if (c == EOF) std::exit(0);
        // A NUL byte would end the text, so it adds nothing, like a carriage return.
        if (c == '\r' || c == '\0') continue;
        bytes.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    TextBuffer line(bytes.c_str());
    line.toUpper();
    return line.trim();
}

int32_t Game::reply(const char* format, ...) {
    char buffer[ReplyBufferSize] = {};
    va_list args;
    va_start(args, format);
    const int count = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // The text goes out as an argument, so a '%' in it is written as it stands.
    std::fprintf(output, "%s\n", buffer);
    std::fflush(output);
    return count;
}

namespace {

// Reads a piece as an unsigned decimal conversion to 32 bits reads it: blanks, one sign, the
// digit run. Values above 2^32 - 1 saturate (with a minus sign too); a minus sign otherwise
// negates modulo 2^32. The arithmetic is 64-bit so that every word size agrees.
bool readNumber(const char* text, uint32_t& value) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (isBlank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    constexpr uint64_t Largest = UINT32_MAX;
    uint64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        if (v > Largest) v = Largest + 1;  // stays above the range, never overflows
    }
    if (v > Largest) {
        value = UINT32_MAX;
    } else {
        value = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(v)) : static_cast<uint32_t>(v);
    }
    return true;
}

}  // namespace

std::vector<uint32_t> parseNumbers(const TextBuffer& text) {
    const TextBuffer work(text);
    const char* const begin = work.text();
    const size_t end = work.size();
    std::vector<uint32_t> numbers;
    size_t position = 0;
    // Every comma closes a piece, an empty one too; a comma at the very end opens none. A piece
    // is read where it stands, since the digit run stops at its comma anyway: copying the tail
    // or the piece per piece would make a line of many commas cost the square of its length.
    while (position < end) {
        const char* const piece = begin + position;
        uint32_t value = 0;
        if (!readNumber(piece, value)) break;
        numbers.push_back(value);
        const char* const comma = std::strchr(piece, ',');
        if (comma == nullptr) break;
        position = size_t(comma - begin) + 1;
    }
    return numbers;
}
