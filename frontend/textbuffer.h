// The front-end's text class: a NUL-terminated byte string with a 29-character inline store,
// so keywords, numbers and most protocol lines need no heap block.
#pragma once

#include <cstddef>
#include <cstdint>

// The text is the run of characters before the first NUL; every operation counts it anew
// from there (after storing a NUL at position `capacity`), never from `length`.
class TextBuffer {
public:
    static constexpr size_t InlineCapacity = 29;

    TextBuffer();
    TextBuffer(const char* text);  // implicit: keywords are written as literals
    explicit TextBuffer(char c);
    TextBuffer(const TextBuffer& other);
    TextBuffer(TextBuffer&& other) noexcept;
    ~TextBuffer();

    // Only moving assignment exists; a copy is made with the copy constructor.
    TextBuffer& operator=(const TextBuffer&) = delete;
    TextBuffer& operator=(TextBuffer&& other) noexcept;

    void release();
    void reserve(size_t n);
    void clear();
    void growTo(size_t n);

    const char* text() const { return data; }
    size_t size() const;
    char& operator[](int32_t index);

    void append(const TextBuffer& other);
    void append(char c);
    TextBuffer substr(size_t pos, size_t count) const;
    TextBuffer substr(size_t pos) const;
    TextBuffer toUpper();
    TextBuffer trim() const;
    bool find(const TextBuffer& needle, size_t& pos) const;

private:
    // The tests check the storage rules on these fields through this one friend.
    friend struct TextBufferProbe;

    char* data;
    char* heapBlock = nullptr;
    size_t capacity = 0;  // characters the storage holds, its terminating NUL not counted
    size_t length = 0;
    char inlineStore[InlineCapacity + 1] = {};
    char spare = 0;  // handed out by operator[] for indexes outside the text
    uint8_t ownsHeap = 0;

    // Copies n characters from text to the start of the storage and records the length.
    void copyIn(const char* text, size_t n);
};

bool operator==(const TextBuffer& a, const TextBuffer& b);

// The default locale's white space (space, tab, line feed, vertical tab, form feed, carriage
// return), taken on the unsigned byte so that 0x80-0xFF never count.
constexpr bool isBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
