// The Game's line reader and reply writer, and the parser of the protocol's numbers.
#include "frontend/game.h"

#include <cstdarg>
#include <cstdlib>

TextBuffer Game::readLine() {
    TextBuffer line;
    for (;;) {
        const int c = std::getc(input);
        // Whatever an unfinished line holds is dropped; exit runs the process's exit handlers.
        if (c == EOF) std::exit(0);
        if (c == '\r') continue;
        // A NUL byte adds nothing, though a full buffer still grows for it.
        line.append(static_cast<char>(c));
        if (c == '\n') break;
    }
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
    const TextBuffer separator(",");
    std::vector<uint32_t> numbers;
    const size_t end = work.size();
    size_t position = 0;
    // Every comma closes a piece, an empty one too; a comma at the very end opens none.
    while (position < end) {
        const TextBuffer tail = work.substr(position);
        size_t offset = 0;
        TextBuffer piece;
        if (tail.find(separator, offset)) {
            piece = tail.substr(0, offset);
            position += offset + 1;
        } else {
            piece = tail.substr(0);
            position = end;
        }
        uint32_t value = 0;
        if (!readNumber(piece.text(), value)) break;
        numbers.push_back(value);
    }
    return numbers;
}
