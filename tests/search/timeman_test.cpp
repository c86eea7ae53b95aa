// The hard time check: a time-managed search stops once its maximum less 10 ms has passed,
// a depth-limited one never does.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "search/thread.h"
#include "search/timeman.h"

TEST(TimeCheck, StopsOnlyTimeManagedSearchesPastTheirMaximum) {
    struct Case {
        const char* what;
        int32_t depth;
        int64_t startedAgo;
        int32_t maximum;
        bool stops;
    };
    // Generous margins: the clock is never near a boundary.
    const Case cases[] = {
        {"time-managed, well past the limit", 0, 5000, 100, true},
        {"time-managed, well inside the limit", 0, 0, 100000, false},
        {"time-managed, maximum below the 10 ms margin", 0, 0, 5, true},
        {"depth-limited, far past any limit", 13, 1000000, 100, false},
        {"depth-limited, maximum below the margin", 27, 0, 1, false},
    };
    const SearchLimits saved = searchLimits;
    for (const Case& c : cases) {
        clearStop();
        searchLimits.depth = c.depth;
        timeBudget.startTime = monotonicMilliseconds() - c.startedAgo;
        timeBudget.maximum = c.maximum;
        pollTimeLimit();
        EXPECT_EQ(stopRequested(), c.stops) << c.what;
    }
    clearStop();
    searchLimits = saved;
}

TEST(TimeCheck, ElapsedTimeCountsFromTheBudgetsStart) {
    timeBudget.startTime = monotonicMilliseconds() - 5000;
    const int32_t elapsed = elapsedMilliseconds();
    EXPECT_GE(elapsed, 5000);
    EXPECT_LT(elapsed, 60000);
}
