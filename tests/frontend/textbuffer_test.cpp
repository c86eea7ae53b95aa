// The text class: where its storage lives, how it grows, and the text operations' edge rules.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frontend/textbuffer.h"
#include "tests/frontend/textbuffer_probe.h"

namespace {

using Probe = TextBufferProbe;

bool holdsInline(const TextBuffer& b) {
    // Inline means the data pointer is the inline store, no heap block is held and the ownership
    // flag is 0; holdsHeap below checks the opposite of all three.
    return Probe::data(b) == Probe::inlineStore(b) && Probe::heapBlock(b) == nullptr && Probe::ownsHeap(b) == 0;
}

bool holdsHeap(const TextBuffer& b) {
    return Probe::data(b) == Probe::heapBlock(b) && Probe::heapBlock(b) != nullptr && Probe::ownsHeap(b) == 1;
}

// Every byte from the end of the text up to and including position capacity is zero.
bool zeroBehindText(const TextBuffer& b) {
    // The loop runs up to and including capacity, so the storage holds capacity + 1 bytes, and
    // that last byte must also stay zero.
    for (size_t i = b.size(); i <= Probe::capacity(b); ++i) {
        if (Probe::data(b)[i] != '\0') return false;
    }
    return true;
}

// A buffer whose capacity is larger than its text, the way protocol lines end up after clear.
TextBuffer withCapacity(size_t capacity, const char* text) {
    TextBuffer b;
    // Reserving first matters, because reserve discards any text, as the reserve test shows; the
    // append then fills the reserved storage.
    b.reserve(capacity);
    b.append(TextBuffer(text));
    return b;
}

TEST(TextBuffer, ConstructionChoosesInlineUpToTwentyNineCharacters) {
    struct Case {
        const char* name;
        const char* text;
        size_t capacity;
        bool heap;
        std::string expected;
    };
    const std::string c29(29, 'q');
    const std::string c30(30, 'q');
    // Construction sizes the capacity to the text's length. A null pointer is taken as empty text.
    // Twenty-nine characters still fit inline, and thirty take a heap block.
    const std::vector<Case> cases = {
        {"null pointer", nullptr, 0, false, ""},
        {"empty text", "", 0, false, ""},
        {"short", "TURN", 4, false, "TURN"},
        {"29 characters", c29.c_str(), 29, false, c29},
        {"30 characters", c30.c_str(), 30, true, c30},
    };
    for (const Case& c : cases) {
        const TextBuffer b(c.text);
        EXPECT_EQ(Probe::capacity(b), c.capacity) << c.name;
        EXPECT_EQ(Probe::length(b), c.expected.size()) << c.name;
        EXPECT_EQ(std::string(b.text()), c.expected) << c.name;
        EXPECT_TRUE(c.heap ? holdsHeap(b) : holdsInline(b)) << c.name;
        EXPECT_TRUE(zeroBehindText(b)) << c.name;
    }
}

TEST(TextBuffer, SingleCharacterBufferHasCapacityOneEvenForNul) {
    const TextBuffer a('A');
    EXPECT_EQ(Probe::capacity(a), 1u);
    EXPECT_STREQ(a.text(), "A");
    EXPECT_TRUE(holdsInline(a));
    // Even a NUL character gives capacity 1, but the text is empty because the NUL ends it.
    const TextBuffer nul('\0');
    EXPECT_EQ(Probe::capacity(nul), 1u);
    EXPECT_EQ(nul.size(), 0u);
}

TEST(TextBuffer, CopyKeepsCapacityAndMoveShrinksToText) {
    TextBuffer source = withCapacity(40, "AB");
    ASSERT_TRUE(holdsHeap(source));

    // A copy keeps the source's capacity of 40 and gets its own heap block, so the copy and the
    // source never share storage.
    const TextBuffer copy(source);
    EXPECT_EQ(Probe::capacity(copy), 40u);
    EXPECT_TRUE(holdsHeap(copy));
    EXPECT_NE(Probe::heapBlock(copy), Probe::heapBlock(source));
    EXPECT_STREQ(copy.text(), "AB");
    EXPECT_TRUE(zeroBehindText(copy));

    // A move builds the target at the text's length, 2, which fits inline. The source is left
    // empty, with capacity 0 and inline.
    const TextBuffer moved(std::move(source));
    EXPECT_EQ(Probe::capacity(moved), 2u);
    EXPECT_TRUE(holdsInline(moved));
    EXPECT_STREQ(moved.text(), "AB");
    EXPECT_EQ(Probe::capacity(source), 0u);
    EXPECT_TRUE(holdsInline(source));
    EXPECT_EQ(source.size(), 0u);
}

TEST(TextBuffer, MoveAssignmentGrowsOnlyForALargerSource) {
    struct Case {
        const char* name;
        size_t targetCapacity;
        const char* targetText;
        size_t sourceCapacity;
        const char* sourceText;
        size_t capacity;  // of the target afterwards
        bool heap;
    };
    // The target takes the source's capacity only when that capacity is larger, as with 4 and 40,
    // or 0 and 35. Otherwise it keeps its own storage: 40 stays a heap block, and equal capacities
    // of 10 stay inline. The source is always left empty, with capacity 0 and inline.
    const std::vector<Case> cases = {
        {"small target takes the source's capacity", 4, "ABCD", 40, "XY", 40, true},
        {"large target keeps its block", 40, "A LONGER TEXT THAN THE SOURCE", 10, "XY", 40, true},
        {"equal capacities keep the storage", 10, "ABCDEFGHIJ", 10, "XY", 10, false},
        {"inline target, heap source", 0, "", 35, "", 35, true},
    };
    for (const Case& c : cases) {
        TextBuffer target = withCapacity(c.targetCapacity, c.targetText);
        TextBuffer source = withCapacity(c.sourceCapacity, c.sourceText);
        target = std::move(source);
        EXPECT_STREQ(target.text(), c.sourceText) << c.name;
        EXPECT_EQ(Probe::capacity(target), c.capacity) << c.name;
        EXPECT_TRUE(c.heap ? holdsHeap(target) : holdsInline(target)) << c.name;
        EXPECT_TRUE(zeroBehindText(target)) << c.name;
        EXPECT_EQ(Probe::capacity(source), 0u) << c.name;
        EXPECT_TRUE(holdsInline(source)) << c.name;
    }
}

TEST(TextBuffer, ClearEmptiesTextButKeepsStorage) {
    TextBuffer b = withCapacity(40, "SOME TEXT");
    const char* const block = Probe::heapBlock(b);
    // Clear keeps both the heap block and the capacity of 40, and zeroes the old text bytes.
    b.clear();
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(Probe::length(b), 0u);
    EXPECT_EQ(Probe::capacity(b), 40u);
    EXPECT_EQ(Probe::heapBlock(b), block);
    EXPECT_TRUE(zeroBehindText(b));
}

TEST(TextBuffer, AppendingOneCharacterAtATimeDoublesCapacity) {
    TextBuffer b;
    std::vector<size_t> capacities;
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        const char c = static_cast<char>('a' + i % 26);
        // Appending one character at a time doubles the capacity from 1. Forty characters
        // therefore pass 1, 2, 4, 8, 16, 32 and end at 64.
        b.append(c);
        expected += c;
        if (capacities.empty() || capacities.back() != Probe::capacity(b)) {
            capacities.push_back(Probe::capacity(b));
            // Up to 16 the store is the inline one; from 32 on it is a heap block.
            EXPECT_TRUE(Probe::capacity(b) <= 16 ? holdsInline(b) : holdsHeap(b)) << Probe::capacity(b);
        }
        ASSERT_EQ(std::string(b.text()), expected);
        EXPECT_TRUE(zeroBehindText(b));
    }
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 8, 16, 32, 64}));
    EXPECT_EQ(Probe::length(b), 40u);
}

TEST(TextBuffer, AppendingGrowsToTheExactSumAndNulOnlyGrows) {
    struct Case {
        const char* name;
        size_t capacity;
        const char* text;
        const char* added;
        size_t capacityAfter;
        bool heap;
    };
    // Appending a buffer grows to exactly the needed length, not to a doubled one: 4 + 3 gives 7.
    // A total of 20 + 9 = 29 stays inline, while 30 moves to a heap block. Thirty-one characters
    // in capacity 32 plus two more give a new block of 33.
    const std::vector<Case> cases = {
        {"fits without growing", 10, "AB", "CD", 10, false},
        {"exact sum, no doubling", 4, "ABCD", "EFG", 7, false},
        {"inline grows in place up to 29", 20, "ABCDEFGHIJKLMNOPQRST", "UVWXYZ123", 29, false},
        {"one past 29 takes a block", 20, "ABCDEFGHIJKLMNOPQRST", "UVWXYZ1234", 30, true},
        {"heap grows to a new block", 32, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "56", 33, true},
    };
    for (const Case& c : cases) {
        TextBuffer b = withCapacity(c.capacity, c.text);
        b.append(TextBuffer(c.added));
        EXPECT_EQ(std::string(b.text()), std::string(c.text) + c.added) << c.name;
        EXPECT_EQ(Probe::capacity(b), c.capacityAfter) << c.name;
        EXPECT_TRUE(c.heap ? holdsHeap(b) : holdsInline(b)) << c.name;
        EXPECT_TRUE(zeroBehindText(b)) << c.name;
    }

    TextBuffer full("ABCD");
    // Appending a NUL to a full buffer of capacity 4 still doubles it to 8, yet the text stays
    // "ABCD".
    full.append('\0');
    EXPECT_STREQ(full.text(), "ABCD");
    EXPECT_EQ(Probe::capacity(full), 8u);

    TextBuffer self("ABCDEFGHIJKLMNOPQRST");
    // Appending a buffer to itself must copy the original twenty characters, even though its
    // storage grows during the call.
    self.append(self);
    EXPECT_STREQ(self.text(), "ABCDEFGHIJKLMNOPQRSTABCDEFGHIJKLMNOPQRST");
}

TEST(TextBuffer, SubstrGivesEmptyBufferForRangesPastTheEnd) {
    struct Case {
        const char* text;
        size_t pos;
        size_t count;  // npos: the one-argument form
        const char* expected;
        size_t capacity;
    };
    const size_t toEnd = std::string::npos;
    // A range that reaches past the end gives an empty buffer of capacity 0 instead of being
    // shortened. A non-empty result has capacity equal to its length and is inline for these short
    // texts.
    const std::vector<Case> cases = {
        {"TURN", 2, toEnd, "RN", 2},
        {"TURN", 0, toEnd, "TURN", 4},
        {"TURN", 4, toEnd, "", 0},
        {"TURN", 9, toEnd, "", 0},
        {"TURN", 1, 2, "UR", 2},
        {"TURN", 0, 4, "TURN", 4},
        {"TURN", 2, 2, "RN", 2},
        {"TURN", 0, 9, "", 0},  // not shortened to TURN
        {"TURN", 3, 2, "", 0},
        {"TURN", 0, 0, "", 0},
        {"TURN", 4, 0, "", 0},
        {"TURN", 1, toEnd - 1, "", 0},  // pos + count wraps around
        {"", 0, toEnd, "", 0},
    };
    for (const Case& c : cases) {
        const TextBuffer b(c.text);
        const TextBuffer s = c.count == toEnd ? b.substr(c.pos) : b.substr(c.pos, c.count);
        const std::string label = std::string(c.text) + " " + std::to_string(c.pos) + "," + std::to_string(c.count);
        EXPECT_STREQ(s.text(), c.expected) << label;
        EXPECT_EQ(Probe::capacity(s), c.capacity) << label;
        EXPECT_TRUE(holdsInline(s)) << label;
    }

    const std::string longText = "TURN " + std::string(40, '7');
    // A 40-character result is past the inline limit, so it gets a heap block of exactly 40.
    const TextBuffer tail = TextBuffer(longText.c_str()).substr(5);
    EXPECT_EQ(std::string(tail.text()), std::string(40, '7'));
    EXPECT_EQ(Probe::capacity(tail), 40u);
    EXPECT_TRUE(holdsHeap(tail));
}

TEST(TextBuffer, TrimRemovesAsciiBlanksFromBothEnds) {
    struct Case {
        const char* name;
        const char* text;
        size_t sourceCapacity;
        const char* expected;
        size_t capacity;
    };
    // The result's capacity equals the trimmed length, with one exception: an empty source keeps
    // its capacity of 12, while an all-blank source gives 0. Only ASCII space, \t, \n, \v, \f and
    // \r count as blanks.
    const std::vector<Case> cases = {
        {"empty text keeps capacity", "", 12, "", 12},
        {"all blanks give capacity 0", "  \t", 3, "", 0},
        {"every blank kind", " \t\n\v\f\rX\r\f\v\n\t ", 13, "X", 1},
        {"inner blanks stay", " A B \n", 6, "A B", 3},
        {"nothing to trim", "TURN 10,9", 9, "TURN 10,9", 9},
        {"bytes from 0x80 are no blanks", "\xa0 A \x85", 5, "\xa0 A \x85", 5},
        {"0xff is no blank", " \xff ", 3, "\xff", 1},
    };
    for (const Case& c : cases) {
        const TextBuffer source = withCapacity(c.sourceCapacity, c.text);
        const TextBuffer t = source.trim();
        EXPECT_STREQ(t.text(), c.expected) << c.name;
        EXPECT_EQ(Probe::capacity(t), c.capacity) << c.name;
        EXPECT_STREQ(source.text(), c.text) << c.name;
    }
}

TEST(TextBuffer, ToUpperChangesOnlyAsciiLetters) {
    std::string all;
    // The bytes start at 1, because a 0 byte would end the constructor's C string.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    TextBuffer b(all.c_str());
    // toUpper changes the buffer itself, and the returned buffer must equal the changed one.
    const TextBuffer copy = b.toUpper();
    ASSERT_EQ(b.size(), 255u);
    for (int c = 1; c < 256; ++c) {
        const int expected = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
        EXPECT_EQ(static_cast<unsigned char>(b.text()[c - 1]), expected) << "byte " << c;
    }
    EXPECT_TRUE(copy == b);

    TextBuffer line("turn 10,9");
    line.toUpper();
    EXPECT_STREQ(line.text(), "TURN 10,9");
}

TEST(TextBuffer, FindReportsFirstOccurrence) {
    struct Case {
        const char* text;
        const char* needle;
        bool found;
        size_t pos;
    };
    // pos is set to the first match, or to 0 when there is none; the preset 99 shows that it is
    // always written. An empty needle matches at 0. "AAAB" / "AAB" checks that a failed partial
    // match at index 0 does not skip the match at 1.
    const std::vector<Case> cases = {
        {"ABCABC", "CA", true, 2},
        {"ABCABC", "ABCABC", true, 0},
        {"ABCABC", "BC", true, 1},
        {"ABCABC", "", true, 0},
        {"", "", true, 0},
        {"", "A", false, 0},
        {"ABCABC", "ABCABCD", false, 0},
        {"ABCABC", "X", false, 0},
        {"ABCABC", "CAX", false, 0},
        {"ABCAB", "ABC", true, 0},
        {"ABCAB", "ABX", false, 0},
        {"AAAB", "AAB", true, 1},
        {"TURN 10", "TURN", true, 0},
        {"XBEGIN", "BEGIN", true, 1},
        {"10,9", ",", true, 2},
        {",", ",", true, 0},
    };
    for (const Case& c : cases) {
        const TextBuffer text(c.text);
        const TextBuffer needle(c.needle);
        size_t pos = 99;
        EXPECT_EQ(text.find(needle, pos), c.found) << c.text << " / " << c.needle;
        EXPECT_EQ(pos, c.pos) << c.text << " / " << c.needle;
    }

    TextBuffer self("ABC");
    size_t pos = 99;
    EXPECT_TRUE(self.find(self, pos));
    EXPECT_EQ(pos, 0u);
}

TEST(TextBuffer, IndexOutsideTextReachesSpareOnly) {
    struct Case {
        const char* text;
        int32_t index;
        char expected;
    };
    const std::vector<Case> cases = {
        {"AB", 0, 'A'}, {"AB", 1, 'B'}, {"AB", 2, '\0'}, {"AB", -1, '\0'}, {"AB", 1000, '\0'},
        {"", 0, '\0'},  {"", 5, '\0'},
    };
    for (const Case& c : cases) {
        TextBuffer b(c.text);
        // Any index outside the text, whether negative or past its end, reads the spare character,
        // which is NUL here.
        EXPECT_EQ(b[c.index], c.expected) << c.text << "[" << c.index << "]";
    }

    TextBuffer b = withCapacity(10, "AB");
    // Index 2 is inside the capacity of 10 but past the text, so this write goes to spare, just
    // like index -1.
    b[2] = 'C';
    b[-1] = 'C';
    EXPECT_STREQ(b.text(), "AB");
    EXPECT_EQ(Probe::spare(b), 'C');
    b[1] = 'X';
    EXPECT_STREQ(b.text(), "AX");
    // What was written into spare must not let a match run past the end of the text.
    size_t pos = 99;
    // The find must stop at the text's end, so the 'C' in spare does not extend "AX" into "AXC".
    EXPECT_FALSE(b.find(TextBuffer("XC"), pos));
    EXPECT_EQ(pos, 0u);
}

TEST(TextBuffer, EqualityComparesTextsOnly) {
    struct Case {
        TextBuffer a;
        TextBuffer b;
        bool equal;
    };
    std::vector<Case> cases;
    // Capacity plays no part in equality: "INFO" with capacity 4 equals "INFO" with capacity 40.
    // An empty default buffer equals an empty buffer of capacity 40.
    cases.push_back({withCapacity(4, "INFO"), withCapacity(40, "INFO"), true});
    cases.push_back({TextBuffer("INFO"), TextBuffer("INFO "), false});
    cases.push_back({TextBuffer("INFO"), TextBuffer("INFX"), false});
    cases.push_back({TextBuffer(), withCapacity(40, ""), true});
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.text() << " / " << c.b.text();
        EXPECT_EQ(c.b == c.a, c.equal) << c.a.text() << " / " << c.b.text();
    }
}

TEST(TextBuffer, GrowToKeepsTextAndLeavesInlineOnlyPast29) {
    TextBuffer b("ABC");
    // growTo keeps the text, stays inline up to 29 and moves to a heap block at 30.
    b.growTo(29);
    EXPECT_TRUE(holdsInline(b));
    EXPECT_EQ(Probe::capacity(b), 29u);
    EXPECT_TRUE(zeroBehindText(b));
    b.growTo(30);
    EXPECT_TRUE(holdsHeap(b));
    EXPECT_EQ(Probe::capacity(b), 30u);
    EXPECT_STREQ(b.text(), "ABC");
    EXPECT_EQ(Probe::length(b), 3u);
    EXPECT_TRUE(zeroBehindText(b));
    // A smaller count leaves the storage as it is rather than cutting the text.
    b.growTo(2);
    EXPECT_EQ(Probe::capacity(b), 30u);
    EXPECT_STREQ(b.text(), "ABC");
}

TEST(TextBuffer, ReserveDiscardsTextAndReleaseZeroesInlineStore) {
    TextBuffer b("SOME TEXT");
    Probe::spare(b) = 'S';
    // Reserve empties the text whatever its storage. Reserving 5 afterwards goes back to the
    // inline store, with that store's bytes all zeroed.
    b.reserve(50);
    EXPECT_TRUE(holdsHeap(b));
    EXPECT_EQ(b.size(), 0u);
    EXPECT_TRUE(zeroBehindText(b));
    b.reserve(5);
    EXPECT_TRUE(holdsInline(b));
    EXPECT_EQ(Probe::capacity(b), 5u);
    for (char c : Probe::inlineStore(b)) EXPECT_EQ(c, '\0');
    // Release returns to inline storage with capacity 0, but leaves spare as it was, so the 'S'
    // written before the reserve survives.
    b.release();
    EXPECT_TRUE(holdsInline(b));
    EXPECT_EQ(Probe::capacity(b), 0u);
    EXPECT_EQ(Probe::spare(b), 'S');
}

TEST(TextBuffer, ArraysOfBuffersKeepTheirTextsWhenGrowing) {
    std::vector<TextBuffer> list;
    std::vector<std::string> expected;
    // Texts run from 1 to 51 characters, so the vector's reallocations move both inline and heap
    // buffers. Each moved buffer's text must survive the move.
    for (int i = 0; i < 50; ++i) {
        expected.push_back(std::string(static_cast<size_t>(i), 'k') + std::to_string(i));
        list.emplace_back(expected.back().c_str());
    }
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(std::string(list[i].text()), expected[i]);
}

}  // namespace
