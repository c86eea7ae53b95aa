// Stone placement and removal with incremental upkeep of line codes, slots, classes, class
// counts, evaluation sums, pattern kinds and near masks; moves for the search; position copies.
#include <array>
#include <cstddef>
#include <cstring>

#include "board/position.h"
#include "board/tables.h"

namespace {

// Per line position 0 to 20: the code bits of an X stone, of an O stone, and the mask that
// clears the position. Positions from 21 on have none: stones need boards of at most 20.
struct LineStoneMask {
    uint64_t stone[2];  // indexed by Colour
    uint64_t clear;
};
constexpr int StoneMaskCount = MaxStoneBoardSize + 1;

constexpr std::array<LineStoneMask, StoneMaskCount> makeLineStoneMasks() {
    std::array<LineStoneMask, StoneMaskCount> masks{};
    for (int p = 0; p < StoneMaskCount; ++p) {
        const int shift = 2 * (p + 4);
        masks[p].stone[+Colour::X] = uint64_t(1) << shift;
        masks[p].stone[+Colour::O] = uint64_t(2) << shift;
        masks[p].clear = ~(uint64_t(3) << shift);
    }
    return masks;
}
constexpr std::array<LineStoneMask, StoneMaskCount> lineStoneMasks = makeLineStoneMasks();

// Rows y - 2 to y + 2 around a stone at column x, bit k standing for column x + k - 2: the
// cells within two steps along a row, column or diagonal, the stone's own cell left out.
constexpr uint32_t nearStencil[5] = {21, 14, 27, 14, 21};

// Calls f(line, position) for the four lines through the cell, in the order that stone
// placement and removal both follow: horizontal, vertical, anti-diagonal, diagonal.
template <typename F>
inline void forEachLineThrough(Position& pos, uint32_t cell, F f) {
    const uint32_t x = xOf(cell), y = yOf(cell);
    f(pos.horizontalLines[y], int(x));
    f(pos.verticalLines[x], int(y));
    const LineLocator anti = pos.antiDiagonalOf[cell];
    f(pos.antiDiagonalLines[anti.line], int(anti.position));
    const LineLocator diag = pos.diagonalOf[cell];
    f(pos.diagonalLines[diag.line], int(diag.position));
}

template <Colour C>
inline void placeStone(Position& pos, MoveWord w) {
    const uint32_t cell = cellOf(w), x = xOf(w), y = yOf(w);
    PlyState& state = *pos.state;
    const uint16_t* neighbours = pos.lineNeighbours[cell];
    const int neighbourCount = pos.lineNeighbourCount[cell];

    ++pos.stoneCount;

    pos.cells[cell] = C == Colour::X ? CellX : CellO;
    pos.emptyRows[y] &= ~(1u << x);

    LineSlot* saved = pos.undoSlots[pos.stoneCount - 1];
    forEachLineThrough(pos, cell, [&state, &saved](Line& line, int p) {
        line.code |= lineStoneMasks[p].stone[+C];
        saved += updateLineWindow(line, p, state, saved);
    });

    // Only a neighbour whose class changed moves between the counts, so the counts keep
    // matching the board without a recount, and the unchanged majority costs no count update.
    for (int i = 0; i < neighbourCount; ++i) {
        const uint16_t n = neighbours[i];
        const uint8_t before = state.cellClass[n];
        const uint8_t after = classByteOf(pos.cellSlots[n]);
        if (after == before) continue;
        state.cellClass[n] = after;
        --state.classCount[+Colour::X][classXOf(before)];
        --state.classCount[+Colour::O][classOOf(before)];
        ++state.classCount[+Colour::X][classXOf(after)];
        ++state.classCount[+Colour::O][classOOf(after)];
    }

    const LineSlot* slots = pos.cellSlots[cell];
    if (C == Colour::X) {
        state.shapeSum += slots[0].valueX + slots[1].valueX + slots[2].valueX + slots[3].valueX;
        state.bonusSum += pos.cellBonus[cell];
    } else {
        state.shapeSum -= slots[0].valueO + slots[1].valueO + slots[2].valueO + slots[3].valueO;
        state.bonusSum -= pos.cellBonus[cell];
    }

    // New entries arrive with kind 0, and older ones may sit on cells whose class changed.
    // An entry's owner bits are 0x400 or 0x800, so its bit 11 alone picks the class nibble.
    const MoveWord* const end = state.patternCells + state.patternCount;
    for (MoveWord* e = state.patternCells; e != end; ++e) {
        const uint32_t nibbleShift = (*e >> 9) & 4;
        *e = withKind(*e, (state.cellClass[cellOf(*e)] >> nibbleShift) & 15);
    }

    for (int k = 0; k < 5; ++k) state.nearMask[y + k] |= nearStencil[k] << x;
}

}  // namespace

void placeStoneX(Position& pos, MoveWord w) { placeStone<Colour::X>(pos, w); }
void placeStoneO(Position& pos, MoveWord w) { placeStone<Colour::O>(pos, w); }

void placeStoneOf(Position& pos, MoveWord w) {
    if (ownerOf(w) == OwnerX)
        placeStoneX(pos, w);
    else
        placeStoneO(pos, w);
}

void replayStones(Position& pos, const uint16_t* cells) {
    const uint32_t n = pos.boardSize;
    for (uint32_t x = 0; x < n; ++x)
        for (uint32_t y = 0; y < n; ++y) {
            const MoveWord cell = makeCell(x, y);
            if (cells[cell] != CellEmpty) placeStoneOf(pos, withOwner(cell, cells[cell]));
        }
}

// The fields that doMove copies as one block: everything in front of the key.
constexpr size_t PlyStateHeadBytes = offsetof(PlyState, shapeSum) + sizeof(int32_t);
static_assert(offsetof(PlyState, nearMask) == 0 && offsetof(PlyState, bonusSum) + 4 == offsetof(PlyState, shapeSum),
              "the copied head runs from nearMask to shapeSum without gaps in between");

// Makes record the current one, a copy of the current record under a new key. Only the live
// pattern entries are copied: the list's search masks off whatever lies past them.
inline void pushRecord(Position& pos, PlyState& record, uint64_t key) {
    PlyState& state = *pos.state;
    record.patternCount = state.patternCount;
    std::memcpy(record.patternCells, state.patternCells, size_t(state.patternCount) * sizeof(MoveWord));
    std::memcpy(&record, &state, PlyStateHeadBytes);
    record.prev = &state;
    record.key = key;
    pos.state = &record;
}

void doMove(Position& pos, MoveWord w, PlyState& record) {
    ++pos.nodes;
    pushRecord(pos, record, keyAfterMove(pos, w));
    placeStoneOf(pos, w);
    pos.sideToMove ^= 1;
}

void undoMove(Position& pos, MoveWord w) {
    const uint32_t cell = cellOf(w);
    pos.sideToMove ^= 1;
    pos.cells[cell] = CellEmpty;
    pos.emptyRows[yOf(w)] |= 1u << xOf(w);
    // The slots are those that the placement saved, which are exactly what the lifted lines
    // would give again; everything in the record comes back with prev.
    --pos.stoneCount;
    const LineSlot* saved = pos.undoSlots[pos.stoneCount];
    forEachLineThrough(pos, cell, [&saved](Line& line, int p) {
        line.code &= lineStoneMasks[p].clear;
        saved += refreshLineWindow(line, p, saved);
    });
    pos.state = pos.state->prev;
}

void copyPosition(Position& dst, const Position& src, PlyState& record, SearchThread* thread) {
    record = PlyState{};
    dst.state = &record;

    const bool sizeChanged = dst.boardSize != src.boardSize;
    dst.boardSize = src.boardSize;
    setupBoard(dst, sizeChanged);

    // Column-major replay of both colours in one pass fixes the order of the pattern list; the
    // key is that of the stones, whatever their order.
    replayStones(dst, src.cells);
    // Cells off the board are empty, so the whole columns of the board can be read.
    const uint32_t cellCount = uint32_t(dst.boardSize) * 32;
    for (uint32_t cell = 0; cell < cellCount; ++cell) {
        const uint16_t value = src.cells[cell];
        if (value != CellEmpty) dst.state->key ^= zobristKeys[historyIndex(withOwner(cell, value))];
    }

    dst.thread = thread;
    dst.sideToMove = src.sideToMove;
    if (dst.sideToMove == 0) dst.state->key ^= sideKey;
    dst.state->bonusSum = 0;
    dst.state->shapeSum = 0;
}

// The side to move passes: the same board with the opponent to move. Unlike doMove it counts no
// node and places nothing, so only the record's key changes.
void doNullMove(Position& pos, PlyState& record) {
    pushRecord(pos, record, pos.state->key ^ sideKey);
    pos.sideToMove ^= 1;
}

void undoNullMove(Position& pos) {
    pos.sideToMove ^= 1;
    pos.state = pos.state->prev;
}
