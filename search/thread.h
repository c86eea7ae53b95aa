// The search thread, the pool that holds it, the limits of one search, the stop flag and the
// root candidates, and startSearch, which hands a position from the protocol to the search.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "board/move.h"
#include "board/position.h"
#include "platform/mutex.h"
#include "platform/thread.h"

// Times in milliseconds. depth 0 means no depth limit: the search is time-managed.
struct SearchLimits {
    int32_t timeLeft = 0;
    int32_t depth = 0;
    int32_t turnTime = 0;
    int64_t startTime = 0;
};
extern SearchLimits searchLimits;

// Read without a lock by both threads; every store is sequentially consistent and fenced.
extern std::atomic<uint8_t> stopFlag;
void setStop();
void clearStop();
inline bool stopRequested() { return stopFlag.load() != 0; }

struct RootCandidate {
    int32_t score;
    int32_t lastScore;
    std::vector<MoveWord> pv;  // starts with the candidate's own move

    explicit RootCandidate(MoveWord move) : score(-ScoreInfinite), lastScore(-ScoreInfinite), pv{move} {}

    // The root search finds candidates by the whole word, info bits included.
    bool operator==(MoveWord move) const { return pv[0] == move; }
    // Best first; sorts are stable, so equal scores keep their order.
    bool operator<(const RootCandidate& other) const { return score > other.score; }
};
using RootCandidates = std::vector<RootCandidate>;

// Stable sort by descending score of the candidates in [begin, end).
void sortCandidates(RootCandidates::iterator begin, RootCandidates::iterator end);

// Every ply of the search keeps its PlyState and its selector with a full move list on the stack.
constexpr size_t SearchStackSize = size_t(64) << 20;

class SearchThread {
public:
    // Returns once the new thread has parked.
    SearchThread();
    virtual ~SearchThread();
    // One search of rootPosition over rootCandidates (the iterative deepening).
    virtual void search();

    SearchThread(const SearchThread&) = delete;
    SearchThread& operator=(const SearchThread&) = delete;

    void waitLoop();
    void waitUntilIdle();

    NativeThread nativeThread;
    CriticalSectionMutex mutex;
    std::condition_variable_any condition;  // only notify_one: never more than one waiter
    std::atomic<uint8_t> exitFlag;
    uint8_t searching;                      // guarded by mutex
    size_t rootIndex;
    int32_t nodeCallCountdown;
    Position rootPosition;
    RootCandidates rootCandidates;
    int32_t iterationDepth;
    std::atomic<uint8_t> resetCountdown;
    // History statistics: indexed by MoveWord AND 0x7ff (cell and the X owner bit).
    int32_t moveHistory[2048];
    MoveWord counterMoves[2048];
    int32_t followUpHistory[2048][2048];
};

class MainSearchThread : public SearchThread {
public:
    ~MainSearchThread() override;
    void search() override;

    uint8_t skipVote = 0;
    uint8_t scoreDropFlag = 0;
    double bestMoveChangeRate = 0.0;
    int32_t lastScore = 0;
};

using PlyStateStack = std::deque<PlyState>;

struct SearchPool {
    // Element 0 is the MainSearchThread; the program holds exactly that one.
    std::vector<SearchThread*> threads;
    // The stack handed over by the first search; its last record is copyPosition's scratch.
    std::unique_ptr<PlyStateStack> ownedStates;
};
extern SearchPool searchPool;

MainSearchThread* mainThread();

// Starts a search of position under limits and returns while it runs. A non-empty handle
// hands its stack to the pool and is empty on return.
void startSearch(const Position& position, std::unique_ptr<PlyStateStack>& states,
                 const SearchLimits& limits);

// Zeroes the statistics of every thread and resets the main thread's lastScore.
void clearSearchHistory();

// Stores with a full fence, as every shared byte of the search is written.
void storeFenced(std::atomic<uint8_t>& flag, uint8_t value);
