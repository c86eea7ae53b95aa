// The two pattern tables behind all board knowledge: the LineTable, which maps a nine-cell
// line window to both colours' line codes, shape values and threat information, and the
// CellClassTable, which combines a cell's four line codes into its threat class.
#pragma once

#include <cstdint>

enum class LineCode : uint8_t {
    Occupied = 0,
    Dead = 1,
    Lone = 2,
    LooseTwo = 3,
    Two = 4,
    ClosedThree = 5,
    SplitThree = 6,
    OpenThree = 7,
    Four = 8,
    OpenFour = 9,
    Five = 10,
    InFive = 11,
};

enum class CellClass : uint8_t {
    None = 0,
    Three = 1,
    ClosedThreeCombo = 2,
    DoubleThree = 3,
    Four = 4,
    FourThree = 5,
    OpenFour = 6,
    Five = 7,
    InFive = 8,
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

// The LineTable entry of one window, computed from the rule alone (what buildLineTable stores).
uint64_t computeLineEntry(uint32_t key);
