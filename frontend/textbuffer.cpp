// The front-end's text class: storage rules, growth and the text operations.
#include "frontend/textbuffer.h"

#include <algorithm>
#include <cstring>

TextBuffer::TextBuffer() : data(inlineStore) {}

TextBuffer::TextBuffer(const char* text) : data(inlineStore) {
    if (text == nullptr) return;
    const size_t n = std::strlen(text);
    reserve(n);
    copyIn(text, n);
}

TextBuffer::TextBuffer(char c) : data(inlineStore) {
    capacity = 1;
    inlineStore[0] = c;
    length = c != '\0' ? 1 : 0;
}

TextBuffer::TextBuffer(const TextBuffer& other) : data(inlineStore) {
    reserve(other.capacity);
    copyIn(other.data, other.size());
}

// A move copies the text into storage sized to it, so a large, mostly empty block is not
// carried along; the source is left empty.
TextBuffer::TextBuffer(TextBuffer&& other) noexcept : data(inlineStore) {
    const size_t n = other.size();
    reserve(n);
    copyIn(other.data, n);
    other.release();
}

TextBuffer::~TextBuffer() { release(); }

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
    if (other.capacity > capacity) {
        reserve(other.capacity);
    } else {
        clear();
    }
    copyIn(other.data, other.size());
    other.release();
    return *this;
}

// Also points data back at the inline store, so a buffer released on its own never keeps a
// pointer to the freed block.
void TextBuffer::release() {
    delete[] heapBlock;
    heapBlock = nullptr;
    ownsHeap = 0;
    capacity = 0;
    length = 0;
    std::memset(inlineStore, 0, sizeof inlineStore);
    data = inlineStore;
}

void TextBuffer::reserve(size_t n) {
    release();
    if (n > InlineCapacity) {
        heapBlock = new char[n + 1]();
        data = heapBlock;
        ownsHeap = 1;
    }
    capacity = n;
}

void TextBuffer::clear() {
    std::memset(data, 0, capacity);
    length = 0;
}

// Never shrinks: a smaller storage could not take the text back.
void TextBuffer::growTo(size_t n) {
    if (n <= capacity) return;
    if (!ownsHeap && n <= InlineCapacity) {
        capacity = n;  // the inline store behind the text is still zero
        return;
    }
    const TextBuffer aside(*this);
    reserve(n);
    copyIn(aside.data, aside.size());
}

// Writes through the pointer only to the NUL that the invariants already keep there.
size_t TextBuffer::size() const {
    data[capacity] = '\0';
    return std::strlen(data);
}

char& TextBuffer::operator[](int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= size()) return spare;
    return data[index];
}

void TextBuffer::append(const TextBuffer& other) {
    const size_t a = size();
    const size_t b = other.size();
    if (a + b > capacity) growTo(a + b);
    const size_t count = std::min(capacity - a, b);
    // other may be this buffer: read its data only after growTo has moved it.
    std::memmove(data + a, other.data, count);
    length += count;
}

void TextBuffer::append(char c) {
    if (size() == capacity) growTo(std::max<size_t>(1, 2 * capacity));
    append(TextBuffer(c));
}

// A range that runs past the end gives an empty buffer rather than a shortened one.
TextBuffer TextBuffer::substr(size_t pos, size_t count) const {
    const size_t n = size();
    TextBuffer result;
    if (count == 0 || pos >= n || count > n - pos) return result;
    result.reserve(count);
    result.copyIn(data + pos, count);
    return result;
}

TextBuffer TextBuffer::substr(size_t pos) const {
    const size_t n = size();
    TextBuffer result;
    if (pos >= n) return result;
    result.reserve(n - pos);
    result.copyIn(data + pos, n - pos);
    return result;
}

// Plain ASCII letters only, as the default locale does; high bytes stay.
TextBuffer TextBuffer::toUpper() {
    const size_t n = size();
    for (size_t i = 0; i < n; ++i) {
        if (data[i] >= 'a' && data[i] <= 'z') data[i] = static_cast<char>(data[i] - 'a' + 'A');
    }
    return *this;
}

TextBuffer TextBuffer::trim() const {
    const size_t n = size();
    if (n == 0) return *this;  // the copy keeps this buffer's capacity
    size_t end = n;
    while (end > 0 && isBlank(data[end - 1])) --end;
    if (end == 0) return TextBuffer();
    size_t begin = 0;
    while (isBlank(data[begin])) ++begin;
    TextBuffer result;
    result.reserve(end - begin);
    result.copyIn(data + begin, end - begin);
    return result;
}

// Compares against the text itself, not through operator[]: a value written into spare must
// not let a match run past the end of the text.
bool TextBuffer::find(const TextBuffer& needle, size_t& pos) const {
    pos = 0;
    if (&needle == this) return true;
    if (*this == needle) return true;
    const size_t m = needle.size();
    if (m == 0) return true;
    const size_t n = size();
    if (n < m) return false;
    for (size_t i = 0; i + m <= n; ++i) {
        size_t j = 0;
        while (j < m && data[i + j] == needle.data[j]) ++j;
        if (j == m) {
            pos = i;
            return true;
        }
    }
    return false;
}

void TextBuffer::copyIn(const char* text, size_t n) {
    std::memcpy(data, text, n);
    length = n;
}

bool operator==(const TextBuffer& a, const TextBuffer& b) {
    const size_t n = a.size();
    return n == b.size() && std::memcmp(a.text(), b.text(), n) == 0;
}
