// The two pattern tables behind all board knowledge: the LineTable, which maps a nine-cell
// line window to both colours' line codes, shape values and threat information, and the
// CellClassTable, which combines a cell's four line codes into its threat class.
#pragma once

#include <cstdint>

// What one colour's stone on a cell makes on one line through it; the codes rise with the
// threat. Each picture is the nine-cell window around the cell for X, from offset -4 to +4:
// '*' the cell itself (empty), '.' empty, 'X' own stone, 'O' the other colour, '#' off the line.
// The table's generator in tables.cpp checks every picture at compile time.
enum class LineCode : uint8_t {
    Occupied = 0,     // ....O....  the cell holds a stone in no own five, or is off the line
    Dead = 1,         // ..O.*.O..  no free five-cell window passes through the cell
    Lone = 2,         // ....*....  free windows, none holding an own stone
    LooseTwo = 3,     // ..X.*....  an own stone shares a free window with the cell
    Two = 4,          // ...X*....  an open pair
    ClosedThree = 5,  // .OXX*....  three in a free window: a four can follow, a straight four not
    SplitThree = 6,   // ..X.*X...  a straight four can follow; the run through the cell is not three
    OpenThree = 7,    // ..XX*....  a straight four can follow from a run of three
    Four = 8,         // OXXX*....  one further cell completes five
    OpenFour = 9,     // .XXX*....  two further cells complete five (a straight four)
    Five = 10,        // XXXX*....  the stone completes five or more
    InFive = 11,      // XXXXX....  the cell holds an own stone in a run of five or more
};

// What one colour's four line codes through a cell add up to: the threat classes that move
// generation, the win-race tests and the evaluation count. A cell takes the first class whose
// rule it meets in the order InFive, Five, OpenFour, FourThree, DoubleThree, ClosedThreeCombo,
// Four, Three, so a four beside a closed three is a ClosedThreeCombo, not a Four.
enum class CellClass : uint8_t {
    None = 0,              // nothing below; a lone closed three counts for nothing
    Three = 1,             // one split or open three
    ClosedThreeCombo = 2,  // a closed three with a three, a four or a second closed three
    DoubleThree = 3,       // two split or open threes on different lines
    Four = 4,              // one four
    FourThree = 5,         // one four and a split or open three
    OpenFour = 6,          // an open four, or fours on two lines
    Five = 7,              // the stone completes five
    InFive = 8,            // the cell holds a stone of an own five
};

constexpr unsigned operator+(LineCode c) { return unsigned(c); }
constexpr unsigned operator+(CellClass c) { return unsigned(c); }

// Indexed by the window key: two bits per cell (0 empty, 1 X, 2 O, 3 off the line), the cell
// at offset -4 lowest. Bits 0-31 are the LineSlot (codeX, codeO, valueX, valueO, one byte
// each), bits 32-47 the X info half, bits 48-63 the O info half.
constexpr uint32_t LineTableSize = 1u << 18;
extern uint64_t lineTable[LineTableSize];

// The key of the nine-cell window around position p of a line code.
constexpr uint32_t windowKey(uint64_t lineCode, int p) { return uint32_t(lineCode >> (2 * p)) & (LineTableSize - 1); }

constexpr uint32_t slotHalfOf(uint64_t entry) { return uint32_t(entry); }
constexpr uint32_t codeXOf(uint64_t entry) { return uint32_t(entry) & 0xff; }
constexpr uint32_t codeOOf(uint64_t entry) { return uint32_t(entry >> 8) & 0xff; }
constexpr uint32_t valueXOf(uint64_t entry) { return uint32_t(entry >> 16) & 0xff; }
constexpr uint32_t valueOOf(uint64_t entry) { return uint32_t(entry >> 24) & 0xff; }
constexpr uint32_t infoXOf(uint64_t entry) { return uint32_t(entry >> 32) & 0xffff; }
constexpr uint32_t infoOOf(uint64_t entry) { return uint32_t(entry >> 48) & 0xffff; }

// An info half: bits 0-5 defence mask, 6-8 mask shift, 9-11 threat level, 15 list flag.
// Its bits 0-10 are exactly the pattern-list word's bits 14-24.
constexpr uint32_t infoDefenceMask(uint32_t info) { return info & 63; }
constexpr uint32_t infoMaskShift(uint32_t info) { return (info >> 6) & 7; }
constexpr uint32_t infoThreatLevel(uint32_t info) { return (info >> 9) & 7; }
constexpr bool infoListFlag(uint32_t info) { return (info >> 15) & 1; }
constexpr uint32_t InfoListFlag = 1u << 15;
constexpr uint32_t makeInfo(uint32_t defenceMask, uint32_t maskShift, uint32_t threatLevel, bool listed) {
    return defenceMask | (maskShift << 6) | (threatLevel << 9) | (listed ? InfoListFlag : 0);
}
// The pattern-list word bits 14-24 that an info half carries.
constexpr uint32_t patternBitsOf(uint32_t info) { return (info & 0x7ff) << 14; }

constexpr uint64_t makeLineEntry(uint32_t codeX, uint32_t codeO, uint32_t valueX, uint32_t valueO,
                                 uint32_t infoX, uint32_t infoO) {
    return uint64_t(codeX) | uint64_t(codeO) << 8 | uint64_t(valueX) << 16 | uint64_t(valueO) << 24 |
           uint64_t(infoX) << 32 | uint64_t(infoO) << 48;
}

// Indexed by one colour's four line codes of a cell, the code of slot s in bits 4s..4s+3.
constexpr uint32_t CellClassTableSize = 1u << 16;
extern uint8_t cellClassTable[CellClassTableSize];

// The CellClassTable for the hot path, derived by buildCellClassTable. Codes up to Two
// count for no class, so each code enters as code - Two floored at 0, in three bits: slot s in
// bits 3s..3s+2. A sixteenth of the size, it stays in the first-level cache.
constexpr uint32_t CompactClassTableSize = 1u << 12;
constexpr uint32_t LastClasslessCode = +LineCode::Two;
extern uint8_t compactClassTable[CompactClassTableSize];

// Fills the LineTable by its generating rule; called once at start-up before any board.
void buildLineTable();
// Fills the CellClassTable; called once at start-up before any board is set up.
void buildCellClassTable();
