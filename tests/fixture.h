// Test fixture for board tests: heap-allocated positions and boards drawn as text, one
// string per row (row y = index of the string, column x = index of the character).
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/position.h"

using Rows = std::vector<std::string>;
using PositionPtr = std::unique_ptr<Position>;

// A freshly reset empty board of the given size. A Position is far too large for a test's
// stack, so it always lives on the heap.
inline PositionPtr newPosition(int size) {
    PositionPtr pos(new Position());
    resetPosition(*pos, uint8_t(size));
    return pos;
}

// Places the stones drawn in rows ('X', 'O', '.' for empty) with placeStoneX/placeStoneO, row
// by row and left to right, the first row at y = top and the first character at x = left.
// The side to move is left as it was.
inline void placeRows(Position& pos, const Rows& rows, int left = 0, int top = 0) {
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            const char c = rows[y][x];
            const MoveWord cell = makeCell(uint32_t(left + int(x)), uint32_t(top + int(y)));
            if (c == 'X')
                placeStoneX(pos, cell);
            else if (c == 'O')
                placeStoneO(pos, cell);
            else if (c != '.')
                throw std::invalid_argument(std::string("board rows hold only X, O and '.', not '") + c + "'");
        }
}

// A board as large as the drawing (one row per cell row; every row that long) with its stones
// placed in place, the given colour to move. Its key is not maintained (see copiedPosition).
inline PositionPtr boardFromRows(const Rows& rows, Colour toMove = Colour::X) {
    for (const std::string& row : rows)
        if (row.size() != rows.size()) throw std::invalid_argument("a drawn board is square: row '" + row + "'");
    PositionPtr pos = newPosition(int(rows.size()));
    placeRows(*pos, rows);
    pos->sideToMove = toMove == Colour::X ? 1 : 0;
    return pos;
}

// A search copy of a board made by copyPosition: its own key, its list in replay order, zero
// evaluation sums, rootState current.
inline PositionPtr copiedPosition(const Position& src) {
    PositionPtr pos = newPosition(src.boardSize);
    PlyState record{};
    copyPosition(*pos, src, record, nullptr);
    return pos;
}

// The stones of a board as rows, for comparisons and failure messages.
inline Rows boardRows(const Position& pos) {
    Rows rows(pos.boardSize, std::string(pos.boardSize, '.'));
    for (int y = 0; y < pos.boardSize; ++y)
        for (int x = 0; x < pos.boardSize; ++x) {
            const uint16_t value = pos.cells[makeCell(uint32_t(x), uint32_t(y))];
            if (value == CellX) rows[y][x] = 'X';
            if (value == CellO) rows[y][x] = 'O';
        }
    return rows;
}

// The board as one block of text, a row per line, for a failure message.
inline std::string showBoard(const Position& pos) {
    std::string text = "\n";
    for (const std::string& row : boardRows(pos)) text += row + "\n";
    return text;
}
