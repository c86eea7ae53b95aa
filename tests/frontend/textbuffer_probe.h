// The tests' view of a TextBuffer's storage fields, which the class keeps private: this is the
// one friend it names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/textbuffer.h"

struct TextBufferProbe {
    using InlineStore = char[TextBuffer::InlineCapacity + 1];

    static size_t capacity(const TextBuffer& b) { return b.capacity; }
    static size_t length(const TextBuffer& b) { return b.length; }
    static const char* data(const TextBuffer& b) { return b.data; }
    static const char* heapBlock(const TextBuffer& b) { return b.heapBlock; }
    static const InlineStore& inlineStore(const TextBuffer& b) { return b.inlineStore; }
    static uint8_t ownsHeap(const TextBuffer& b) { return b.ownsHeap; }
    static char& spare(TextBuffer& b) { return b.spare; }
};
