// Move words, scored moves, colours and score constants shared by the board and the search.
// A MoveWord packs a cell with the pattern information that listed it; every field is read
// through the accessors below so that the layout lives in one place.
#pragma once

#include <cstdint>

using MoveWord = uint32_t;

constexpr MoveWord MoveNone = 0;
constexpr MoveWord MoveNull = 1023;

constexpr uint32_t OwnerX = 0x400;
constexpr uint32_t OwnerO = 0x800;
constexpr uint32_t OwnerMask = 0xc00;
constexpr uint32_t ForcedBit = 1u << 29;

// Cell values on the board: an empty cell is 0, a stone carries its owner bits.
constexpr uint16_t CellEmpty = 0;
constexpr uint16_t CellX = 1024;
constexpr uint16_t CellO = 2048;

enum class Colour : uint8_t { X = 0, O = 1 };

constexpr unsigned operator+(Colour c) { return unsigned(c); }
constexpr Colour other(Colour c) { return c == Colour::X ? Colour::O : Colour::X; }
constexpr uint32_t ownerBits(Colour c) { return c == Colour::X ? OwnerX : OwnerO; }

// Bits 0-4 y, 5-9 x, 10-11 owner, 12-13 direction, 14-19 defence mask, 20-22 mask shift,
// 23-24 threat level, 25-28 kind, 29 forced-reply flag.
constexpr uint32_t cellOf(MoveWord w) { return w & 0x3ff; }
constexpr uint32_t xOf(MoveWord w) { return (w >> 5) & 31; }
constexpr uint32_t yOf(MoveWord w) { return w & 31; }
constexpr uint32_t ownerOf(MoveWord w) { return w & OwnerMask; }
constexpr uint32_t directionOf(MoveWord w) { return (w >> 12) & 3; }
constexpr uint32_t defenceMaskOf(MoveWord w) { return (w >> 14) & 63; }
constexpr uint32_t maskShiftOf(MoveWord w) { return (w >> 20) & 7; }
constexpr uint32_t threatLevelOf(MoveWord w) { return (w >> 23) & 3; }
constexpr uint32_t kindOf(MoveWord w) { return (w >> 25) & 15; }
constexpr bool isForced(MoveWord w) { return (w >> 29) & 1; }

constexpr MoveWord makeCell(uint32_t x, uint32_t y) { return (x << 5) | y; }
constexpr MoveWord withOwner(MoveWord w, uint32_t owner) { return (w & ~OwnerMask) | owner; }
constexpr MoveWord withKind(MoveWord w, uint32_t kind) { return (w & ~(15u << 25)) | (kind << 25); }
constexpr MoveWord withDirection(MoveWord w, uint32_t direction) { return (w & ~(3u << 12)) | (direction << 12); }

// The identity of a pattern entry (cell, owner, direction) and of a move in the table.
constexpr uint32_t IdentityBits = 0x3fff;
constexpr uint32_t identityOf(MoveWord w) { return w & IdentityBits; }
constexpr uint32_t ttBitsOf(MoveWord w) { return w & 0xfff; }
// Index of history tables and hash keys: the cell and the X owner bit.
constexpr uint32_t historyIndex(MoveWord w) { return w & 0x7ff; }

struct ScoredMove {
    MoveWord move;
    int32_t score;
};

// Cell steps along the four line directions: horizontal, vertical, anti-diagonal, diagonal.
constexpr int directionStep[4] = {32, 1, 31, 33};

constexpr int ScoreMate = 32000;
constexpr int ScoreInfinite = 32001;
constexpr int ScoreNone = 32002;
constexpr int ScoreMateBound = 31744;
constexpr int ScoreWinLimit = 10000;
constexpr int MaxPly = 128;
constexpr int DepthNone = -6;
