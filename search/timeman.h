// The search's clock: the time budget of the running search, the hard time check the node
// searches poll, and the easy-move memory kept from one search to the next.
#pragma once

#include <cstdint>

#include "board/move.h"

struct TimeBudget {
    int64_t startTime = 0;  // milliseconds of the monotonic clock
    int32_t optimum = 0;    // the end-of-iteration decisions may stop after this
    int32_t maximum = 0;    // pollTimeLimit stops once maximum - 10 is exceeded
};
extern TimeBudget timeBudget;

// Cleared means every field 0.
struct StablePvRecord {
    int32_t stableCount = 0;
    uint64_t expectedKey = 0;  // key after the first two moves of pv
    MoveWord pv[3] = {};
};
extern StablePvRecord stablePvRecord;

// Milliseconds since timeBudget.startTime.
int32_t elapsedMilliseconds();

// Sets stopFlag when a time-managed search has used up its hard limit.
void pollTimeLimit();
