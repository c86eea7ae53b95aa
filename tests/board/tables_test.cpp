// The LineTable (pinned as a whole, then window by window) and the CellClassTable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/position.h"
#include "board/tables.h"
#include "tests/board/sha256.h"

// The table's generating rule for one window, from board/tables.cpp: the tests' one way in.
uint64_t computeLineEntry(uint32_t key);

namespace {

// A window drawn from offset -4 to +4: '.' empty, 'X', 'O', '#' off the line.
uint32_t keyOf(const std::string& window) {
    uint32_t key = 0;
    for (int i = 0; i < 9; ++i) {
        const uint32_t cell = window[i] == 'X' ? 1 : window[i] == 'O' ? 2 : window[i] == '#' ? 3 : 0;
        key |= cell << (2 * i);
    }
    return key;
}

std::string windowOf(uint32_t key) {
    std::string s;
    for (int i = 0; i < 9; ++i) s += ".XO#"[(key >> (2 * i)) & 3];
    return s;
}

// Answer cells written as offsets from the centre, turned into a mask for the given shift.
uint32_t maskOf(const std::vector<int>& offsets, int shift) {
    uint32_t mask = 0;
    for (int offset : offsets) mask |= 1u << (offset + shift);
    return mask;
}

std::string sha256Of(const uint64_t* table, size_t count) {
    Sha256 sha;
    for (size_t i = 0; i < count; ++i) {
        uint8_t bytes[8];
        for (int b = 0; b < 8; ++b) bytes[b] = uint8_t(table[i] >> (8 * b));
        sha.add(bytes, 8);
    }
    return sha.hexDigest();
}

std::string sha256Of(const std::string& text) {
    Sha256 sha;
    sha.add(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return sha.hexDigest();
}

const uint32_t threatLevelOfCode[12] = {5, 5, 5, 4, 4, 3, 3, 3, 2, 2, 1, 0};

TEST(LineTable, Sha256MatchesKnownVectors) {
    struct Case {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the padding spills into a second block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
    };
    for (const Case& c : cases) EXPECT_EQ(sha256Of(c.text), c.digest) << c.text.size() << " bytes";
}

TEST(LineTable, WholeTableMatchesPinnedDigest) {
    EXPECT_EQ(sha256Of(lineTable, LineTableSize), "044b6b109ac436ce8ced3b8b7e4af77373b85e51ac0598a8282bc28e77f8510a");
}

TEST(LineTable, StoredTableEqualsRuleForEveryKey) {
    int differing = 0;
    for (uint32_t key = 0; key < LineTableSize; ++key) {
        if (lineTable[key] != computeLineEntry(key) && ++differing <= 5)
            ADD_FAILURE() << windowOf(key) << " stored " << std::hex << lineTable[key] << " rule "
                          << computeLineEntry(key);
    }
    EXPECT_EQ(differing, 0);
}

TEST(LineTable, CodeCountsOverAllHalves) {
    const unsigned expected[12] = {391168, 106496, 1138, 4324, 912, 7906, 714, 480, 6428, 626, 2048, 2048};
    unsigned counts[12] = {};
    unsigned listed = 0, zeroEntries = 0;
    for (uint32_t key = 0; key < LineTableSize; ++key) {
        const uint64_t e = lineTable[key];
        ASSERT_LT(codeXOf(e), 12u);
        ASSERT_LT(codeOOf(e), 12u);
        ++counts[codeXOf(e)];
        ++counts[codeOOf(e)];
        listed += infoListFlag(infoXOf(e)) + infoListFlag(infoOOf(e));
        zeroEntries += e == 0;
    }
    for (int code = 0; code < 12; ++code) EXPECT_EQ(counts[code], expected[code]) << "code " << code;
    EXPECT_EQ(listed, 12344u);
    EXPECT_EQ(zeroEntries, 0u);
}

// Per half: level and list flag follow the code, bits 12-14 stay clear, the mask has the
// code's number of cells and every answer cell is an empty cell of the window.
TEST(LineTable, InfoHalvesAreConsistentWithTheirCodes) {
    for (uint32_t key = 0; key < LineTableSize; ++key) {
        const uint64_t e = lineTable[key];
        const uint32_t halves[2][3] = {{codeXOf(e), valueXOf(e), infoXOf(e)}, {codeOOf(e), valueOOf(e), infoOOf(e)}};
        for (const auto& h : halves) {
            const uint32_t code = h[0], value = h[1], info = h[2];
            const int bits = __builtin_popcount(infoDefenceMask(info));
            bool maskSizeOk;
            switch (LineCode(code)) {
                case LineCode::Four: maskSizeOk = bits == 1; break;
                case LineCode::OpenFour: maskSizeOk = bits == 2; break;
                case LineCode::SplitThree: maskSizeOk = bits == 3; break;
                case LineCode::OpenThree: maskSizeOk = bits == 2 || bits == 3; break;
                default: maskSizeOk = bits == 0;
            }
            bool answersEmpty = true;
            for (uint32_t b = 0; b < 6; ++b) {
                const int offset = int(b) - int(infoMaskShift(info));
                if ((infoDefenceMask(info) >> b & 1) &&
                    (offset < -4 || offset > 4 || ((key >> (2 * (offset + 4))) & 3) != 0))
                    answersEmpty = false;
            }
            const bool ok = maskSizeOk && answersEmpty && infoThreatLevel(info) == threatLevelOfCode[code] &&
                            infoListFlag(info) == (code >= 6) && (info & 0x7000) == 0 && infoMaskShift(info) <= 4 &&
                            value <= 85;
            if (!ok) {
                ADD_FAILURE() << windowOf(key) << " code " << code << " info " << std::hex << info;
                return;
            }
        }
    }
}

struct WindowCase {
    const char* window;
    LineCode codeX;
    uint32_t valueX;
    std::vector<int> answersX;  // offsets from the centre
    int shiftX;
    LineCode codeO;
    uint32_t valueO;
    int shiftO;  // -1: not checked
};

void expectWindow(const WindowCase& c) {
    const uint64_t e = lineTable[keyOf(c.window)];
    SCOPED_TRACE(c.window);
    EXPECT_EQ(codeXOf(e), +c.codeX);
    EXPECT_EQ(valueXOf(e), c.valueX);
    EXPECT_EQ(infoMaskShift(infoXOf(e)), uint32_t(c.shiftX));
    EXPECT_EQ(infoDefenceMask(infoXOf(e)), maskOf(c.answersX, c.shiftX));
    EXPECT_EQ(infoThreatLevel(infoXOf(e)), threatLevelOfCode[+c.codeX]);
    EXPECT_EQ(infoListFlag(infoXOf(e)), +c.codeX >= +LineCode::SplitThree);
    EXPECT_EQ(codeOOf(e), +c.codeO);
    EXPECT_EQ(valueOOf(e), c.valueO);
    if (c.shiftO >= 0) {
        EXPECT_EQ(infoMaskShift(infoOOf(e)), uint32_t(c.shiftO));
    }
}

TEST(LineTable, ExampleWindowsFieldByField) {
    using L = LineCode;
    const WindowCase cases[] = {
        {".........", L::Lone, 25, {}, 4, L::Lone, 25, 4},
        {"..XX.....", L::OpenThree, 46, {-3, 1}, 4, L::Lone, 5, -1},
        {".XXX.....", L::OpenFour, 52, {-4, 1}, 4, L::Lone, 5, -1},
        {"OXXX.....", L::Four, 38, {1}, 3, L::Lone, 5, -1},
        {"...X.X...", L::OpenThree, 49, {-2, 2}, 3, L::Dead, 0, 0},
        {"..X..X...", L::SplitThree, 46, {-3, -1, 2}, 3, L::Dead, 0, 0},
        {".X.X.....", L::SplitThree, 43, {-4, -2, 1}, 4, L::Lone, 5, -1},
        {".XX..X...", L::Four, 52, {-1}, 3, L::Dead, 0, 0},
        {"XXXX.....", L::Five, 55, {}, 4, L::Lone, 5, -1},
        {"XXXXX....", L::InFive, 55, {}, 4, L::Occupied, 0, 0},
        {".....O...", L::Lone, 5, {}, 4, L::Two, 37, 1},
        {"#........", L::Lone, 20, {}, 3, L::Lone, 20, 3},
    };
    for (const WindowCase& c : cases) expectWindow(c);
}

// Windows where a looser reading of the rule would give another code, shift or mask.
TEST(LineTable, StartOffsetsAndAnswerCellsOfEachCode) {
    using L = LineCode;
    const WindowCase cases[] = {
        // LooseTwo: the rightmost free window holding the leftmost usable own stone.
        {"..X......", L::LooseTwo, 34, {}, 2, L::Lone, 10, -1},
        {"..X...O..", L::LooseTwo, 16, {}, 3, L::LooseTwo, 16, 0},
        // The stone at -4 shares no free window with the centre, so +2 decides.
        {"X..O..X..", L::LooseTwo, 8, {}, 0, L::Two, 8, 3},
        // Two: the largest free start left of the pair.
        {"...X.....", L::Two, 37, {}, 2, L::Lone, 5, -1},
        {"...X..O..", L::Two, 16, {}, 3, L::LooseTwo, 8, 0},
        {"OXX......", L::ClosedThree, 29, {}, 3, L::Lone, 10, -1},
        // Overlines are fives; the start is the leftmost full window.
        {"XXXX.X...", L::Five, 67, {}, 4, L::Dead, 0, 0},
        {"..XX.XX..", L::Five, 67, {}, 2, L::Dead, 0, 0},
        {"..XXXXXX.", L::InFive, 73, {}, 2, L::Occupied, 0, 0},
        // An own stone that is no five keeps its shape value.
        {"X...X....", L::Occupied, 28, {}, 0, L::Occupied, 0, 0},
        {"....#####", L::Occupied, 0, {}, 0, L::Occupied, 0, 0},
        // The completion cell at +2 pulls the start right of the leftmost four-window.
        {"X.XX.X...", L::OpenFour, 61, {-3, 2}, 3, L::Dead, 0, 0},
        // Two frames: the leftmost one gives start and mask.
        {".X.X..X..", L::SplitThree, 52, {-4, -2, 1}, 4, L::Dead, 0, 0},
        // A single frame: all three of its empty cells are common.
        {"#.XX.....", L::OpenThree, 35, {-3, 1, 2}, 3, L::Lone, 5, -1},
        // Colours are symmetric.
        {"...O.O...", L::Dead, 0, {}, 0, L::OpenThree, 49, 3},
    };
    for (const WindowCase& c : cases) expectWindow(c);
}

TEST(CellClassTable, ClassOfFourLineCodes) {
    using C = CellClass;
    struct Case {
        int codes[4];  // slots 0 to 3
        CellClass cls;
    };
    const Case cases[] = {
        {{8, 5, 2, 2}, C::ClosedThreeCombo}, {{8, 2, 2, 2}, C::Four},
        {{8, 7, 0, 0}, C::FourThree},        {{8, 8, 1, 1}, C::OpenFour},
        {{7, 7, 2, 2}, C::DoubleThree},      {{6, 2, 2, 2}, C::Three},
        {{5, 2, 2, 2}, C::None},             {{5, 5, 2, 2}, C::ClosedThreeCombo},
        {{0, 0, 0, 11}, C::InFive},          {{0, 0, 0, 0}, C::None},
        {{2, 9, 2, 2}, C::OpenFour},         {{9, 10, 0, 0}, C::Five},
        {{10, 11, 0, 0}, C::InFive},         {{8, 6, 5, 2}, C::FourThree},
        {{6, 5, 2, 2}, C::ClosedThreeCombo}, {{4, 4, 4, 3}, C::None},
    };
    for (const Case& c : cases) {
        // Every rotation of the four slots gives the same class.
        for (int r = 0; r < 4; ++r) {
            uint32_t index = 0;
            for (int s = 0; s < 4; ++s) index |= uint32_t(c.codes[(s + r) % 4]) << (4 * s);
            EXPECT_EQ(cellClassTable[index], +c.cls) << std::hex << "index " << index;
        }
    }
}

TEST(CellClassTable, IndicesWithAnImpossibleCodeStayZero) {
    for (uint32_t index = 0; index < CellClassTableSize; ++index) {
        bool impossible = false;
        for (int s = 0; s < 4; ++s) impossible |= ((index >> (4 * s)) & 15) >= 12;
        if (impossible) {
            ASSERT_EQ(cellClassTable[index], 0) << std::hex << index;
        } else {
            ASSERT_LE(cellClassTable[index], +CellClass::InFive) << std::hex << index;
        }
    }
}

// The class byte that stone placement computes from a cell's four slots, against the table
// looked up directly: every combination of codes, with the O codes in another order and shape
// values in the other bytes, which must not leak into the classes.
TEST(CellClassTable, ClassByteOfFourSlotsIsTheTableLookUpOfEachColour) {
    for (uint32_t combination = 0; combination < 12 * 12 * 12 * 12; ++combination) {
        uint32_t codes[4];
        for (uint32_t s = 0, rest = combination; s < 4; ++s, rest /= 12) codes[s] = rest % 12;
        LineSlot slots[4];
        uint32_t indexX = 0, indexO = 0;
        for (uint32_t s = 0; s < 4; ++s) {
            const uint32_t codeO = codes[3 - s];
            slots[s] = {uint8_t(codes[s]), uint8_t(codeO), uint8_t((combination + 29 * s) % 86),
                        uint8_t((combination * 7 + s) % 86)};
            indexX |= codes[s] << (4 * s);
            indexO |= codeO << (4 * s);
        }
        ASSERT_EQ(classByteOf(slots), cellClassTable[indexX] | cellClassTable[indexO] << 4)
            << std::hex << "X index " << indexX << ", O index " << indexO;
    }
}

}  // namespace
