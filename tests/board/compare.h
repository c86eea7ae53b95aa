// Field-by-field comparison of two positions' boards and current records, for tests that
// check incremental upkeep against a position rebuilt from scratch.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixture.h"

// Copies the record's pattern cells and sorts them, so two lists holding the same cells in a
// different order compare equal. Duplicates are kept, so a cell listed twice still differs from a
// cell listed once.
inline std::vector<MoveWord> sortedPatternList(const PlyState& state) {
    std::vector<MoveWord> list(state.patternCells, state.patternCells + state.patternCount);
    std::sort(list.begin(), list.end());
    return list;
}

// Formats a cell as "(x,y)", using the same order as the board strings' column and row.
inline std::string cellName(uint32_t cell) {
    return "(" + std::to_string(xOf(cell)) + "," + std::to_string(yOf(cell)) + ")";
}

// Compares what is a function of the stones and the side to move alone: cells, empty rows,
// line codes, slots, classes, class counts, near masks, key and the pattern list as a set.
// The evaluation sums depend on the order of play and are left out.
inline ::testing::AssertionResult sameBoardAndRecord(const Position& a, const Position& b) {
    // Every failure message ends with board a, the position under test.
    auto fail = [&a](const std::string& what) {
        return ::testing::AssertionFailure() << what << " on the board" << showBoard(a);
    };
    // Sizes are compared before n is taken from a, so the loops below cover the same range on both
    // positions.
    if (a.boardSize != b.boardSize) return fail("board sizes differ");
    const int n = a.boardSize;
    if (a.stoneCount != b.stoneCount) return fail("stone counts differ");
    if (a.sideToMove != b.sideToMove) return fail("sides to move differ");
    for (int y = 0; y < n; ++y)
        if (a.emptyRows[y] != b.emptyRows[y]) return fail("empty row " + std::to_string(y) + " differs");

    // Only the current record of each position is compared, not earlier plies.
    const PlyState& sa = *a.state;
    const PlyState& sb = *b.state;
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) {
            const uint32_t cell = makeCell(uint32_t(x), uint32_t(y));
            if (a.cells[cell] != b.cells[cell]) return fail("cell " + cellName(cell) + " differs");
            // All four slots of the cell are compared, each on both colours' codes and values. The
            // message shows a's figures first and the rebuilt ones after.
            for (int s = 0; s < 4; ++s) {
                const LineSlot& p = a.cellSlots[cell][s];
                const LineSlot& q = b.cellSlots[cell][s];
                if (p.codeX != q.codeX || p.codeO != q.codeO || p.valueX != q.valueX || p.valueO != q.valueO) {
                    std::ostringstream what;
                    what << "slot " << s << " of " << cellName(cell) << ": codes " << int(p.codeX) << "/"
                         << int(p.codeO) << " values " << int(p.valueX) << "/" << int(p.valueO) << ", rebuilt "
                         << int(q.codeX) << "/" << int(q.codeO) << " values " << int(q.valueX) << "/"
                         << int(q.valueO);
                    return fail(what.str());
                }
            }
            if (sa.cellClass[cell] != sb.cellClass[cell])
                return fail("class byte of " + cellName(cell) + ": " + std::to_string(sa.cellClass[cell]) +
                            ", rebuilt " + std::to_string(sb.cellClass[cell]));
        }
    // There are n columns and n rows.
    for (int i = 0; i < n; ++i) {
        if (a.verticalLines[i].code != b.verticalLines[i].code) return fail("column code " + std::to_string(i));
        if (a.horizontalLines[i].code != b.horizontalLines[i].code) return fail("row code " + std::to_string(i));
    }
    // Each diagonal direction has 2n - 1 lines, indexed from 0 to 2n - 2. For n = 10 that gives 19
    // lines each way.
    for (int d = 0; d <= 2 * n - 2; ++d) {
        if (a.antiDiagonalLines[d].code != b.antiDiagonalLines[d].code) return fail("anti-diagonal code " + std::to_string(d));
        if (a.diagonalLines[d].code != b.diagonalLines[d].code) return fail("diagonal code " + std::to_string(d));
    }
    // Class counts are kept per colour, with 9 classes for each.
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 9; ++k)
            if (sa.classCount[c][k] != sb.classCount[c][k])
                return fail("count of class " + std::to_string(k) + " of colour " + std::to_string(c) + ": " +
                            std::to_string(sa.classCount[c][k]) + ", rebuilt " + std::to_string(sb.classCount[c][k]));
    for (int i = 0; i < 24; ++i)
        if (sa.nearMask[i] != sb.nearMask[i]) return fail("near mask " + std::to_string(i) + " differs");
    if (sa.key != sb.key) return fail("keys differ");
    // The lists are compared as sorted vectors. On a mismatch both are printed so the extra or
    // missing cells can be spotted.
    if (sortedPatternList(sa) != sortedPatternList(sb)) {
        std::ostringstream what;
        what << "pattern lists differ:";
        // std::hex stays set on the stream, so every cell printed after this point, the rebuilt
        // list included, appears in hexadecimal.
        for (MoveWord w : sortedPatternList(sa)) what << " " << std::hex << w;
        what << " | rebuilt:";
        for (MoveWord w : sortedPatternList(sb)) what << " " << std::hex << w;
        return fail(what.str());
    }
    return ::testing::AssertionSuccess();
}
