// The root search's aspiration window: how it widens after a value outside it.
#include <gtest/gtest.h>

#include "search/deepening.h"
#include "tests/boards.h"
#include "tests/search/search_harness.h"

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

class AspirationSearch : public WithSearchThread {};

// Scattered stones. X to move: at depth 5 the score falls just past the first window.
const Rows scattered = {
    "....................",
    "....................",
    "....................",
    "..............O.....",
    "....................",
    "....................",
    "....................",
    "....X...............",
    "....................",
    "....................",
    "................X...",
    "....................",
    ".............O......",
    "....................",
    "...........X.....O..",
    "....................",
    "....X...............",
    "...O................",
    "....................",
    "....................",
};

TEST_F(AspirationSearch, OnlyFromDepthFiveAFallBelowTheWindowCountsAsAScoreDrop) {
    struct Case {
        const char* what;
        const Rows* board;
        Colour toMove;
        int depth;
        int leastFall, mostFall;  // from the previous iteration's score; negative: a rise
        bool dropped;
    };
    const Case cases[] = {
        {"a fall at depth 4, full window", &MidGameForO, Colour::O, 4, 19, 100000, false},
        // The first window reaches 18 below the previous score, the next one far further.
        {"a fall at depth 5 just past the window", &scattered, Colour::X, 5, 19, 24, true},
        {"a rise at depth 6 after a fall", &OpenTwo, Colour::X, 6, -100000, -19, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PositionPtr game = c.board == &scattered ? boardFromRows(scattered, c.toMove)
                                                 : boardOf(20, *c.board, c.toMove, 4, 4);
        freshTableAndHistory();
        const int before = searchThroughThread(*game, c.depth - 1).score;
        freshTableAndHistory();
        const int after = searchThroughThread(*game, c.depth).score;
        ASSERT_GE(before - after, c.leastFall);
        ASSERT_LE(before - after, c.mostFall);
        // The flag tells of the last iteration alone.
        EXPECT_EQ(mainThread()->scoreDropFlag, c.dropped ? 1 : 0);
    }
}

TEST_F(AspirationSearch, IterationStoppedByTheClockDoesNotCountAsAScoreDrop) {
    // O to move. The hard limit passes at the first time poll, inside the ninth iteration, while
    // no iteration end far from a won score comes past its soft stop. The stopped root search
    // returns zero, below the window of that iteration: a value the iteration must not use.
    PositionPtr game = boardFromRows(scattered, Colour::O);
    freshTableAndHistory();
    const SearchOutcome result = searchThroughThread(*game, 0, 2000000000, 100000, 99995);
    ASSERT_GE(result.depth, 5);
    ASSERT_GT(result.score, 18);
    EXPECT_EQ(mainThread()->scoreDropFlag, 0);
}

}  // namespace
