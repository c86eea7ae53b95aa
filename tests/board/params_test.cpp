// Decoding of the tuning-parameter string.
#include <gtest/gtest.h>

#include <string>

#include "board/params.h"

namespace {

// Decodes into a fresh ParamSet and returns value[1] through value[ParamCount - 1]; value[0] is
// skipped, and the built-in test below expects it to stay 0.
std::vector<unsigned> decoded(const char* text) {
    ParamSet set;
    decodeParams(set, text);
    return std::vector<unsigned>(set.value + 1, set.value + ParamCount);
}

// Judging by the all-ones case, the fields are 5, 1, 4, 4, 1, 2, 1 and 6 characters wide, read at
// fixed offsets 0, 6, 8, 13, 18, 20, 23 and 25. The character after each field is skipped unread,
// and any character other than '1' counts as a zero bit.
TEST(Params, DecodeFixedFieldsOfTexts) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<unsigned> values;
    };
    const std::vector<Case> cases = {
        {"built-in", "01111 0 0101 0100 1 00 1 010100 ", {15, 0, 5, 4, 1, 0, 1, 20}},
        {"separators are never read", "01111a0b0101c0100d1e00f1g010100h", {15, 0, 5, 4, 1, 0, 1, 20}},
        {"separators of ones", "01111101010110100111001110101001", {15, 0, 5, 4, 1, 0, 1, 20}},
        {"all fields one", "11111 1 1111 1111 1 11 1 111111 ", {31, 1, 15, 15, 1, 3, 1, 63}},
        {"non-one digit counts as zero", "21111 0 0101 0100 1 00 1 010100 ", {15, 0, 5, 4, 1, 0, 1, 20}},
        {"letter inside a field", "01111 0 01A1 0100 1 00 1 010100 ", {15, 0, 5, 4, 1, 0, 1, 20}},
        // Without separators the second field still starts at index 6.
        {"no separators", "011110010101001001010100", {15, 0, 5, 4, 0, 1, 0, 0}},
        {"short text reads zeros past its end", "11111 1", {31, 1, 0, 0, 0, 0, 0, 0}},
        {"empty text", "", {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // The case name is streamed into the failure message so a mismatch names its case.
    for (const Case& c : cases) EXPECT_EQ(decoded(c.text.c_str()), c.values) << c.name;
}

TEST(Params, BuiltInStringLaysBitsSideBySide) {
    ParamSet set;
    decodeParams(set, builtinParamString);
    ASSERT_EQ(set.bits.size(), 24u);
    // "Search depth" 01111 lies at positions 0-4, its first character highest.
    const bool expectDepth[5] = {true, true, true, true, false};
    // bits[i] is bit i of the field value, so 15 puts ones in bits[0..3] and the leading '0' in
    // bits[4].
    for (int i = 0; i < 5; ++i) EXPECT_EQ(set.bits[i], expectDepth[i]) << i;
    EXPECT_EQ(set.value[0], 0);
    EXPECT_EQ(set.value[SearchDepthParam], 15);
}

// Decoding the same text twice must leave 24 bits, not 48, so each decode replaces bits rather
// than appending. A null text leaves an empty set empty and keeps the values already decoded.
TEST(Params, NullTextChangesNothingAndRedecodeKeepsSize) {
    ParamSet set;
    decodeParams(set, nullptr);
    EXPECT_TRUE(set.bits.empty());
    decodeParams(set, builtinParamString);
    decodeParams(set, builtinParamString);
    EXPECT_EQ(set.bits.size(), 24u);
    EXPECT_EQ(set.value[GenCountMovesParam], 20);
    decodeParams(set, nullptr);
    EXPECT_EQ(set.value[SearchDepthParam], 15);
}

}  // namespace
