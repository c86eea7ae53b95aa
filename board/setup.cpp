// Board set-up: the empty board of a given size with its line geometry, slot references,
// static cell tables and the classes of every cell, ready for stone placement.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "board/tables.h"

namespace {

// Four guard cells of code 3 on each side of the line's cells.
constexpr uint64_t emptyLineCode(int length) { return (uint64_t(0xff) << (2 * length + 8)) | 0xff; }

void initLine(Line& line, int length, LineDirection direction) {
    line.length = uint8_t(length);
    line.code = emptyLineCode(length);
    line.wordX = withDirection(OwnerX, direction);
    line.wordO = withDirection(OwnerO, direction);
}

void setCellWords(Line& line, int position, uint32_t cell) {
    line.cellWordX[position] = line.wordX | cell;
    line.cellWordO[position] = line.wordO | cell;
}

// Adds one to every cell of every five-cell window of the line; shorter lines have none.
void countWindows(const Line& line, int32_t* counts) {
    for (int start = 0; start + 5 <= line.length; ++start)
        for (int i = start; i < start + 5; ++i) ++counts[cellOf(line.cellWordX[i])];
}

// Cells within four steps on the same column, row or diagonal, the cell itself included,
// x ascending then y ascending: exactly the cells whose windows see this one.
void buildNeighbours(Position& pos, int x, int y) {
    const int n = pos.boardSize;
    const int cell = int(makeCell(x, y));
    int count = 0;
    for (int nx = std::max(x - 4, 0); nx <= std::min(x + 4, n - 1); ++nx)
        for (int ny = std::max(y - 4, 0); ny <= std::min(y + 4, n - 1); ++ny) {
            const int dx = std::abs(nx - x), dy = std::abs(ny - y);
            if (dx == 0 || dy == 0 || dx == dy) pos.lineNeighbours[cell][count++] = uint16_t(makeCell(nx, ny));
        }
    pos.lineNeighbourCount[cell] = uint8_t(count);
}

}  // namespace

void buildLines(Position& pos) {
    const int n = pos.boardSize;
    for (int i = 0; i < n; ++i) {
        initLine(pos.verticalLines[i], n, Vertical);
        initLine(pos.horizontalLines[i], n, Horizontal);
    }
    // Lines d and 2n - 2 - d of a diagonal family have the same length.
    for (int d = 0; d < n; ++d)
        for (int line : {d, 2 * n - 2 - d}) {
            initLine(pos.antiDiagonalLines[line], d + 1, AntiDiagonal);
            initLine(pos.diagonalLines[line], d + 1, Diagonal);
        }
}

void setupBoard(Position& pos, bool rebuildNeighbours) {
    const int n = pos.boardSize;

    pos.stoneCount = 0;
    pos.sideToMove = 1;
    pos.nodes = 0;
    pos.thread = nullptr;
    pos.rootState = PlyState{};
    pos.state = &pos.rootState;
    std::memset(pos.cells, 0, sizeof pos.cells);
    std::memset(pos.cellSlots, 0, sizeof pos.cellSlots);

    buildLines(pos);

    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) {
            const uint32_t cell = makeCell(x, y);
            const int anti = x + y;
            const int antiPosition = anti < n ? x : n - 1 - y;
            const int diag = x + n - 1 - y;
            const int diagPosition = std::min(x, y);
            pos.antiDiagonalOf[cell] = LineLocator{uint8_t(anti), uint8_t(antiPosition)};
            pos.diagonalOf[cell] = LineLocator{uint8_t(diag), uint8_t(diagPosition)};
            pos.antiDiagonalCells[anti][antiPosition] = cell;
            pos.diagonalCells[diag][diagPosition] = cell;
            setCellWords(pos.verticalLines[x], y, cell);
            setCellWords(pos.horizontalLines[y], x, cell);
            setCellWords(pos.antiDiagonalLines[anti], antiPosition, cell);
            setCellWords(pos.diagonalLines[diag], diagPosition, cell);
        }

    for (int y = 0; y < n; ++y) pos.emptyRows[y] = (1u << n) - 1;

    for (int i = 0; i < n; ++i)
        for (int p = 0; p < n; ++p) {
            pos.verticalLines[i].slots[p] = &pos.cellSlots[makeCell(i, p)][slotOf(Vertical)];
            pos.horizontalLines[i].slots[p] = &pos.cellSlots[makeCell(p, i)][slotOf(Horizontal)];
        }
    for (int d = 0; d <= 2 * n - 2; ++d)
        for (int i = 0; i < pos.diagonalLines[d].length; ++i) {
            pos.diagonalLines[d].slots[i] = &pos.cellSlots[pos.diagonalCells[d][i]][slotOf(Diagonal)];
            pos.antiDiagonalLines[d].slots[i] = &pos.cellSlots[pos.antiDiagonalCells[d][i]][slotOf(AntiDiagonal)];
        }

    std::memset(pos.cellBonus, 0, sizeof pos.cellBonus);
    for (int i = 0; i < n; ++i) {
        countWindows(pos.verticalLines[i], pos.cellBonus);
        countWindows(pos.horizontalLines[i], pos.cellBonus);
    }
    for (int d = 0; d <= 2 * n - 2; ++d) {
        countWindows(pos.antiDiagonalLines[d], pos.cellBonus);
        countWindows(pos.diagonalLines[d], pos.cellBonus);
    }
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) pos.cellBonus[makeCell(x, y)] *= 4;

    if (rebuildNeighbours) {
        std::memset(pos.lineNeighbourCount, 0, sizeof pos.lineNeighbourCount);
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y) buildNeighbours(pos, x, y);
    }

    rescanAllLines(pos);

    PlyState& state = *pos.state;
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) {
            const uint32_t cell = makeCell(x, y);
            const uint8_t classByte = classByteOf(pos.cellSlots[cell]);
            state.cellClass[cell] = classByte;
            ++state.classCount[+Colour::X][classXOf(classByte)];
            ++state.classCount[+Colour::O][classOOf(classByte)];
        }
}

void resetPosition(Position& pos, uint8_t size) {
    pos.boardSize = size;
    pos.stoneCount = 0;
    pos.bestMove = MoveNone;
    pos.rootState.patternCount = 0;

    pos.params = ParamSet{};
    decodeParams(pos.params, builtinParamString);

    pos.sideToMove = 1;

    std::memset(pos.cellSlots, 0, sizeof pos.cellSlots);
    auto emptyLines = [](Line* lines, int count) {
        for (int i = 0; i < count; ++i) {
            Line& line = lines[i];
            line.length = 0;
            line.code = emptyLineCode(0);
            line.wordX = OwnerX;
            line.wordO = OwnerO;
            for (int p = 0; p < MaxLineCells; ++p) line.cellWordX[p] = line.cellWordO[p] = 0;
        }
    };
    emptyLines(pos.verticalLines, MaxLineCells);
    emptyLines(pos.horizontalLines, MaxLineCells);
    emptyLines(pos.antiDiagonalLines, DiagonalLines);
    emptyLines(pos.diagonalLines, DiagonalLines);
    std::memset(pos.antiDiagonalOf, 0, sizeof pos.antiDiagonalOf);
    std::memset(pos.diagonalOf, 0, sizeof pos.diagonalOf);

    setupBoard(pos, true);
}

void rescanAllLines(Position& pos) {
    const int n = pos.boardSize;
    // The empty board lists nothing; the list is only scratch space for scanLine.
    PlyState scratch{};
    for (int i = 0; i < n; ++i) {
        scanLine(pos.verticalLines[i], scratch);
        scanLine(pos.horizontalLines[i], scratch);
    }
    // Exactly the diagonals of five or more cells; the shorter ones keep zero slots.
    for (int d = 4; d <= 2 * n - 6; ++d) {
        scanLine(pos.antiDiagonalLines[d], scratch);
        scanLine(pos.diagonalLines[d], scratch);
    }
}
