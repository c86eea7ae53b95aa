// The hard time check: a time-managed search stops once its maximum less 10 ms has passed,
// a depth-limited one never does.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "search/thread.h"
#include "search/timeman.h"

// Depth 0 marks a time-managed search; any nonzero depth keeps pollTimeLimit from stopping,
// however late.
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
    // searchLimits and timeBudget are globals, so the depth is saved here and restored after the
    // loop.
    const SearchLimits saved = searchLimits;
    for (const Case& c : cases) {
        clearStop();
        searchLimits.depth = c.depth;
        // Places the budget's start startedAgo milliseconds in the past.
        timeBudget.startTime = monotonicMilliseconds() - c.startedAgo;
        timeBudget.maximum = c.maximum;
        pollTimeLimit();
        EXPECT_EQ(stopRequested(), c.stops) << c.what;
    }
    clearStop();
    searchLimits = saved;
}

// A stop is expected once elapsed exceeds maximum less 10. With maximum 100, 90 ms runs on and 91
// stops. With 10, 0 runs on and 1 stops. With 1 the threshold is -9, so even 0 ms stops.
TEST(TimeCheck, FirstPollPastMaximumLessTenMillisecondsStops) {
    struct Case {
        int32_t maximum;
        int64_t elapsed;
        bool stops;
    };
    const Case cases[] = {
        {100, 90, false},
        {100, 91, true},
        {10, 0, false},
        {10, 1, true},
        {1, 0, true},
    };
    const SearchLimits saved = searchLimits;
    searchLimits.depth = 0;
    for (const Case& c : cases) {
        // Judged only on a poll during which the clock did not tick, so elapsed is exact.
        bool judged = false;
        for (int attempt = 0; attempt < 1000 && !judged; ++attempt) {
            clearStop();
            timeBudget.maximum = c.maximum;
            const int64_t before = monotonicMilliseconds();
            timeBudget.startTime = before - c.elapsed;
            pollTimeLimit();
            // If the millisecond changed during the poll, the elapsed time is uncertain, so the
            // attempt is discarded.
            if (monotonicMilliseconds() != before) continue;
            judged = true;
            EXPECT_EQ(stopRequested(), c.stops) << "maximum " << c.maximum << ", elapsed " << c.elapsed;
        }
        EXPECT_TRUE(judged) << "the clock ticked during every poll";
    }
    clearStop();
    searchLimits = saved;
}

// The upper bound is loose, so a slow machine cannot fail the check.
TEST(TimeCheck, ElapsedTimeCountsFromTheBudgetsStart) {
    timeBudget.startTime = monotonicMilliseconds() - 5000;
    const int32_t elapsed = elapsedMilliseconds();
    EXPECT_GE(elapsed, 5000);
    EXPECT_LT(elapsed, 60000);
}
