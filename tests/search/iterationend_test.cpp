// The time decisions at the end of an iteration of a time-managed search: the soft stop past
// the optimum (stretched by best-move changes, shortened near a won score) and the easy move.
// The clock is the test's: the search starts with a chosen amount of time already gone, so
// only the budget decides whether the first iteration is also the last.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "search/search.h"
#include "tests/fixture.h"
#include "tests/boards.h"
#include "tests/search/search_harness.h"

namespace {

class IterationEnd : public WithSearchThread {};

constexpr int Left = 4, Top = 4;
constexpr int64_t Elapsed = 50000;        // gone before the search starts
constexpr int32_t AllTheTime = 2000000000;  // so that the turn limit alone sets the budget

// What an iteration leaves for the decision after it: its score and best-move changes.
struct FirstIteration {
    int score;
    double changeRate;
    MoveWord move;
};

FirstIteration firstIteration(const Position& game) {
    freshTableAndHistory();
    const SearchOutcome result = searchThroughThread(game, 1);
    return {result.score, mainThread()->bestMoveChangeRate, result.move};
}

// The elapsed time past which an iteration that leaves these ends the search, per millisecond
// of optimum: about 1.14 ms, less near a won score, more for each best-move change.
double stopPerOptimum(const FirstIteration& first) {
    const int trend = std::clamp(357 - 6 * (first.score - ScoreInfinite), 229, 715);
    return (1 + first.changeRate) * trend / 628.0;
}

// A time-managed search whose optimum and maximum are both the turn limit.
int iterationsWithin(const Position& game, int32_t turnTime) {
    freshTableAndHistory();
    return searchThroughThread(game, 0, AllTheTime, turnTime, Elapsed).depth;
}

TEST_F(IterationEnd, SearchStopsOnceTheTimeIsPastTheOptimumStretchedByChangesAndTrend) {
    struct Case {
        const char* what;
        const Rows* board;
        double share;  // of the elapsed time at which the stop comes
        bool stops;
    };
    const Case cases[] = {
        // The quiet board's first iteration changes its best move, its score is far from a win.
        {"quiet, past the stop", &OpenTwo, 0.99, true},
        {"quiet, short of the stop", &OpenTwo, 1.004, false},
        // A win in one brings the stop nearer; the five is searched first, so nothing changes.
        {"win in one, past the stop", &OwnFivePoint, 0.99, true},
        {"win in one, short of the stop", &OwnFivePoint, 1.004, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PositionPtr game = boardOf(20, *c.board, Colour::X, Left, Top);
        const FirstIteration first = firstIteration(*game);
        if (c.board == &OpenTwo) {
            ASSERT_GT(first.changeRate, 0.5);
            ASSERT_LT(first.score, 1000);
        } else {
            ASSERT_EQ(first.changeRate, 0.0);
            ASSERT_EQ(first.score, ScoreMate - 2);
        }
        const auto turnTime = int32_t(std::lround(Elapsed * c.share / stopPerOptimum(first)));
        const int depth = iterationsWithin(*game, turnTime);
        // Short of the stop the search goes on until its hard limit or a later iteration end.
        if (c.stops)
            EXPECT_EQ(depth, 1) << "turn time " << turnTime;
        else
            EXPECT_GT(depth, 1) << "turn time " << turnTime;
    }
}

TEST_F(IterationEnd, ScoreDropInTheLastIterationPutsTheStopLaterByItsOwnWeight) {
    // X to move with three stones: the fifth iteration falls below its first window before it
    // finds the win. Near a won score the trend stays below its cap, so the drop shows.
    const Rows threeStones = {
        ".........",
        ".O.....O.",
        ".........",
        "....X....",
        "...XX....",
        ".........",
        ".........",
        ".........",
        ".........",
    };
    PositionPtr game = boardOf(20, threeStones, Colour::X, Left, Top);
    freshTableAndHistory();
    const SearchOutcome fifth = searchThroughThread(*game, 5);
    ASSERT_EQ(mainThread()->scoreDropFlag, 1);
    ASSERT_GT(fifth.score, ScoreInfinite - 20);
    const double changeRate = mainThread()->bestMoveChangeRate;
    // The fifth iteration's stop if its drop weighed `weight` times what it does.
    const auto stopShare = [&](double weight) {
        return (1 + changeRate) * (357 + 119 * weight - 6 * (fifth.score - ScoreInfinite)) / 628.0;
    };
    struct Case {
        const char* what;
        double weight;  // where the turn time puts the elapsed time, as a stop of that weight
        bool stops;
    };
    // Both lie within a fifth of the drop's weight of its own stop, so that a drop weighed much
    // lighter or heavier lets the search end on the wrong side of one of them.
    const Case cases[] = {
        {"past the stop without the drop, short of its own", 0.8, false},
        {"just past its own stop", 1.1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto turnTime = int32_t(std::lround(Elapsed / stopShare(c.weight)));
        const int depth = iterationsWithin(*game, turnTime);
        // The four iterations before it stop only far later, the sixth (without a drop) sooner.
        if (c.stops)
            EXPECT_EQ(depth, 5) << "turn time " << turnTime;
        else
            EXPECT_GT(depth, 5) << "turn time " << turnTime;
    }
}

TEST_F(IterationEnd, ExpectedReplyConfirmedWithoutChangesEndsTheSearchEarly) {
    struct Case {
        const char* what;
        const Rows* board;
        bool expected;  // the reply that the previous search foresaw is the one found
        int32_t turnTime;
        bool stops;
    };
    const Case cases[] = {
        // Past 5/42 of the optimum, far short of the soft stop.
        {"expected, unchanged", &OwnFivePoint, true, int32_t(Elapsed * 42 / 5 * 0.99), true},
        {"nothing expected", &OwnFivePoint, false, int32_t(Elapsed * 42 / 5 * 0.99), false},
        // The quiet board's best move changes in the first iteration; its hard limit comes soon.
        {"expected, but changed", &OpenTwo, true, int32_t(Elapsed + 60), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PositionPtr game = boardOf(20, *c.board, Colour::X, Left, Top);
        const FirstIteration first = firstIteration(*game);
        freshTableAndHistory();
        if (c.expected) {
            stablePvRecord.expectedKey = copiedPosition(*game)->state->key;
            stablePvRecord.pv[2] = first.move;
        }
        const int depth = searchThroughThread(*game, 0, AllTheTime, c.turnTime, Elapsed).depth;
        if (c.stops)
            EXPECT_EQ(depth, 1);
        else
            EXPECT_GT(depth, 1);
    }
}

TEST_F(IterationEnd, VariationConfirmedSixIterationsRunningIsRememberedForTheNextSearch) {
    // The four-three's winning line settles at depth 10 and no longer changes; until depth 8
    // its third move changes every few iterations.
    PositionPtr game = boardOf(20, OwnFourThree, Colour::X, Left, Top);
    struct Iteration {
        int score;
        double changeRate;
    };
    const auto iteration = [&](int depth) {
        freshTableAndHistory();
        searchThroughThread(*game, depth);
        return Iteration{mainThread()->lastScore, mainThread()->bestMoveChangeRate};
    };
    const auto stopShare = [](const Iteration& it) {
        return stopPerOptimum({it.score, it.changeRate, MoveNone});
    };
    // Between the stops of the seventh and the eighth iteration.
    const double share = (stopShare(iteration(7)) + stopShare(iteration(8))) / 2;
    ASSERT_LT(stopShare(iteration(8)), share);

    struct Case {
        const char* what;
        int32_t turnTime;
        bool remembered;
    };
    const Case cases[] = {
        {"stopped after the eighth iteration", int32_t(Elapsed / share), false},
        // Far beyond any stop, so that a slow build's own time cannot reach it either.
        {"every iteration", int32_t(20 * Elapsed), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshTableAndHistory();
        const SearchOutcome result = searchThroughThread(*game, 0, AllTheTime, c.turnTime, Elapsed);
        ASSERT_EQ(result.depth, c.remembered ? MaxPly - 1 : 8);
        const std::vector<MoveWord>& pv = mainThread()->rootCandidates[0].pv;
        if (c.remembered) {
            EXPECT_GE(stablePvRecord.stableCount, 6);
            ASSERT_GE(pv.size(), 3u);
            EXPECT_TRUE(std::equal(pv.begin(), pv.begin() + 3, stablePvRecord.pv));
            EXPECT_NE(stablePvRecord.expectedKey, 0u);
            // Counted from the iteration whose line first had this third move: the one
            // before it had another.
            const MoveWord third = pv[2];
            const auto thirdAt = [&](int depth) {
                freshTableAndHistory();
                searchThroughThread(*game, depth);
                const std::vector<MoveWord>& line = mainThread()->rootCandidates[0].pv;
                return line.size() >= 3 ? line[2] : MoveNone;
            };
            const int since = result.depth - stablePvRecord.stableCount;
            EXPECT_EQ(thirdAt(since), third);
            EXPECT_NE(thirdAt(since - 1), third);
            freshTableAndHistory();
            searchThroughThread(*game, 0, AllTheTime, c.turnTime, Elapsed);
        } else {
            EXPECT_EQ(stablePvRecord.stableCount, 0);
            EXPECT_EQ(stablePvRecord.expectedKey, 0u);
        }
    }

    // A search under a depth limit keeps no record, and forgets the one it found.
    const StablePvRecord remembered = stablePvRecord;
    ASSERT_GE(remembered.stableCount, 6);
    freshTableAndHistory();
    stablePvRecord = remembered;
    searchThroughThread(*game, 2);
    EXPECT_EQ(stablePvRecord.stableCount, 0);
    EXPECT_EQ(stablePvRecord.expectedKey, 0u);
}

TEST_F(IterationEnd, VariationConfirmedOnlyFiveIterationsRunningOrEndedByTheEasyMoveIsForgotten) {
    struct Case {
        const char* what;
        Rows board;  // X to move
        int expectFrom;  // the depth whose best move the previous search foresaw; 0: none
        int32_t turnTime;
        int depth;  // where the search stops
    };
    const Case cases[] = {
        // The third move of the line stays the same from depth 6; the soft stop, between those
        // of the tenth and the eleventh iteration, comes at the sixth iteration with that move.
        {"confirmed five times",
         {".........", ".O.....O.", ".........", ".........", "...X.X...", "....X....", ".........",
          ".........", "........."},
         0, int32_t(Elapsed / 0.717), 11},
        // The root move settles at depth 11 and the changes fade below the easy-move mark at 17;
        // the line's third move has stood more than five iterations by then.
        {"easy move",
         {".........", ".O.....O.", ".........", ".........", "...XX....", "...X.....", ".........",
          ".........", "........."},
         12, int32_t(Elapsed * 42 / 5 * 0.99), 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PositionPtr game = boardOf(20, c.board, Colour::X, Left, Top);
        MoveWord expected = MoveNone;
        if (c.expectFrom) {
            freshTableAndHistory();
            expected = searchThroughThread(*game, c.expectFrom).move;
        }
        freshTableAndHistory();
        if (c.expectFrom) {
            stablePvRecord.expectedKey = copiedPosition(*game)->state->key;
            stablePvRecord.pv[2] = expected;
        }
        const SearchOutcome result = searchThroughThread(*game, 0, AllTheTime, c.turnTime, Elapsed);
        ASSERT_EQ(result.depth, c.depth);
        EXPECT_EQ(stablePvRecord.stableCount, 0);
        EXPECT_EQ(stablePvRecord.expectedKey, 0u);
    }
}

}  // namespace
