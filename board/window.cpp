// Line windows: after a line's code changed, rewrite the slots of the cells whose nine-cell
// window moved and keep the ply's pattern list in step with the listed codes.
#include <algorithm>

#include "board/position.h"
#include "board/tables.h"

namespace {

constexpr int WindowReach = 4;
constexpr int ShortestWindowedLine = 5;  // shorter lines hold no five-cell window

inline LineSlot lineSlotOf(uint64_t entry) {
    return {uint8_t(codeXOf(entry)), uint8_t(codeOOf(entry)), uint8_t(valueXOf(entry)), uint8_t(valueOOf(entry))};
}

// A full list drops the entry; the matching removal later finds nothing, which is harmless.
inline void appendPattern(PlyState& state, MoveWord w) {
    if (state.patternCount < PatternCapacity) state.patternCells[state.patternCount++] = w;
}

// Order is not kept: the last entry fills the gap.
inline void removePattern(PlyState& state, MoveWord cellWord) {
    const uint32_t id = identityOf(cellWord);
    const uint64_t n = state.patternCount;
    for (uint64_t i = 0; i < n; ++i) {
        if (identityOf(state.patternCells[i]) == id) {
            state.patternCells[i] = state.patternCells[n - 1];
            state.patternCount = n - 1;
            return;
        }
    }
}

inline bool isListed(uint32_t code) { return code >= +LineCode::SplitThree; }

}  // namespace

void updateLineWindow(Line& line, int p, PlyState& state) {
    if (line.length < ShortestWindowedLine) return;
    const int first = std::max(p - WindowReach, 0);
    const int last = std::min(p + WindowReach, line.length - 1);
    for (int j = first; j <= last; ++j) {
        const uint64_t e = lineTable[windowKey(line.code, j)];
        LineSlot& slot = *line.slots[j];
        if (isListed(slot.codeX)) removePattern(state, line.cellWordX[j]);
        if (infoListFlag(infoXOf(e))) appendPattern(state, patternBitsOf(infoXOf(e)) | line.cellWordX[j]);
        if (isListed(slot.codeO)) removePattern(state, line.cellWordO[j]);
        if (infoListFlag(infoOOf(e))) appendPattern(state, patternBitsOf(infoOOf(e)) | line.cellWordO[j]);
        slot = lineSlotOf(e);
    }
}

void refreshLineWindow(Line& line, int p) {
    if (line.length < ShortestWindowedLine) return;
    const int first = std::max(p - WindowReach, 0);
    const int last = std::min(p + WindowReach, line.length - 1);
    for (int j = first; j <= last; ++j) *line.slots[j] = lineSlotOf(lineTable[windowKey(line.code, j)]);
}

void scanLine(Line& line, PlyState& state) {
    for (int j = 0; j < line.length; ++j) {
        const uint64_t e = lineTable[windowKey(line.code, j)];
        if (infoListFlag(infoXOf(e))) appendPattern(state, patternBitsOf(infoXOf(e)) | line.cellWordX[j]);
        if (infoListFlag(infoOOf(e))) appendPattern(state, patternBitsOf(infoOOf(e)) | line.cellWordO[j]);
        *line.slots[j] = lineSlotOf(e);
    }
}
