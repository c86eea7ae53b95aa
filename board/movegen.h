// Move generators: short candidate lists built from the pattern list of the current PlyState
// and from the cells near stones. Each writes only the move field of consecutive entries of
// the caller's buffer and returns the end; the caller scores the list afterwards.
#pragma once

#include "board/move.h"
#include "board/position.h"

// The largest output of any generator: one entry per empty cell of a 20 x 20 board. Defence
// lists stay within 104 and pattern lists within 80. Every caller's buffer holds at least this.
constexpr int MaxMoves = 400;

// Two cells on one row, column or diagonal at most 3 steps apart (a cell with itself too).
bool isNearOnLine(MoveWord a, MoveWord b);

// Keeps the first entry of each cell, in input order, compacting in place; any entry of kind
// InFive empties the whole list. Only move fields are copied.
ScoredMove* uniqueMoves(ScoredMove* begin, ScoredMove* end);

// A pattern entry re-owned to the colour, followed by the cells that defend against it; the
// defence cells carry the entry's own bits above the owner (kind included). At most 7 words.
ScoredMove* expandPatternCellX(MoveWord word, ScoredMove* out);
ScoredMove* expandPatternCellO(MoveWord word, ScoredMove* out);

// The side to move's own pattern cells, one per cell.
ScoredMove* genOwnPatternMoves(const Position& pos, ScoredMove* out);

// Empty cells near a stone that hold no pattern for the colour, row by row; the centre alone
// on an empty board.
ScoredMove* genQuietMovesX(const Position& pos, ScoredMove* out);
ScoredMove* genQuietMovesO(const Position& pos, ScoredMove* out);

// Double threats of one colour, and the opponent's five and four points, for the mover named
// by the suffix: its own double threats, or blocks of the opponent's. Not deduplicated.
ScoredMove* genOwnDoubleThreatsX(const Position& pos, ScoredMove* out);
ScoredMove* genDoubleThreatBlocksX(const Position& pos, ScoredMove* out);
ScoredMove* genOwnDoubleThreatsO(const Position& pos, ScoredMove* out);
ScoredMove* genDoubleThreatBlocksO(const Position& pos, ScoredMove* out);

// The defence list of a side losing the race of threats (at most 104 words, deduplicated).
ScoredMove* genDefenceMoves(const Position& pos, ScoredMove* out);

// Every move worth searching, by who wins the race: attack, attack plus quiet moves, or
// defence.
ScoredMove* genAllMoves(const Position& pos, ScoredMove* out);
