// Line windows: after a line's code changed, rewrite the slots of the cells whose nine-cell
// window moved and keep the ply's pattern list in step with the listed codes.
#include <algorithm>

#include <emmintrin.h>

#include "board/position.h"
#include "board/tables.h"

namespace {

constexpr int WindowReach = 4;
constexpr int ShortestWindowedLine = 5;  // shorter lines hold no five-cell window

inline LineSlot lineSlotOf(uint64_t entry) {
    return {uint8_t(codeXOf(entry)), uint8_t(codeOOf(entry)), uint8_t(valueXOf(entry)), uint8_t(valueOOf(entry))};
}

// The list's count is passed as a local: slots are stored byte by byte, and byte stores may
// alias anything, so a count (or a line code) read from memory would be reloaded after each.
// A full list drops the entry; the matching removal later finds nothing, which is harmless.
inline void appendPattern(PlyState& state, uint64_t& count, MoveWord w) {
    if (count < PatternCapacity) state.patternCells[count++] = w;
}

// The lanes of the four entries from `cells` whose identity is the wanted one, a bit each.
inline unsigned lanesMatching(const MoveWord* cells, __m128i wanted) {
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
    const __m128i same = _mm_cmpeq_epi32(_mm_and_si128(words, _mm_set1_epi32(int(IdentityBits))), wanted);
    return unsigned(_mm_movemask_ps(_mm_castsi128_ps(same)));
}

// Order is not kept: the last entry fills the gap.
inline void removePattern(PlyState& state, uint64_t& count, MoveWord cellWord) {
    const __m128i wanted = _mm_set1_epi32(int(identityOf(cellWord)));
    // Whole groups of four first. A last, partial group reaches lanes that this record never
    // wrote (a record copies only the live entries): only its live lanes' hits count.
    static_assert(PatternCapacity % 4 == 0, "the last group of four lies inside the list");
    uint64_t i = 0;
    unsigned hits = 0;
    for (; i + 4 <= count; i += 4)
        if ((hits = lanesMatching(state.patternCells + i, wanted)) != 0) break;
    if (hits == 0 && i < count) hits = lanesMatching(state.patternCells + i, wanted) & ((1u << (count - i)) - 1);
    if (hits == 0) return;
    const uint64_t at = i + uint64_t(__builtin_ctz(hits));
    state.patternCells[at] = state.patternCells[--count];
}

inline bool isListed(uint32_t code) { return code >= +LineCode::SplitThree; }

}  // namespace

int updateLineWindow(Line& line, int p, PlyState& state, LineSlot* saved) {
    if (line.length < ShortestWindowedLine) return 0;
    const int first = std::max(p - WindowReach, 0);
    const int last = std::min(p + WindowReach, line.length - 1);
    const uint64_t code = line.code;
    uint64_t count = state.patternCount;
    for (int j = first; j <= last; ++j) {
        const uint64_t e = lineTable[windowKey(code, j)];
        LineSlot& slot = *line.slots[j];
        saved[j - first] = slot;
        if (isListed(slot.codeX)) removePattern(state, count, line.cellWordX[j]);
        if (infoListFlag(infoXOf(e))) appendPattern(state, count, patternBitsOf(infoXOf(e)) | line.cellWordX[j]);
        if (isListed(slot.codeO)) removePattern(state, count, line.cellWordO[j]);
        if (infoListFlag(infoOOf(e))) appendPattern(state, count, patternBitsOf(infoOOf(e)) | line.cellWordO[j]);
        slot = lineSlotOf(e);
    }
    state.patternCount = count;
    return last - first + 1;
}

int refreshLineWindow(Line& line, int p, const LineSlot* saved) {
    if (line.length < ShortestWindowedLine) return 0;
    const int first = std::max(p - WindowReach, 0);
    const int last = std::min(p + WindowReach, line.length - 1);
    for (int j = first; j <= last; ++j) *line.slots[j] = saved[j - first];
    return last - first + 1;
}

void scanLine(Line& line, PlyState& state) {
    uint64_t count = state.patternCount;
    for (int j = 0; j < line.length; ++j) {
        const uint64_t e = lineTable[windowKey(line.code, j)];
        if (infoListFlag(infoXOf(e))) appendPattern(state, count, patternBitsOf(infoXOf(e)) | line.cellWordX[j]);
        if (infoListFlag(infoOOf(e))) appendPattern(state, count, patternBitsOf(infoOOf(e)) | line.cellWordO[j]);
        *line.slots[j] = lineSlotOf(e);
    }
    state.patternCount = count;
}
