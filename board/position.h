// The board as the search sees it: a Position with its lines, per-cell slots and static
// geometry, and the chain of PlyState records that stone placement keeps up to date.
// A Position is built in place and never copied as a whole; every table is inline.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <emmintrin.h>  // every build targets SSE2: x86-64, and -msse2 on 32-bit x86

#include "board/move.h"
#include "board/params.h"
#include "board/tables.h"

class SearchThread;

constexpr int MaxCells = 768;      // 24 columns of 32 cells: x and y below 24
constexpr int MaxLineCells = 24;
constexpr int DiagonalLines = 47;
constexpr int PatternCapacity = 80;
constexpr int MaxNeighbours = 33;
constexpr int MaxStoneBoardSize = 20;  // stone masks, near masks and generator bitmaps stop here

// The four line directions; a cell's slot for a direction is the direction XOR 1.
enum LineDirection : uint32_t { Horizontal = 0, Vertical = 1, AntiDiagonal = 2, Diagonal = 3 };
constexpr int slotOf(LineDirection d) { return int(d) ^ 1; }

// The low half of a LineTable entry, stored as it stands.
struct LineSlot {
    uint8_t codeX;
    uint8_t codeO;
    uint8_t valueX;
    uint8_t valueO;
};
static_assert(sizeof(LineSlot) == 4, "a slot is the low half of a table entry");

struct LineLocator {
    uint8_t line;
    uint8_t position;
};

struct Line {
    // Two bits per cell, position p at bit 2(p+4); four guard cells of code 3 at each end.
    uint64_t code;
    uint8_t length;
    uint32_t wordX;
    uint32_t wordO;
    uint32_t cellWordX[32];
    uint32_t cellWordO[32];
    LineSlot* slots[MaxLineCells];
};

struct alignas(64) PlyState {
    uint32_t nearMask[24];      // index row + 2, bit column + 2
    uint16_t classCount[2][9];  // per colour, cells of each CellClass
    uint8_t cellClass[MaxCells];  // X class in the low nibble, O class in the high nibble
    int32_t bonusSum;
    int32_t shapeSum;
    uint64_t key;
    uint64_t patternCount;
    MoveWord patternCells[PatternCapacity];
    PlyState* prev;
};
static_assert(sizeof(PlyState) == 1280, "the ply record is 1280 bytes on both word sizes");

struct Position {
    PlyState rootState;
    uint64_t stoneCount;
    MoveWord bestMove;
    uint8_t boardSize;
    ParamSet params;
    uint64_t nodes;
    SearchThread* thread;
    PlyState* state;
    // 1 when X is to move, 0 when O is: the opposite of Colour (Colour::X is 0), so read it
    // through sideColour rather than as a colour index.
    uint8_t sideToMove;
    uint16_t cells[MaxCells];
    LineSlot cellSlots[MaxCells][4];  // slot 0 vertical, 1 horizontal, 2 diagonal, 3 anti-diagonal
    uint32_t emptyRows[32];           // per row y, bit x set for an empty board cell
    Line verticalLines[MaxLineCells];
    Line horizontalLines[MaxLineCells];
    Line antiDiagonalLines[DiagonalLines];
    Line diagonalLines[DiagonalLines];
    LineLocator antiDiagonalOf[1024];
    LineLocator diagonalOf[1024];
    uint32_t antiDiagonalCells[DiagonalLines][32];
    uint32_t diagonalCells[DiagonalLines][32];
    int32_t cellBonus[MaxCells];
    uint8_t lineNeighbourCount[MaxCells];
    uint16_t lineNeighbours[MaxCells][MaxNeighbours];
    // Per stone count, the slots that placing the stone of that count overwrote (the four lines
    // in placement order): taking a move back writes them back instead of recomputing them.
    LineSlot undoSlots[MaxStoneBoardSize * MaxStoneBoardSize][4 * 9];
};

// A cell's class byte: the X class in the low nibble, the O class in the high nibble.
constexpr unsigned classXOf(uint8_t classByte) { return classByte & 15; }
constexpr unsigned classOOf(uint8_t classByte) { return classByte >> 4; }
// The owner's class, chosen by a shift rather than a branch: the pattern list mixes both
// colours in no order, so a branch on the owner would be mispredicted half the time.
constexpr unsigned classOf(uint8_t classByte, uint32_t owner) {
    return (classByte >> (4 * unsigned(owner != OwnerX))) & 15;
}

// The class byte of a cell from its four slots: what the CellClassTable gives each colour's
// four codes, read from its compact copy.
inline uint8_t classByteOf(const LineSlot (&slots)[4]) {
    // The four slots in one register, each code reduced for the compact table; each slot's
    // two codes become two 16-bit lanes, scaled by 8^s, and the sum over the slots holds the X
    // index in its low and the O index in its high 16 bits (reduced codes stay below 8).
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(slots));
    const __m128i reduced = _mm_subs_epu8(v, _mm_set1_epi8(char(LastClasslessCode)));
    const __m128i codes = _mm_or_si128(_mm_and_si128(reduced, _mm_set1_epi32(0xff)),
                                       _mm_and_si128(_mm_slli_epi32(reduced, 8), _mm_set1_epi32(0xff0000)));
    __m128i sum = _mm_mullo_epi16(codes, _mm_setr_epi16(1, 1, 8, 8, 64, 64, 512, 512));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    const uint32_t indices = uint32_t(_mm_cvtsi128_si32(sum));
    return uint8_t(compactClassTable[indices & 0xffff] | compactClassTable[indices >> 16] << 4);
}

// Whether a word's cell lies on this board. The arrays reach beyond it, and a cell there
// reads as empty, so a word from a larger board's game passes every other test.
inline bool isOnBoard(const Position& pos, MoveWord w) {
    return xOf(w) < pos.boardSize && yOf(w) < pos.boardSize;
}

// The colour whose turn it is, and the other one.
inline Colour sideColour(const Position& pos) { return pos.sideToMove ? Colour::X : Colour::O; }
// A question about the opponent is asked by passing this colour to it (hasWinningThreat,
// isUnderThreat), never by flipping sideToMove around the call.
inline Colour opponentColour(const Position& pos) { return other(sideColour(pos)); }

// Board set-up.
void buildLines(Position& pos);
void setupBoard(Position& pos, bool rebuildNeighbours);
void resetPosition(Position& pos, uint8_t size);
void rescanAllLines(Position& pos);

// Line windows: rewrite the slots around position p of a line after its code changed.
// updateLineWindow copies the slots it overwrites to saved; refreshLineWindow, after the stone
// was lifted, writes them back, which is what the lifted line's windows give again. Both return
// the number of slots, 0 for a line too short for a window.
int updateLineWindow(Line& line, int p, PlyState& state, LineSlot* saved);
int refreshLineWindow(Line& line, int p, const LineSlot* saved);
void scanLine(Line& line, PlyState& state);

// Stones and moves.
extern const std::array<uint64_t, 2048> zobristKeys;
constexpr uint64_t sideKey = 0x50f3f835fc7b73bcULL;

void placeStoneX(Position& pos, MoveWord w);
void placeStoneO(Position& pos, MoveWord w);
// The stone of the word's owner: X for the X owner bits, O otherwise.
void placeStoneOf(Position& pos, MoveWord w);
// Places the stones of a cell array (indexed by cell, values CellX/CellO) on the board in
// column-major order, the order that fixes the pattern list of a rebuilt board.
void replayStones(Position& pos, const uint16_t* cells);
// The hash key of the position after the side to move plays w; the search prefetches its
// table cluster with it before doMove.
inline uint64_t keyAfterMove(const Position& pos, MoveWord w) {
    return pos.state->key ^ sideKey ^ zobristKeys[historyIndex(w)];
}
void doMove(Position& pos, MoveWord w, PlyState& record);
void undoMove(Position& pos, MoveWord w);
// A pass, for the search's null move: the record becomes current with the opponent to move.
void doNullMove(Position& pos, PlyState& record);
void undoNullMove(Position& pos);
void copyPosition(Position& dst, const Position& src, PlyState& record, SearchThread* thread);
