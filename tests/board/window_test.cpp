// Line windows on a line set up by hand: slot rewrites and the pattern list kept beside them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/position.h"
#include "board/tables.h"

namespace {

constexpr uint32_t Row = 3;  // the test line is row 3, horizontal: position j is cell (j, 3)
constexpr LineSlot Untouched = {0xee, 0xee, 0xee, 0xee};

bool sameSlot(const LineSlot& a, const LineSlot& b) {
    return a.codeX == b.codeX && a.codeO == b.codeO && a.valueX == b.valueX && a.valueO == b.valueO;
}

// A horizontal line wired as board set-up wires it, with its slots in a local array.
struct TestLine {
    LineSlot slots[MaxLineCells] = {};
    Line line = {};
    PlyState state = {};

    // One character per position: '.', 'X' or 'O'.
    explicit TestLine(const std::string& stones) {
        line.length = uint8_t(stones.size());
        line.wordX = OwnerX;
        line.wordO = OwnerO;
        for (int j = 0; j < line.length; ++j) {
            line.cellWordX[j] = OwnerX | makeCell(j, Row);
            line.cellWordO[j] = OwnerO | makeCell(j, Row);
            line.slots[j] = &slots[j];
        }
        setStones(stones);
    }

    void setStones(const std::string& stones) {
        const int n = int(stones.size());
        uint64_t code = 0xff | uint64_t(0xff) << (2 * n + 8);
        for (int j = 0; j < n; ++j)
            code |= uint64_t(stones[j] == 'X' ? 1 : stones[j] == 'O' ? 2 : 0) << (2 * (j + 4));
        line.code = code;
    }

    uint64_t entryAt(int j) const { return lineTable[windowKey(line.code, j)]; }

    // A stone's window update and the refresh that takes it back, through one saved window.
    LineSlot saved[9] = {};
    void update(int p) { updateLineWindow(line, p, state, saved); }
    void refresh(int p) { refreshLineWindow(line, p, saved); }

    std::vector<MoveWord> list() const {
        return std::vector<MoveWord>(state.patternCells, state.patternCells + state.patternCount);
    }
};

struct Listed {
    int position;
    char colour;
    LineCode code;
};

// Each entry names its cell and colour, carries the info of the line as it stands now, and
// the cell's slot holds the expected code (unless the test marked the slot as left alone).
void expectList(const TestLine& t, const std::vector<Listed>& expected) {
    ASSERT_EQ(t.state.patternCount, expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Listed& want = expected[i];
        const bool isX = want.colour == 'X';
        const uint64_t e = t.entryAt(want.position);
        const uint32_t info = isX ? infoXOf(e) : infoOOf(e);
        const MoveWord cellWord = isX ? t.line.cellWordX[want.position] : t.line.cellWordO[want.position];
        const MoveWord w = t.state.patternCells[i];
        SCOPED_TRACE(testing::Message() << "entry " << i << ": " << want.colour << want.position);
        EXPECT_EQ(identityOf(w), identityOf(cellWord));
        EXPECT_EQ(w, patternBitsOf(info) | cellWord);
        const LineSlot& slot = t.slots[want.position];
        if (!sameSlot(slot, Untouched)) {
            EXPECT_EQ(isX ? slot.codeX : slot.codeO, +want.code);
        }
        EXPECT_EQ(isX ? codeXOf(e) : codeOOf(e), +want.code);
        const uint32_t level = want.code == LineCode::InFive ? 0 : want.code == LineCode::Five ? 1
                               : want.code >= LineCode::Four                                   ? 2
                                                                                               : 3;
        EXPECT_EQ(threatLevelOf(w), level);
        EXPECT_EQ(kindOf(w), 0u);
    }
}

TEST(LineWindow, ScanListsCellsInPositionOrderXBeforeO) {
    TestLine t("...XX...OO..");
    scanLine(t.line, t.state);
    using L = LineCode;
    expectList(t, {{1, 'X', L::SplitThree},
                   {2, 'X', L::OpenThree},
                   {5, 'X', L::OpenThree},
                   {6, 'X', L::SplitThree},
                   {6, 'O', L::SplitThree},
                   {7, 'O', L::OpenThree},
                   {10, 'O', L::OpenThree}});
    for (int j = 0; j < 12; ++j) EXPECT_TRUE(sameSlot(t.slots[j], LineSlot{
        uint8_t(codeXOf(t.entryAt(j))), uint8_t(codeOOf(t.entryAt(j))), uint8_t(valueXOf(t.entryAt(j))),
        uint8_t(valueOOf(t.entryAt(j)))})) << j;
}

// Every removal moves the last entry into the gap; a code that stays listed goes to the end.
TEST(LineWindow, UpdateRemovesByMovingLastEntryAndAppendsNewCodes) {
    TestLine t("...XX...OO..");
    scanLine(t.line, t.state);
    t.slots[0] = t.slots[10] = t.slots[11] = Untouched;
    t.setStones("...XXX..OO..");
    t.update(5);
    using L = LineCode;
    expectList(t, {{10, 'O', L::OpenThree},
                   {1, 'X', L::Four},
                   {2, 'X', L::OpenFour},
                   {7, 'X', L::Four},
                   {6, 'X', L::OpenFour},
                   {7, 'O', L::OpenThree}});
    EXPECT_EQ(t.slots[5].codeX, +L::Occupied);
    EXPECT_EQ(t.slots[6].codeO, +L::ClosedThree);
    for (int j : {0, 10, 11}) EXPECT_TRUE(sameSlot(t.slots[j], Untouched)) << j;
}

TEST(LineWindow, StoneOnFiveRelistsItAsInFiveAndDropsOtherColour) {
    TestLine t("XXXX.OOOO.");
    scanLine(t.line, t.state);
    using L = LineCode;
    expectList(t, {{4, 'X', L::Five}, {4, 'O', L::Five}, {9, 'O', L::Five}});
    t.setStones("XXXXXOOOO.");
    t.update(4);
    expectList(t, {{3, 'X', L::InFive},
                   {4, 'X', L::InFive},
                   {9, 'O', L::Five},
                   {0, 'X', L::InFive},
                   {1, 'X', L::InFive},
                   {2, 'X', L::InFive}});
    // The new five's leftmost full window starts at the line's first cell.
    EXPECT_EQ(maskShiftOf(t.state.patternCells[1]), 4u);
    EXPECT_EQ(maskShiftOf(t.state.patternCells[3]), 0u);
}

TEST(LineWindow, StoneOnFourRemovesItsEntryForGood) {
    TestLine t(".XXXX.....");
    scanLine(t.line, t.state);
    using L = LineCode;
    expectList(t, {{0, 'X', L::Five}, {5, 'X', L::Five}, {6, 'X', L::Four}});
    t.setStones(".XXXX.X...");
    t.update(6);
    expectList(t, {{0, 'X', L::Five}, {5, 'X', L::Five}, {7, 'X', L::Four}});
    EXPECT_EQ(t.slots[6].codeX, +L::Occupied);
}

// Entries that find the list full are dropped; removing them later finds nothing and leaves
// the list as it is, while the slots are still rewritten.
TEST(LineWindow, FullListDropsNewEntriesAndLaterRemovalFindsNone) {
    TestLine t(".XXXX.....");
    for (uint32_t i = 0; i < PatternCapacity - 1; ++i)
        t.state.patternCells[t.state.patternCount++] = OwnerX | makeCell(i % 20, 10 + i / 20);
    scanLine(t.line, t.state);
    ASSERT_EQ(t.state.patternCount, uint64_t(PatternCapacity));
    EXPECT_EQ(t.state.patternCells[PatternCapacity - 1], patternBitsOf(infoXOf(t.entryAt(0))) | t.line.cellWordX[0]);
    const std::vector<MoveWord> before = t.list();

    t.setStones(".XXXX.X...");
    t.update(6);
    EXPECT_EQ(t.list(), before);
    EXPECT_EQ(t.slots[6].codeX, +LineCode::Occupied);
    EXPECT_EQ(t.slots[7].codeX, +LineCode::Four);
}

// A record copies only the live entries, so the storage past them holds whatever an earlier
// list left there, here the very word being removed: it must not count as an entry.
TEST(LineWindow, RemovalSeesNoWordPastTheLiveEntries) {
    TestLine t(".XXXX.....");
    scanLine(t.line, t.state);
    using L = LineCode;
    expectList(t, {{0, 'X', L::Five}, {5, 'X', L::Five}, {6, 'X', L::Four}});
    // Cell 6's entry is gone from the list but still lies in the two lanes behind it.
    t.state.patternCells[3] = t.state.patternCells[2];
    t.state.patternCount = 2;

    t.setStones(".XXXX.X...");
    t.update(6);
    expectList(t, {{0, 'X', L::Five}, {5, 'X', L::Five}, {7, 'X', L::Four}});
}

TEST(LineWindow, RefreshRewritesOnlyTheWindowAndKeepsTheList) {
    struct Case {
        int p;
        int first, last;  // positions rewritten
    };
    const Case cases[] = {{5, 1, 9}, {1, 0, 5}, {11, 7, 11}};
    for (const Case& c : cases) {
        // The window's slots as the lifted line gives them are saved by the update.
        TestLine t("...XX...OO..");
        scanLine(t.line, t.state);
        t.setStones("...XXX..OO..");
        t.update(c.p);
        const std::vector<MoveWord> list = t.list();
        for (LineSlot& s : t.slots) s = Untouched;
        t.setStones("...XX...OO..");
        t.refresh(c.p);
        EXPECT_EQ(t.list(), list);
        for (int j = 0; j < 12; ++j) {
            const uint64_t e = t.entryAt(j);
            const LineSlot fresh{uint8_t(codeXOf(e)), uint8_t(codeOOf(e)), uint8_t(valueXOf(e)), uint8_t(valueOOf(e))};
            EXPECT_TRUE(sameSlot(t.slots[j], j >= c.first && j <= c.last ? fresh : Untouched))
                << "p " << c.p << " position " << j;
        }
    }
}

TEST(LineWindow, ShortLinesAreSkippedByWindowsButScanned) {
    TestLine t("XXX.");
    for (LineSlot& s : t.slots) s = Untouched;
    t.state.patternCount = 1;
    t.state.patternCells[0] = t.line.cellWordX[3];
    t.update(1);
    t.refresh(1);
    for (const LineSlot& s : t.slots) EXPECT_TRUE(sameSlot(s, Untouched));
    EXPECT_EQ(t.state.patternCount, 1u);

    // No five fits: the empty cell is dead for both colours and nothing is listed.
    t.state.patternCount = 0;
    scanLine(t.line, t.state);
    EXPECT_EQ(t.state.patternCount, 0u);
    EXPECT_TRUE(sameSlot(t.slots[3], LineSlot{+LineCode::Dead, +LineCode::Dead, 0, 0}));
    EXPECT_TRUE(sameSlot(t.slots[0], LineSlot{+LineCode::Occupied, +LineCode::Occupied, 0, 0}));
    EXPECT_TRUE(sameSlot(t.slots[4], Untouched));
}

}  // namespace
