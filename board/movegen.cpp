// Move generators over the pattern list and the near-stone masks; every colour twin is one
// template instantiated for X and O.
#include "board/movegen.h"

#include <cstdlib>

#include "board/eval.h"
#include "board/tables.h"

namespace {

unsigned lowestBit(uint32_t mask) { return unsigned(__builtin_ctz(mask)); }

bool isFourOrFivePoint(MoveWord e) {
    const uint32_t level = threatLevelOf(e);
    return level == 1 || level == 2;
}

ScoredMove* put(ScoredMove* out, MoveWord w) {
    out->move = w;
    return out + 1;
}

template <Colour M>
ScoredMove* expandPatternCell(MoveWord word, ScoredMove* out) {
    out = put(out, withOwner(word, ownerBits(M)));
    const int step = directionStep[directionOf(word)];
    const int shift = int(maskShiftOf(word));
    const MoveWord upper = (word & ~(OwnerMask | 0x3ffu)) | ownerBits(M);
    for (uint32_t mask = defenceMaskOf(word); mask != 0; mask &= mask - 1) {
        const int offset = int(lowestBit(mask)) - shift;
        out = put(out, upper | MoveWord(int(cellOf(word)) + offset * step));
    }
    return out;
}

template <Colour M>
ScoredMove* genQuietMoves(const Position& pos, ScoredMove* out) {
    const int n = pos.boardSize;
    if (pos.stoneCount == 0) {
        const MoveWord centre = makeCell(uint32_t(n / 2), uint32_t(n / 2));
        return put(out, centre | ownerBits(sideColour(pos)));
    }
    const PlyState& s = *pos.state;
    for (int y = 0; y < n; ++y) {
        // nearMask rows and columns are offset by two so stencils near the edge fit.
        const uint32_t candidates = (s.nearMask[y + 2] >> 2) & pos.emptyRows[y];
        for (uint32_t mask = candidates; mask != 0; mask &= mask - 1) {
            const MoveWord cell = makeCell(lowestBit(mask), uint32_t(y));
            if (classOf(s.cellClass[cell], ownerBits(M)) == +CellClass::None) out = put(out, cell | ownerBits(M));
        }
    }
    return out;
}

// Double threats of colour C for mover M: with a single such cell it is worth listing its
// defence cells too; with several, the cells alone. The other colour's four and five points
// come along because they outrank any double threat.
template <Colour M, Colour C>
ScoredMove* genDoubleThreats(const Position& pos, ScoredMove* out) {
    const PlyState& s = *pos.state;
    const uint16_t* counts = s.classCount[+C];
    const unsigned n = counts[+CellClass::DoubleThree] + counts[+CellClass::FourThree];
    if (n == 0) return out;
    for (uint64_t i = 0; i < s.patternCount; ++i) {
        const MoveWord e = s.patternCells[i];
        if (ownerOf(e) == ownerBits(C)) {
            const unsigned kind = kindOf(e);
            if (kind != +CellClass::DoubleThree && kind != +CellClass::FourThree) continue;
            out = n == 1 ? expandPatternCell<M>(e, out) : put(out, withOwner(e, ownerBits(M)));
        } else if (ownerOf(e) == ownerBits(other(C)) && isFourOrFivePoint(e)) {
            out = put(out, withOwner(e, ownerBits(M)));
        }
    }
    return out;
}

// Stages a and b: the five points of colour C and any five already standing, as forced replies.
template <Colour M>
ScoredMove* fivePoints(const PlyState& s, Colour c, ScoredMove* out) {
    for (uint64_t i = 0; i < s.patternCount; ++i) {
        const MoveWord e = s.patternCells[i];
        const unsigned kind = kindOf(e);
        if ((kind == +CellClass::Five && ownerOf(e) == ownerBits(c)) || kind == +CellClass::InFive)
            out = put(out, withOwner(e, ownerBits(M)) | ForcedBit);
    }
    return out;
}

// Stages c and d: the open-four points of colour C (with their defence cells when there is
// only one) and the four and five points of the other colour.
template <Colour M>
ScoredMove* openFourPoints(const PlyState& s, Colour c, ScoredMove* out) {
    const bool single = s.classCount[+c][+CellClass::OpenFour] == 1;
    for (uint64_t i = 0; i < s.patternCount; ++i) {
        const MoveWord e = s.patternCells[i];
        if (ownerOf(e) == ownerBits(c)) {
            if (kindOf(e) != +CellClass::OpenFour) continue;
            out = single ? expandPatternCell<M>(e, out) : put(out, withOwner(e, ownerBits(M)));
        } else if (ownerOf(e) == ownerBits(other(c)) && isFourOrFivePoint(e)) {
            out = put(out, withOwner(e, ownerBits(M)));
        }
    }
    return out;
}

template <Colour M>
ScoredMove* genDefence(const Position& pos, ScoredMove* out) {
    constexpr Colour P = other(M);
    const PlyState& s = *pos.state;
    const uint16_t* own = s.classCount[+M];
    const uint16_t* opp = s.classCount[+P];
    ScoredMove* end = out;
    if (own[+CellClass::Five] + own[+CellClass::InFive] > 0) {
        end = fivePoints<M>(s, M, out);
        if (end != out) return uniqueMoves(out, end);
    }
    if (opp[+CellClass::Five] + opp[+CellClass::InFive] > 0) {
        end = fivePoints<M>(s, P, out);
        if (end != out) return uniqueMoves(out, end);
    }
    if (own[+CellClass::OpenFour] > 0) {
        end = openFourPoints<M>(s, M, out);
        if (end != out) return uniqueMoves(out, end);
    }
    if (opp[+CellClass::OpenFour] > 0) {
        end = openFourPoints<M>(s, P, out);
        if (end != out) return uniqueMoves(out, end);
    }
    end = genDoubleThreats<M, M>(pos, out);
    if (end == out) end = genDoubleThreats<M, P>(pos, out);
    return uniqueMoves(out, end);
}

}  // namespace

bool isNearOnLine(MoveWord a, MoveWord b) {
    const int xa = int(xOf(a)), ya = int(yOf(a));
    const int xb = int(xOf(b)), yb = int(yOf(b));
    const int dx = std::abs(xa - xb), dy = std::abs(ya - yb);
    if (dx == 0) return dy <= 3;
    if (dy == 0) return dx <= 3;
    return dx == dy && dx <= 3;
}

ScoredMove* uniqueMoves(ScoredMove* begin, ScoredMove* end) {
    // One bit per cell of a board of at most 20 rows: row y, bit x.
    uint32_t seen[MaxStoneBoardSize] = {};
    ScoredMove* out = begin;
    for (ScoredMove* in = begin; in != end; ++in) {
        const MoveWord w = in->move;
        if (kindOf(w) == +CellClass::InFive) return begin;  // a five stands: nothing to play
        const uint32_t bit = 1u << xOf(w);
        uint32_t& row = seen[yOf(w)];
        if (row & bit) continue;
        row |= bit;
        out->move = w;
        ++out;
    }
    return out;
}

ScoredMove* expandPatternCellX(MoveWord word, ScoredMove* out) {
    return expandPatternCell<Colour::X>(word, out);
}
ScoredMove* expandPatternCellO(MoveWord word, ScoredMove* out) {
    return expandPatternCell<Colour::O>(word, out);
}

ScoredMove* genOwnPatternMoves(const Position& pos, ScoredMove* out) {
    const Colour m = sideColour(pos);
    const PlyState& s = *pos.state;
    const unsigned cells = unsigned(pos.boardSize) * pos.boardSize;
    if (s.classCount[+m][+CellClass::None] == cells) return out;
    ScoredMove* end = out;
    for (uint64_t i = 0; i < s.patternCount; ++i)
        if (ownerOf(s.patternCells[i]) == ownerBits(m)) end = put(end, s.patternCells[i]);
    return uniqueMoves(out, end);
}

ScoredMove* genQuietMovesX(const Position& pos, ScoredMove* out) {
    return genQuietMoves<Colour::X>(pos, out);
}
ScoredMove* genQuietMovesO(const Position& pos, ScoredMove* out) {
    return genQuietMoves<Colour::O>(pos, out);
}

ScoredMove* genOwnDoubleThreatsX(const Position& pos, ScoredMove* out) {
    return genDoubleThreats<Colour::X, Colour::X>(pos, out);
}
ScoredMove* genDoubleThreatBlocksX(const Position& pos, ScoredMove* out) {
    return genDoubleThreats<Colour::X, Colour::O>(pos, out);
}
ScoredMove* genOwnDoubleThreatsO(const Position& pos, ScoredMove* out) {
    return genDoubleThreats<Colour::O, Colour::O>(pos, out);
}
ScoredMove* genDoubleThreatBlocksO(const Position& pos, ScoredMove* out) {
    return genDoubleThreats<Colour::O, Colour::X>(pos, out);
}

ScoredMove* genDefenceMoves(const Position& pos, ScoredMove* out) {
    return pos.sideToMove ? genDefence<Colour::X>(pos, out) : genDefence<Colour::O>(pos, out);
}

ScoredMove* genAllMoves(const Position& pos, ScoredMove* out) {
    if (hasWinningThreat(pos)) return genOwnPatternMoves(pos, out);
    if (hasWinningThreat(pos, opponentColour(pos))) return genDefenceMoves(pos, out);
    ScoredMove* end = genOwnPatternMoves(pos, out);
    // Quiet cells have class None for the mover, so they never repeat a pattern cell.
    return pos.sideToMove ? genQuietMovesX(pos, end) : genQuietMovesO(pos, end);
}
