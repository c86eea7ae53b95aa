// Generation of the two pattern tables: each LineTable half from one colour's view of a
// nine-cell window, and the CellClassTable from one colour's four line codes.
#include "board/tables.h"

#include <algorithm>

uint64_t lineTable[LineTableSize];
uint8_t cellClassTable[CellClassTableSize];
uint8_t compactClassTable[CompactClassTableSize];

namespace {

// One colour's view of a cell: the other colour's stones and off-line cells both block it.
enum class Cell : uint8_t { Empty, Own, Blocked };

constexpr uint32_t EmptyCode = 0;
constexpr uint32_t XCode = 1;
constexpr uint32_t OCode = 2;

// The five-cell windows through the centre start at offsets -4 to 0; straight-four frames
// (six cells) at -4 to -1.
constexpr int FirstStart = -4;
constexpr int LastStart = 0;
constexpr int LastFrameStart = -1;

// Offsets -4 to +4; anything beyond the nine cells reads as blocked.
struct Window {
    Cell cells[9];
    constexpr Cell at(int offset) const { return offset < -4 || offset > 4 ? Cell::Blocked : cells[offset + 4]; }
    constexpr void set(int offset, Cell c) { cells[offset + 4] = c; }
};

// A set of offsets, bit offset + 4.
using OffsetSet = uint32_t;
constexpr OffsetSet offsetBit(int offset) { return 1u << (offset + 4); }

constexpr Window windowOf(uint32_t key, uint32_t ownCode) {
    Window w{};
    for (int i = 0; i < 9; ++i) {
        const uint32_t code = (key >> (2 * i)) & 3;
        w.cells[i] = code == EmptyCode ? Cell::Empty : code == ownCode ? Cell::Own : Cell::Blocked;
    }
    return w;
}

constexpr Window withOwn(Window w, int offset) {
    w.set(offset, Cell::Own);
    return w;
}

constexpr bool isFree(const Window& w, int start) {
    for (int k = start; k < start + 5; ++k)
        if (w.at(k) == Cell::Blocked) return false;
    return true;
}

constexpr bool isFull(const Window& w, int start) {
    for (int k = start; k < start + 5; ++k)
        if (w.at(k) != Cell::Own) return false;
    return true;
}

constexpr int ownCount(const Window& w, int start) {
    int n = 0;
    for (int k = start; k < start + 5; ++k) n += w.at(k) == Cell::Own;
    return n;
}

struct Run {
    int left;
    int right;
    constexpr int length() const { return right - left + 1; }
};

// The block of own stones that contains the centre; the centre must hold an own stone.
constexpr Run runThroughCentre(const Window& w) {
    Run r{0, 0};
    while (w.at(r.left - 1) == Cell::Own) --r.left;
    while (w.at(r.right + 1) == Cell::Own) ++r.right;
    return r;
}

// Empty cells that extend the run through the (placed) centre to five or more.
constexpr OffsetSet completionCells(const Window& placed) {
    OffsetSet d = 0;
    for (int k = -4; k <= 4; ++k)
        if (placed.at(k) == Cell::Empty && runThroughCentre(withOwn(placed, k)).length() >= 5) d |= offsetBit(k);
    return d;
}

// Six cells from start: both ends empty, the four inside three own stones and one empty cell.
constexpr bool isStraightFourFrame(const Window& placed, int start) {
    if (placed.at(start) != Cell::Empty || placed.at(start + 5) != Cell::Empty) return false;
    int own = 0, empty = 0;
    for (int k = start + 1; k <= start + 4; ++k) {
        own += placed.at(k) == Cell::Own;
        empty += placed.at(k) == Cell::Empty;
    }
    return own == 3 && empty == 1;
}

constexpr OffsetSet emptyCellsOfFrame(const Window& placed, int start) {
    OffsetSet s = 0;
    for (int k = start; k <= start + 5; ++k)
        if (placed.at(k) == Cell::Empty) s |= offsetBit(k);
    return s;
}

constexpr int leftmostFreeStart(const Window& w) {
    for (int t = FirstStart; t <= LastStart; ++t)
        if (isFree(w, t)) return t;
    return LastStart + 1;
}

constexpr int leftmostFullStart(const Window& w) {
    for (int t = FirstStart; t <= LastStart; ++t)
        if (isFull(w, t)) return t;
    return 0;
}

constexpr int highestOffset(OffsetSet s) {
    int k = 4;
    while (!(s & offsetBit(k))) --k;
    return k;
}

// Sum over the free windows of 3 x own count + 2, the centre counted as own.
constexpr int shapeValue(const Window& w) {
    if (w.at(0) == Cell::Blocked) return 0;
    const Window placed = withOwn(w, 0);
    int value = 0;
    for (int t = FirstStart; t <= LastStart; ++t)
        if (isFree(placed, t)) value += 3 * ownCount(placed, t) + 2;
    return value;
}

struct Half {
    LineCode code;
    int shift;  // the window start t is -shift
    OffsetSet answers;
};

constexpr Half half(LineCode code, int start, OffsetSet answers = 0) { return {code, -start, answers}; }

constexpr Half fourHalf(const Window& placed, OffsetSet d) {
    int firstFour = FirstStart;
    while (!(isFree(placed, firstFour) && ownCount(placed, firstFour) == 4)) ++firstFour;
    // Starting no further left than five before the last completion cell keeps it in the mask.
    const int start = std::max(firstFour, highestOffset(d) - 5);
    return half(d & (d - 1) ? LineCode::OpenFour : LineCode::Four, start, d);
}

constexpr Half threeHalf(const Window& placed, Run run, int firstFrame) {
    if (run.length() == 3) {
        OffsetSet common = emptyCellsOfFrame(placed, firstFrame);
        for (int t = firstFrame + 1; t <= LastFrameStart; ++t)
            if (isStraightFourFrame(placed, t)) common &= emptyCellsOfFrame(placed, t);
        return half(LineCode::OpenThree, firstFrame, common);
    }
    return half(LineCode::SplitThree, firstFrame, emptyCellsOfFrame(placed, firstFrame));
}

constexpr Half twoHalf(const Window& placed, Run run) {
    // A free window always starts left of an open pair; the bound only keeps the loop in range.
    int start = run.left - 1;
    while (start > FirstStart && !isFree(placed, start)) --start;
    return half(LineCode::Two, start);
}

// The leftmost own stone that shares a free window with the centre, and the rightmost such window.
constexpr bool looseTwoHalf(const Window& placed, Half& out) {
    for (int q = -4; q <= 4; ++q) {
        if (q == 0 || placed.at(q) != Cell::Own) continue;
        for (int t = LastStart; t >= FirstStart; --t) {
            if (t <= q && q < t + 5 && isFree(placed, t)) {
                out = half(LineCode::LooseTwo, t);
                return true;
            }
        }
    }
    return false;
}

// The line code of the centre for one colour, with the start offset and answer cells of its info.
constexpr Half classify(const Window& w) {
    const Cell centre = w.at(0);
    if (centre != Cell::Empty) {
        if (centre == Cell::Own && runThroughCentre(w).length() >= 5) return half(LineCode::InFive, leftmostFullStart(w));
        return half(LineCode::Occupied, 0);
    }
    const int firstFree = leftmostFreeStart(w);
    if (firstFree > LastStart) return half(LineCode::Dead, 0);

    const Window placed = withOwn(w, 0);
    const Run run = runThroughCentre(placed);
    if (run.length() >= 5) return half(LineCode::Five, leftmostFullStart(placed));

    const OffsetSet d = completionCells(placed);
    if (d) return fourHalf(placed, d);

    for (int t = FirstStart; t <= LastFrameStart; ++t)
        if (isStraightFourFrame(placed, t)) return threeHalf(placed, run, t);

    for (int t = FirstStart; t <= LastStart; ++t)
        if (isFree(placed, t) && ownCount(placed, t) == 3) return half(LineCode::ClosedThree, t);

    if (run.length() == 2 && placed.at(run.left - 1) == Cell::Empty && placed.at(run.right + 1) == Cell::Empty)
        return twoHalf(placed, run);

    Half loose{};
    if (looseTwoHalf(placed, loose)) return loose;
    return half(LineCode::Lone, firstFree);
}

constexpr uint8_t threatLevelOf[12] = {5, 5, 5, 4, 4, 3, 3, 3, 2, 2, 1, 0};

struct HalfFields {
    uint32_t code;
    uint32_t value;
    uint32_t info;
};

constexpr HalfFields colourHalf(uint32_t key, uint32_t ownCode) {
    const Window w = windowOf(key, ownCode);
    const Half h = classify(w);
    const uint32_t code = +h.code;
    const uint32_t mask = (h.answers >> (4 - h.shift)) & 63;
    const uint32_t info = makeInfo(mask, uint32_t(h.shift), threatLevelOf[code], code >= +LineCode::SplitThree);
    return {code, uint32_t(shapeValue(w)), info};
}

// Cells of a key by their two bits: the low bit is set for X and off-line cells, the high bit
// for O and off-line cells; both land on the low bit of each cell's pair.
constexpr uint32_t PairLowBits = 0x15555;
constexpr uint32_t lowBits(uint32_t key) { return key & PairLowBits; }
constexpr uint32_t highBits(uint32_t key) { return (key >> 1) & PairLowBits; }

// The key that X sees: O stones written as off-line cells.
constexpr uint32_t asSeenByX(uint32_t key) { return (lowBits(key) & ~highBits(key)) | highBits(key) * 3; }
// The key that O sees, written for X: O stones as X stones, X stones as off-line cells.
// A colour's half depends only on its own stones and its blockers, so the X half of this
// key is the O half of the original one.
constexpr uint32_t asSeenByO(uint32_t key) { return (highBits(key) & ~lowBits(key)) | lowBits(key) * 3; }
constexpr bool hasO(uint32_t key) { return highBits(key) & ~lowBits(key); }

CellClass classOfCodes(const int n[12]) {
    const int threes = n[+LineCode::SplitThree] + n[+LineCode::OpenThree];
    const int fours = n[+LineCode::Four];
    const int closed = n[+LineCode::ClosedThree];
    if (n[+LineCode::InFive] >= 1) return CellClass::InFive;
    if (n[+LineCode::Five] >= 1) return CellClass::Five;
    if (n[+LineCode::OpenFour] >= 1 || fours >= 2) return CellClass::OpenFour;
    if (fours == 1 && threes >= 1) return CellClass::FourThree;
    if (threes >= 2) return CellClass::DoubleThree;
    if (closed >= 1 && (threes + fours >= 1 || closed >= 2)) return CellClass::ClosedThreeCombo;
    if (fours == 1) return CellClass::Four;
    if (threes == 1) return CellClass::Three;
    return CellClass::None;
}

constexpr uint64_t lineEntryOf(uint32_t key) {
    const HalfFields x = colourHalf(key, XCode);
    const HalfFields o = colourHalf(key, OCode);
    return makeLineEntry(x.code, o.code, x.value, o.value, x.info, o.info);
}

}  // namespace

// The entry of one window straight from the rule, without the table build's shortcut. Only
// the tests call it, to check the built table; no header declares it.
uint64_t computeLineEntry(uint32_t key) { return lineEntryOf(key); }

namespace {

// A window drawn from offset -4 to +4: '.' empty, 'X', 'O', '#' off the line.
constexpr uint32_t keyOfDrawing(const char (&drawing)[10]) {
    uint32_t key = 0;
    for (int i = 0; i < 9; ++i) {
        const char c = drawing[i];
        key |= (c == 'X' ? XCode : c == 'O' ? OCode : c == '#' ? 3u : EmptyCode) << (2 * i);
    }
    return key;
}

constexpr bool drawsCodeX(const char (&drawing)[10], LineCode x) {
    return codeXOf(lineEntryOf(keyOfDrawing(drawing))) == +x;
}

constexpr bool drawsHalves(const char (&drawing)[10], LineCode x, uint32_t valueX, LineCode o, uint32_t valueO) {
    const uint64_t e = lineEntryOf(keyOfDrawing(drawing));
    return codeXOf(e) == +x && valueXOf(e) == valueX && codeOOf(e) == +o && valueOOf(e) == valueO;
}

// The pictures beside LineCode, with the centre '*' written as empty.
static_assert(drawsCodeX("....O....", LineCode::Occupied));
static_assert(drawsCodeX("..O...O..", LineCode::Dead));
static_assert(drawsCodeX(".........", LineCode::Lone));
static_assert(drawsCodeX("..X......", LineCode::LooseTwo));
static_assert(drawsCodeX("...X.....", LineCode::Two));
static_assert(drawsCodeX(".OXX.....", LineCode::ClosedThree));
static_assert(drawsCodeX("..X..X...", LineCode::SplitThree));
static_assert(drawsCodeX("..XX.....", LineCode::OpenThree));
static_assert(drawsCodeX("OXXX.....", LineCode::Four));
static_assert(drawsCodeX(".XXX.....", LineCode::OpenFour));
static_assert(drawsCodeX("XXXX.....", LineCode::Five));
static_assert(drawsCodeX("XXXXX....", LineCode::InFive));

// Windows that show how the two colours see one line, with the shape values.
static_assert(drawsHalves("...X.X...", LineCode::OpenThree, 49, LineCode::Dead, 0));
static_assert(drawsHalves(".X.X.....", LineCode::SplitThree, 43, LineCode::Lone, 5));
static_assert(drawsHalves(".XX..X...", LineCode::Four, 52, LineCode::Dead, 0));
static_assert(drawsHalves("XXXXX....", LineCode::InFive, 55, LineCode::Occupied, 0));
static_assert(drawsHalves(".....O...", LineCode::Lone, 5, LineCode::Two, 37));
static_assert(drawsHalves("#........", LineCode::Lone, 20, LineCode::Lone, 20));

}  // namespace

// Every half is the X half of one of the 3^9 keys without O stones. Those are computed first
// into their own entries' X fields; the second pass copies X fields from there. It may
// overwrite such an entry before reading it, but never changes its X fields, so the order
// of the pass does not matter and no scratch table is needed.
void buildLineTable() {
    for (uint32_t key = 0; key < LineTableSize; ++key) {
        if (hasO(key)) continue;
        const HalfFields x = colourHalf(key, XCode);
        lineTable[key] = makeLineEntry(x.code, 0, x.value, 0, x.info, 0);
    }
    for (uint32_t key = 0; key < LineTableSize; ++key) {
        const uint64_t x = lineTable[asSeenByX(key)];
        const uint64_t o = lineTable[asSeenByO(key)];
        lineTable[key] = makeLineEntry(codeXOf(x), codeXOf(o), valueXOf(x), valueXOf(o), infoXOf(x), infoXOf(o));
    }
}

void buildCellClassTable() {
    for (int a = 0; a < 12; ++a)
        for (int b = 0; b < 12; ++b)
            for (int c = 0; c < 12; ++c)
                for (int d = 0; d < 12; ++d) {
                    int n[12] = {};
                    ++n[a], ++n[b], ++n[c], ++n[d];
                    cellClassTable[a | b << 4 | c << 8 | d << 12] = uint8_t(classOfCodes(n));
                }
    for (uint32_t index = 0; index < CompactClassTableSize; ++index) {
        uint32_t full = 0;
        for (int s = 0; s < 4; ++s) {
            const uint32_t reduced = (index >> (3 * s)) & 7;
            full |= (reduced == 0 ? 0 : reduced + LastClasslessCode) << (4 * s);
        }
        compactClassTable[index] = cellClassTable[full];
    }
}
