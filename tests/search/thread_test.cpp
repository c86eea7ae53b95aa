// The search thread's protocol with the main thread: parking, waking, waiting, the hand-over of
// the caller's state stack and what startSearch gives the search to work on.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "board/movegen.h"
#include "search/thread.h"
#include "tests/boards.h"
#include "tests/fixture.h"

namespace {

// What a search saw when it started.
struct SearchRecord {
    // These four vectors run in parallel, one element per root candidate in the order the search
    // received them; firstMoves keeps only each candidate's pv[0].
    std::vector<MoveWord> firstMoves;
    std::vector<size_t> pvSizes;
    std::vector<int32_t> scores;
    std::vector<int32_t> lastScores;
    // The root position turned back into rows, so a test can compare it with the rows the caller
    // built its game from.
    Rows board;
    uint8_t sideToMove;
    // The thread pointer stored in the root position, which the tests expect to be the search
    // thread itself.
    SearchThread* owner;
    SearchLimits limits;
    // True when no stop was pending as the search began; a test sets a stop before startSearch to
    // show that startSearch clears it.
    bool stopWasClear;
    // The thread's iterationDepth on entry; a test sets 9 beforehand and expects 0 here, so
    // startSearch resets it.
    int32_t iterationDepth;
};

// Kept outside the thread object, so that it can be read after the thread is destroyed.
struct SearchLog {
    // Guards records and hold; changed is signalled for each new record and for each release of
    // hold, and both the search and waitForSearches wait on it.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<SearchRecord> records;
    bool hold = false;  // a search waits inside until this is cleared
};

// A search thread whose search only records what it was given.
class RecordingThread : public MainSearchThread {
public:
    // The thread shares ownership of the log, so the records outlive the thread even when a test
    // destroys it.
    explicit RecordingThread(std::shared_ptr<SearchLog> log) : log(std::move(log)) {}

    // Copies every root candidate's first move, pv length and both scores, then the root board,
    // side to move, owning thread, limits, stop flag and iteration depth. It appends that record
    // under the log's lock and wakes all waiters. It then blocks until `hold` is clear, which lets
    // a test keep the thread busy inside a search for as long as it likes.
    void search() override {
        SearchRecord r;
        for (const RootCandidate& c : rootCandidates) {
            r.firstMoves.push_back(c.pv[0]);
            r.pvSizes.push_back(c.pv.size());
            r.scores.push_back(c.score);
            r.lastScores.push_back(c.lastScore);
        }
        r.board = boardRows(rootPosition);
        r.sideToMove = rootPosition.sideToMove;
        r.owner = rootPosition.thread;
        r.limits = searchLimits;
        // Read before the setStop at the end of this method, so it reflects the state the search
        // started with.
        r.stopWasClear = !stopRequested();
        r.iterationDepth = iterationDepth;
        std::unique_lock<std::mutex> guard(log->lock);
        log->records.push_back(r);
        log->changed.notify_all();
        // The predicate re-checks hold after every wake-up, so only clearing hold lets the search
        // go on; the wait releases log->lock meanwhile so the test can take it.
        log->changed.wait(guard, [this] { return !log->hold; });
        setStop();
    }

    std::shared_ptr<SearchLog> log;
};

// Makes the test's thread element 0 of the pool for the length of a test.
class ThreadProtocol : public ::testing::Test {
protected:
    // The pool must be empty so that this thread becomes element 0; the pool gets a raw pointer
    // while the fixture's unique_ptr keeps ownership.
    void SetUp() override {
        ASSERT_TRUE(searchPool.threads.empty());
        thread.reset(new RecordingThread(log));
        searchPool.threads.push_back(thread.get());
    }
    // Waits for the search to finish, then unregisters, then destroys, so the pool never holds a
    // pointer to a thread that is gone.
    void TearDown() override {
        thread->waitUntilIdle();
        searchPool.threads.clear();
        thread.reset();
    }

    // A one-record stack, enough for the tests that only hand a stack over.
    std::unique_ptr<PlyStateStack> freshStack() {
        return std::unique_ptr<PlyStateStack>(new PlyStateStack(1));
    }

    // Waits (generously) until n searches have started.
    bool waitForSearches(size_t n) {
        // Returns false if the 20 seconds run out with fewer than n records; callers assert on the
        // result so a hung thread fails the test instead of blocking it.
        std::unique_lock<std::mutex> guard(log->lock);
        return log->changed.wait_for(guard, std::chrono::seconds(20), [&] { return log->records.size() >= n; });
    }

    // Made before SetUp runs, so the thread constructed there can take its shared pointer.
    std::shared_ptr<SearchLog> log = std::make_shared<SearchLog>();
    std::unique_ptr<RecordingThread> thread;
};

// A 10x10 board with three stones of each colour, small enough to compare row by row and with more
// than one legal move.
const Rows midgame = {
    "..........",
    "..........",
    "...X......",
    "...OX.....",
    "....XO....",
    "....O.....",
    "..........",
    "..........",
    "..........",
    "..........",
};

}  // namespace

// `searching` is read under the thread's own mutex, the lock the thread's flags are kept under;
// the root position already has board size 20 before any search.
TEST_F(ThreadProtocol, ConstructorReturnsWithTheThreadParked) {
    {
        std::unique_lock<CriticalSectionMutex> guard(thread->mutex);
        EXPECT_EQ(thread->searching, 0);
    }
    thread->waitUntilIdle();  // returns at once
    EXPECT_TRUE(log->records.empty());
    EXPECT_EQ(thread->rootPosition.boardSize, 20);
}

TEST_F(ThreadProtocol, SearchGetsTheCallersBoardLimitsAndEveryMoveAsACandidate) {
    PositionPtr game = boardFromRows(midgame, Colour::O);
    ScoredMove expected[MaxMoves];
    const ScoredMove* expectedEnd = genAllMoves(*game, expected);
    ASSERT_GT(expectedEnd - expected, 1);

    // Both values are set to something startSearch must undo: the record later shows the stop
    // clear and iterationDepth 0.
    thread->iterationDepth = 9;
    setStop();
    std::unique_ptr<PlyStateStack> stack = freshStack();
    // Field order timeLeft, depth, turnTime, startTime, as the expectations below read them back.
    const SearchLimits limits{1000, 0, 500, 123456789012LL};
    startSearch(*game, stack, limits);
    // Returns only once search() has finished, so the log can be read here without taking its
    // lock.
    thread->waitUntilIdle();

    ASSERT_EQ(log->records.size(), 1u);
    const SearchRecord& r = log->records[0];
    EXPECT_EQ(r.board, midgame);
    EXPECT_EQ(r.sideToMove, 0);
    EXPECT_EQ(r.owner, thread.get());
    EXPECT_EQ(r.limits.timeLeft, 1000);
    EXPECT_EQ(r.limits.depth, 0);
    EXPECT_EQ(r.limits.turnTime, 500);
    EXPECT_EQ(r.limits.startTime, 123456789012LL);
    EXPECT_TRUE(r.stopWasClear);
    EXPECT_EQ(r.iterationDepth, 0);

    // In generation order, info bits included, unsearched.
    ASSERT_EQ(r.firstMoves.size(), size_t(expectedEnd - expected));
    // Each candidate must match genAllMoves' output at the same index on every bit, with a
    // one-move pv and both scores at -ScoreInfinite.
    for (size_t i = 0; i < r.firstMoves.size(); ++i) {
        EXPECT_EQ(r.firstMoves[i], expected[i].move) << "candidate " << i;
        EXPECT_EQ(r.pvSizes[i], 1u);
        EXPECT_EQ(r.scores[i], -ScoreInfinite);
        EXPECT_EQ(r.lastScores[i], -ScoreInfinite);
    }
}

// A filled 5x5 board has no empty cell, so genAllMoves yields nothing; search() still runs, with
// an empty candidate list.
TEST_F(ThreadProtocol, PositionWithoutMovesStillStartsASearch) {
    PositionPtr full = boardFromRows({
        "XXOOX",
        "OOXXO",
        "XXOOX",
        "OOXXO",
        "XXOOX",
    });
    std::unique_ptr<PlyStateStack> stack = freshStack();
    startSearch(*full, stack, SearchLimits{});
    thread->waitUntilIdle();
    ASSERT_EQ(log->records.size(), 1u);
    EXPECT_TRUE(log->records[0].firstMoves.empty());
    EXPECT_EQ(log->records[0].board.size(), 5u);
}

// Three hand-overs: a given stack is taken (the caller's pointer becomes null and the pool owns
// it), a null pointer leaves the pool's stack in place, and a second given stack replaces the
// first.
TEST_F(ThreadProtocol, PoolTakesOverHandedStacksAndKeepsItsOwnOtherwise) {
    PositionPtr game = boardFromRows(midgame);
    std::unique_ptr<PlyStateStack> gameStack = freshStack();
    PlyStateStack* const gameStackAddress = gameStack.get();

    startSearch(*game, gameStack, SearchLimits{});
    thread->waitUntilIdle();
    EXPECT_EQ(gameStack, nullptr);
    EXPECT_EQ(searchPool.ownedStates.get(), gameStackAddress);

    std::unique_ptr<PlyStateStack> none;
    startSearch(*game, none, SearchLimits{});
    thread->waitUntilIdle();
    EXPECT_EQ(searchPool.ownedStates.get(), gameStackAddress);

    std::unique_ptr<PlyStateStack> benchStack = freshStack();
    PlyStateStack* const benchStackAddress = benchStack.get();
    startSearch(*game, benchStack, SearchLimits{});
    thread->waitUntilIdle();
    EXPECT_EQ(benchStack, nullptr);
    EXPECT_EQ(searchPool.ownedStates.get(), benchStackAddress);
    EXPECT_EQ(log->records.size(), 3u);
}

TEST_F(ThreadProtocol, LastRecordOfThePoolsStackLeavesStartSearchBitForBit) {
    std::unique_ptr<PlyStateStack> stack(new PlyStateStack(2));
    PlyState& last = stack->back();
    unsigned char pattern[sizeof(PlyState)];
    // Bytes follow i*37+11 modulo 256, so neighbouring bytes differ and any partial overwrite of
    // the last record shows in memcmp.
    for (size_t i = 0; i < sizeof(PlyState); ++i) pattern[i] = uint8_t(i * 37 + 11);
    std::memcpy(static_cast<void*>(&last), pattern, sizeof(PlyState));
    // The front record is zeroed, so any board the search sees cannot come from stale bytes in it.
    std::memset(static_cast<void*>(&stack->front()), 0, sizeof(PlyState));

    PositionPtr game = boardFromRows(midgame);
    startSearch(*game, stack, SearchLimits{});
    thread->waitUntilIdle();

    const PlyStateStack& owned = *searchPool.ownedStates;
    ASSERT_EQ(owned.size(), 2u);
    EXPECT_EQ(std::memcmp(&owned.back(), pattern, sizeof(PlyState)), 0);
    // The scratch record really served the copy: the search saw the game's stones.
    ASSERT_EQ(log->records.size(), 1u);
    EXPECT_EQ(log->records[0].board, midgame);
}

// With hold set, the first search blocks inside search(); a second startSearch from another thread
// must not return until that search is released.
TEST_F(ThreadProtocol, StartSearchWhileSearchingWaitsForTheSearchToEnd) {
    PositionPtr first = boardFromRows(midgame);
    PositionPtr second = boardFromRows(TwoLoneStones);
    log->hold = true;
    std::unique_ptr<PlyStateStack> stack = freshStack();
    // startTime 1 and 2 only tag the two searches so their records can be told apart.
    startSearch(*first, stack, SearchLimits{0, 13, 0, 1});
    ASSERT_TRUE(waitForSearches(1));

    std::atomic<bool> secondReturned{false};
    // Called from a separate thread because this startSearch is expected to block while the first
    // search is held.
    std::thread caller([&] {
        std::unique_ptr<PlyStateStack> none;
        startSearch(*second, none, SearchLimits{0, 13, 0, 2});
        secondReturned = true;
    });
    // A fault shows as an early return; a slow machine only makes this check weaker.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(secondReturned.load());
    {
        std::lock_guard<std::mutex> guard(log->lock);
        log->hold = false;
        log->changed.notify_all();
    }
    // Joined only after hold is cleared; joining earlier would deadlock if startSearch blocks as
    // expected.
    caller.join();
    EXPECT_TRUE(secondReturned.load());
    ASSERT_TRUE(waitForSearches(2));
    thread->waitUntilIdle();
    EXPECT_EQ(log->records[0].limits.startTime, 1);
    EXPECT_EQ(log->records[1].limits.startTime, 2);
    // Seven rows identify the TwoLoneStones board as the second search's root.
    EXPECT_EQ(log->records[1].board.size(), 7u);
}

// Destroying a parked thread must return without ever calling search(), so the log stays empty.
TEST_F(ThreadProtocol, ThreadDestroyedWhileParkedLeavesWithoutSearching) {
    searchPool.threads.clear();
    thread.reset();
    EXPECT_TRUE(log->records.empty());
    // A fresh thread is installed because TearDown dereferences thread.
    thread.reset(new RecordingThread(log));
    searchPool.threads.push_back(thread.get());
}

TEST_F(ThreadProtocol, ClearingHistoryZeroesEveryStatisticAndResetsTheLastScore) {
    // Entries at the ends and middle of each table are made nonzero, including the last index of
    // the 2048 by 2048 follow-up table that the check below scans.
    thread->moveHistory[5] = 700;
    thread->moveHistory[2047] = -3;
    thread->counterMoves[1024 + 37] = 0x425;
    thread->followUpHistory[0][0] = 9;
    thread->followUpHistory[1500][1023] = -29000;
    thread->followUpHistory[2047][2047] = 1;
    thread->lastScore = 17;
    // Set to 0 so that reading 1 afterwards shows clearSearchHistory reloaded it.
    storeFenced(thread->resetCountdown, 0);

    clearSearchHistory();

    EXPECT_TRUE(std::all_of(std::begin(thread->moveHistory), std::end(thread->moveHistory), [](int32_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(std::begin(thread->counterMoves), std::end(thread->counterMoves), [](MoveWord v) { return v == 0; }));
    const int32_t* rows = &thread->followUpHistory[0][0];
    EXPECT_TRUE(std::all_of(rows, rows + 2048 * 2048, [](int32_t v) { return v == 0; }));
    EXPECT_EQ(thread->lastScore, ScoreInfinite);
    EXPECT_EQ(thread->resetCountdown.load(), 1);
}

// A candidate built from a move compares equal only on all bits, so the same cell without the high
// bits is a different move.
TEST(RootCandidates, MadeFromAMoveMatchedOnAllBitsAndSortedStablyBestFirst) {
    const MoveWord threat = 0x0a000000u | 0x400 | makeCell(3, 4);
    const RootCandidate c(threat);
    EXPECT_EQ(c.score, -ScoreInfinite);
    EXPECT_EQ(c.lastScore, -ScoreInfinite);
    ASSERT_EQ(c.pv.size(), 1u);
    EXPECT_TRUE(c == threat);
    EXPECT_FALSE(c == (0x400 | makeCell(3, 4)));

    struct Entry {
        MoveWord move;
        int32_t score;
    };
    // A stable best-first sort gives 3 and 5 (score 40, kept in input order), then 1, 4 and 7
    // (score 5), then 2 and 6 (-ScoreInfinite), which is the order in `after`.
    const Entry before[] = {{1, 5}, {2, -ScoreInfinite}, {3, 40}, {4, 5}, {5, 40}, {6, -ScoreInfinite}, {7, 5}};
    const MoveWord after[] = {3, 5, 1, 4, 7, 2, 6};
    RootCandidates list;
    for (const Entry& e : before) {
        list.emplace_back(e.move);
        list.back().score = e.score;
    }
    sortCandidates(list.begin(), list.end());
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].pv[0], after[i]) << "place " << i;
}
