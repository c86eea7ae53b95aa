// Static evaluation, the threat ladder (a forced-win search over the strongest threats) and
// the win-race tests the search asks at every node. All read the current PlyState.
#pragma once

#include <cstdint>

#include "board/move.h"
#include "board/position.h"

// Weight of one cell of each CellClass in the evaluation sum; entry 0 is never read.
inline constexpr uint16_t classWeights[9] = {0, 72, 136, 128, 88, 160, 192, 288, 4096};

// Score of the position for the side to move; a ladder result turns into a mate score.
// Only the node counter changes.
int32_t evaluate(Position& pos);

// Plies to a five the side to move forces (positive) or suffers (negative), 0 when nothing
// is proved. Every move tried is taken back; only the node counter keeps counting them.
int32_t threatLadder(Position& pos);
int32_t threatLadderX(Position& pos);  // X must be to move
int32_t threatLadderO(Position& pos);  // O must be to move

// A move to a cell whose class for the move's owner is DoubleThree or stronger. A word
// without owner bits is judged by O's class.
bool isThreatMove(const Position& pos, MoveWord move);

// `side` wins the race of threats, judged by class counts level by level, as if it were to move.
bool hasWinningThreat(const Position& pos, Colour side);
inline bool hasWinningThreat(const Position& pos) { return hasWinningThreat(pos, sideColour(pos)); }

// The other colour has a threat that `side` cannot match at the same or a higher level, as if
// `side` were to move: the search's in-check test.
bool isUnderThreat(const Position& pos, Colour side);
inline bool isUnderThreat(const Position& pos) { return isUnderThreat(pos, sideColour(pos)); }
