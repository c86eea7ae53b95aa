// The root search's aspiration window: how it widens after a value outside it.
#include <gtest/gtest.h>

#include "search/deepening.h"

namespace {

TEST(AspirationWindow, FailingSideMovesPastTheValueAndTheOtherToTheMiddle) {
    struct Case {
        const char* what;
        AspirationWindow before;
        int bestValue;
        AspirationWindow after;
    };
    const Case cases[] = {
        {"fail low around 100", {82, 118, 18}, 50, {32, 100, 27}},
        {"fail high around 100", {82, 118, 18}, 200, {100, 218, 27}},
        {"fail low near a lost score", {-31980, -31944, 18}, -32000, {-32001, -31962, 27}},
        {"fail high near a won score", {31972, 32001, 18}, 32000, {31986, 32001, 27}},
        // The middle is truncated toward zero: -149 / 2 is -74.
        {"odd middle below zero", {-100, -49, 27}, -200, {-227, -74, 38}},
        {"odd middle above zero", {49, 100, 38}, 150, {74, 188, 52}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AspirationWindow window = c.before;
        widenAspirationWindow(window, c.bestValue);
        EXPECT_EQ(window.alpha, c.after.alpha);
        EXPECT_EQ(window.beta, c.after.beta);
        EXPECT_EQ(window.delta, c.after.delta);
    }
}

TEST(AspirationWindow, StepGrowsByAQuarterAndFive) {
    AspirationWindow window = {-100, 100, 18};
    for (int expected : {27, 38, 52, 70, 92}) {
        widenAspirationWindow(window, window.beta);
        EXPECT_EQ(window.delta, expected);
    }
}

TEST(AspirationWindow, StaysAWindowThroughAnyNumberOfAlternatingFails) {
    // An unstable root may fail low and high by turns with mate scores; the window must stay
    // inside the score range with alpha below beta, however long that goes on.
    AspirationWindow window = {-100, 100, 18};
    for (int fail = 0; fail < 300; ++fail) {
        const int bestValue = fail % 2 == 0 ? -ScoreMate : ScoreMate;
        ASSERT_TRUE(bestValue <= window.alpha || bestValue >= window.beta) << "fail " << fail;
        widenAspirationWindow(window, bestValue);
        ASSERT_GE(window.alpha, -ScoreInfinite) << "fail " << fail;
        ASSERT_LT(window.alpha, window.beta) << "fail " << fail;
        ASSERT_LE(window.beta, ScoreInfinite) << "fail " << fail;
        ASSERT_GT(window.delta, 0) << "fail " << fail;
    }
}

}  // namespace
