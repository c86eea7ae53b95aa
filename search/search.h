// The node searches: the zero-window and PV alpha-beta searches, the threat-only quiescence
// searches at their leaves, and the start-up tables that size their reductions and pruning.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/frame.h"

// Late-move reductions, [pv][improving][depth][move count]; row 0 of the first index serves the
// zero-window search, row 1 the PV search. Zero until buildReductionTable runs at start-up.
extern int32_t reductionTable[2][2][64][64];
// Move count from which a move is late, [improving][depth]; zero until buildMoveCountLimits.
extern int32_t moveCountLimits[2][16];
// Razoring margins by depth; only depths 1 to 3 read them.
constexpr int32_t razoringMargins[4] = {490, 530, 570, 610};

void buildReductionTable();
void buildMoveCountLimits();

// Every search takes the searching thread's Position (its `thread` names the SearchThread) and
// this node's frame inside a frame array, and leaves the position as it found it. Once the stop
// flag is set their values are meaningless; callers test the flag before using them.

// Non-PV node, beta = alpha + 1, depth >= 1.
int searchZeroWindow(Position& pos, SearchFrame* ss, int alpha, int beta, int depth, bool cutNode);
// PV node and root (the root is the node whose parent frame has ply 0).
int searchPV(Position& pos, SearchFrame* ss, int alpha, int beta, int depth, bool cutNode);

// Leaves after a move that is no threat: the stand pat, possibly raised by a futility estimate.
int quiescence(Position& pos, SearchFrame* ss, int alpha, int beta, int depth);
int quiescencePV(Position& pos, SearchFrame* ss, int alpha, int beta, int depth);
// Leaves after a threat move: the side to move answers until one answer avoids a forced loss.
int quiescenceUnderThreat(Position& pos, SearchFrame* ss, int alpha, int beta, int depth);
int quiescenceUnderThreatPV(Position& pos, SearchFrame* ss, int alpha, int beta, int depth);
