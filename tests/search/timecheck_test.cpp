// How often the node searches ask the clock: once per 4096 calls of the two main searches
// together, the quiescence searches not counted.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "search/search.h"
#include "tests/boards.h"
#include "tests/search/search_harness.h"

namespace {

class TimePoll : public WithSearchThread {};

// A time-managed search whose hard limit is long past: the next poll stops it.
void pastTheHardLimit() {
    searchLimits.depth = 0;
    timeBudget.startTime = monotonicMilliseconds() - 100000;
    timeBudget.maximum = 100;
}

TEST_F(TimePoll, ClockIsAskedOnceEvery4096CallsOfTheTwoMainSearches) {
    // On a full board every node search returns right after counting its call.
    PositionPtr game = boardFromRows(FullBoard, Colour::X);
    freshTableAndHistory();
    Position& pos = loadIntoSearchThread(*game);
    MainSearchThread& thread = searchThread();
    pastTheHardLimit();
    Frames frames;
    SearchFrame* ss = frames.root() + 1;
    (ss - 1)->ply = 1;
    MoveWord pv[MaxPly + 1];
    ss->pv = pv;

    // Two rounds: the poll of the first makes every thread reload its countdown.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        clearStop();
        for (int call = 1; call < 4096; ++call) {
            if (call % 2)
                searchZeroWindow(pos, ss, 0, 1, 3, false);
            else
                searchPV(pos, ss, 0, 100, 3, false);
            quiescence(pos, ss, 0, 1, 0);
            quiescenceUnderThreat(pos, ss, 0, 1, 0);
            ASSERT_FALSE(stopRequested()) << "call " << call;
        }
        EXPECT_EQ(thread.resetCountdown.load(), 0);
        searchZeroWindow(pos, ss, 0, 1, 3, false);
        EXPECT_TRUE(stopRequested());
        EXPECT_EQ(thread.resetCountdown.load(), 1);
    }
    clearStop();
}

TEST_F(TimePoll, StoppedNodeSearchesReturnAtOnceWithoutWritingTheTable) {
    struct Case {
        const char* what;
        bool pv;
        int stopAtCall;  // the node-search call whose poll stops the search; 0: stopped before it
    };
    const Case cases[] = {
        {"zero window, stopped before", false, 0},
        {"PV, stopped before", true, 0},
        {"zero window, stopped inside", false, 3},
        {"PV, stopped inside", true, 3},
    };
    PositionPtr game = boardFromRows(OpenTwo, Colour::X);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshTableAndHistory();
        Position& pos = loadIntoSearchThread(*game);
        MainSearchThread& thread = searchThread();
        pastTheHardLimit();
        if (c.stopAtCall == 0) {
            setStop();
        } else {
            thread.resetCountdown = 0;
            thread.nodeCallCountdown = c.stopAtCall;
        }
        Frames frames;
        SearchFrame* ss = frames.root() + 1;
        (ss - 1)->ply = 1;
        MoveWord pv[MaxPly + 1];
        ss->pv = pv;
        ss->skipPruning = 1;  // straight to the moves
        const uint64_t nodes = pos.nodes;
        const int v = c.pv ? searchPV(pos, ss, -1000, 1000, 5, false)
                           : searchZeroWindow(pos, ss, 0, 1, 5, false);
        EXPECT_TRUE(stopRequested());
        EXPECT_EQ(v, 0);
        const HashEntry* entry = storedEntry(pos.state->key);
        if (c.stopAtCall == 0) {
            EXPECT_EQ(pos.nodes, nodes);
            EXPECT_EQ(entry, nullptr);
        } else {
            // Only the evaluation written on the way in: the node ended after its child.
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->depth, DepthNone);
        }
    }
    clearStop();
}

}  // namespace
