// The per-ply record that every search shares: a node reads the frames above it to learn what
// was played, and writes the ones below it to hand killers, exclusions and switches down.
#pragma once

#include <cstdint>

#include "board/move.h"

struct SearchFrame {
    MoveWord* pv;            // where a PV node writes its 0-terminated variation; null otherwise
    int32_t ply;             // the root node has ply 1
    MoveWord currentMove;    // 0 before the first move, MoveNull during the null move
    MoveWord excludedMove;
    MoveWord killers[2];     // most recent first
    MoveWord lastThreat;
    int32_t staticEval;
    int32_t historyScore;
    uint8_t skipPruning;
    int32_t moveCount;
    int32_t* followUpRow;    // row of currentMove in the follow-up table; null for none
};

// One search's frames: four before the root (zeroed, so the root sees an empty past), one per
// ply up to MaxPly, and two beyond the deepest node, which it writes.
constexpr int FrameCount = MaxPly + 7;
constexpr int RootFrameIndex = 4;
