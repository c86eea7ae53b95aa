// The time budget of a search: the share of the time left by board size and stone count,
// capped by the per-move limit.
#include <gtest/gtest.h>

#include <cstdint>

#include "search/deepening.h"

namespace {

TEST(TimeBudget, ShareOfTheTimeLeftCappedByTheTurnLimit) {
    struct Case {
        int size;
        int stones;
        int timeLeft;
        int turnTime;
        int optimum;
        int maximum;
    };
    const Case cases[] = {
        {20, 10, 1000, 500, 39, 74},   // divisors 21 and 11
        {20, 0, 1000, 100, 47, 100},   // divisors 17 and 7; the maximum is capped (115)
        {15, 2, 600, 1000, 26, 55},    // divisors 19 and 9
        {20, 10, 1000, 0, 1, 1},       // no turn limit caps both at 1 ms
        {20, 40, 1000, 5000, 39, 75},  // movesToGo 180
        {20, 1, 100, 1000, 1, 1},      // time left below the reserve counts as none
        {20, 3, 10000, 100000, 491, 981},  // divisors 20 and 10
        // The protocol's unsigned times arrive wrapped: from 2^31 on they read as negative,
        // and the reserve taken from the lowest of them must not wrap round to a large total.
        {20, 10, INT32_MIN, 5000, 1, 1},
        {20, 10, INT32_MIN + 100, 5000, 1, 1},
        {20, 10, INT32_MAX, INT32_MAX, 102261117, 195225769},
    };
    for (const Case& c : cases) {
        SearchLimits limits;
        limits.timeLeft = c.timeLeft;
        limits.turnTime = c.turnTime;
        limits.startTime = 123456;
        const TimeBudget budget = timeBudgetFor(c.size, uint64_t(c.stones), limits);
        SCOPED_TRACE(testing::Message() << c.size << "x" << c.size << ", " << c.stones << " stones, left "
                                        << c.timeLeft << ", turn " << c.turnTime);
        EXPECT_EQ(budget.optimum, c.optimum);
        EXPECT_EQ(budget.maximum, c.maximum);
        EXPECT_EQ(budget.startTime, 123456);
    }
}

}  // namespace
