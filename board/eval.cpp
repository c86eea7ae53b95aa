// Evaluation, threat ladder and win-race tests over the class counts and pattern list of the
// current PlyState.
#include "board/eval.h"

#include "board/tables.h"

namespace {

const uint16_t* countsOf(const Position& pos, Colour c) { return pos.state->classCount[+c]; }

// Plays M's stone on the cell of a pattern entry, asks the ladder of the other colour and
// takes the stone back. The scratch record lives only for this one move.
template <Colour M>
int32_t replyLadderAfter(Position& pos, MoveWord entry) {
    const MoveWord move = cellOf(entry) | ownerBits(M);
    PlyState scratch;
    doMove(pos, move, scratch);
    const int32_t r = M == Colour::X ? threatLadderO(pos) : threatLadderX(pos);
    undoMove(pos, move);
    return r;
}

template <Colour M>
int32_t ladder(Position& pos) {
    constexpr Colour P = other(M);
    const PlyState& s = *pos.state;
    const uint16_t* own = s.classCount[+M];
    const uint16_t* opp = s.classCount[+P];

    if (own[+CellClass::Five] > 0) return 1;
    if (opp[+CellClass::Five] >= 2) return -2;
    if (opp[+CellClass::Five] == 1) {
        // The one block is forced; the opponent's answer decides, one ply further away.
        for (uint64_t i = 0; i < s.patternCount; ++i) {
            const MoveWord e = s.patternCells[i];
            if (ownerOf(e) != ownerBits(P) || kindOf(e) != +CellClass::Five) continue;
            const int32_t r = replyLadderAfter<M>(pos, e);
            if (r == 0) return 0;
            return r > 0 ? -(r + 1) : 1 - r;
        }
        return 0;  // the five point did not fit into the pattern list
    }
    if (own[+CellClass::OpenFour] > 0) return 3;
    if (opp[+CellClass::OpenFour] >= 3 && own[+CellClass::Four] == 0 &&
        own[+CellClass::ClosedThreeCombo] == 0 && own[+CellClass::FourThree] == 0)
        return -4;

    const bool oppQuiet = opp[+CellClass::Four] == 0 && opp[+CellClass::ClosedThreeCombo] == 0 &&
                          opp[+CellClass::DoubleThree] == 0 && opp[+CellClass::FourThree] == 0;
    if (own[+CellClass::FourThree] == 0)
        return own[+CellClass::DoubleThree] > 0 && oppQuiet ? 5 : 0;
    if (oppQuiet) return 5;

    // The opponent can answer with fours of its own: try each four-three, in list order.
    for (uint64_t i = 0; i < s.patternCount; ++i) {
        const MoveWord e = s.patternCells[i];
        if (ownerOf(e) != ownerBits(M) || kindOf(e) != +CellClass::FourThree) continue;
        const int32_t r = replyLadderAfter<M>(pos, e);
        if (r < 0) return 1 - r;
    }
    return 0;
}

}  // namespace

int32_t threatLadderX(Position& pos) { return ladder<Colour::X>(pos); }
int32_t threatLadderO(Position& pos) { return ladder<Colour::O>(pos); }

int32_t threatLadder(Position& pos) {
    return pos.sideToMove ? threatLadderX(pos) : threatLadderO(pos);
}

int32_t evaluate(Position& pos) {
    const int32_t n = threatLadder(pos);
    if (n > 0) return ScoreMate - n;
    if (n < 0) return -ScoreMate - n;

    const PlyState& s = *pos.state;
    const bool xToMove = pos.sideToMove != 0;
    const int32_t mX = xToMove ? 4 : 1;
    const int32_t mO = xToMove ? 1 : 4;
    // Counts are at most 576 cells, so mX countX - mO countO fits in 16 bits, and so do the
    // weights: the eight products are one vector multiply-add, summed in 32 bits.
    int32_t weighted = 0;
    for (int k = 1; k < 9; ++k) {
        const int16_t balance = int16_t(mX * s.classCount[0][k] - mO * s.classCount[1][k]);
        weighted += int32_t(int16_t(classWeights[k])) * balance;
    }
    const int32_t sum = weighted + s.bonusSum + s.shapeSum;
    // The shift floors before the sign flips: S = -8 is -1 for X and +1 for O.
    const int32_t e = sum >> 4;
    return xToMove ? e : -e;
}

bool isThreatMove(const Position& pos, MoveWord move) {
    return classOf(pos.state->cellClass[cellOf(move)], ownerOf(move)) > +CellClass::ClosedThreeCombo;
}

bool hasWinningThreat(const Position& pos, Colour side) {
    const uint16_t* own = countsOf(pos, side);
    const uint16_t* opp = countsOf(pos, other(side));
    for (CellClass k : {CellClass::InFive, CellClass::Five, CellClass::OpenFour}) {
        if (own[+k] > 0) return true;
        if (opp[+k] > 0) return false;
    }
    // At the last level the opponent's double threats are not weighed.
    return own[+CellClass::DoubleThree] > 0 || own[+CellClass::FourThree] > 0;
}

bool isUnderThreat(const Position& pos, Colour side) {
    const uint16_t* own = countsOf(pos, side);
    const uint16_t* opp = countsOf(pos, other(side));
    // At each level an own threat answers first; a level the opponent holds is settled by the
    // race test asked for the opponent.
    for (CellClass k : {CellClass::InFive, CellClass::Five, CellClass::OpenFour}) {
        if (own[+k] > 0) return false;
        if (opp[+k] > 0) return hasWinningThreat(pos, other(side));
    }
    if (own[+CellClass::DoubleThree] > 0 || own[+CellClass::FourThree] > 0) return false;
    return hasWinningThreat(pos, other(side));
}
