// The time check of the node searches and the search's two shared time records.
#include "search/timeman.h"

#include "platform/clock.h"
#include "search/thread.h"

TimeBudget timeBudget;
StablePvRecord stablePvRecord;

int32_t elapsedMilliseconds() { return int32_t(monotonicMilliseconds() - timeBudget.startTime); }

void pollTimeLimit() {
    // A depth-limited search runs to its depth whatever the clock says.
    if (searchLimits.depth != 0) return;
    if (elapsedMilliseconds() > timeBudget.maximum - 10) setStop();
}
