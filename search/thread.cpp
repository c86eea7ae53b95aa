// The search thread's life (start, park, wake, exit), the pool and the start of a search.
#include "search/thread.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>

#include "board/movegen.h"

SearchLimits searchLimits;
std::atomic<uint8_t> stopFlag{0};
SearchPool searchPool;

// The sequentially consistent store is followed by a full fence, so none of this thread's later
// memory accesses are ordered before the new value.
void storeFenced(std::atomic<uint8_t>& flag, uint8_t value) {
    flag.store(value, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void setStop() { storeFenced(stopFlag, 1); }
void clearStop() { storeFenced(stopFlag, 0); }

void sortCandidates(RootCandidates::iterator begin, RootCandidates::iterator end) {
    std::stable_sort(begin, end);
}

static void runWaitLoop(void* thread) { static_cast<SearchThread*>(thread)->waitLoop(); }

// The lock is taken before the thread starts, and searching is set to 1. The wait then holds until
// waitLoop clears it under the same mutex and notifies, so the constructor returns only once the
// thread has parked.
SearchThread::SearchThread() {
    rootIndex = 0;
    resetPosition(rootPosition, 20);
    exitFlag.store(0);
    storeFenced(resetCountdown, 0);
    nodeCallCountdown = 0;
    iterationDepth = 0;

    std::unique_lock<CriticalSectionMutex> lock(mutex);
    searching = 1;
    nativeThread.start(runWaitLoop, this, SearchStackSize);
    condition.wait(lock, [this] { return !searching; });
}

// exitFlag is set and notified under the mutex, so a parked waitLoop cannot miss the wake-up
// between its check and its wait. It then leaves, and the join returns.
SearchThread::~SearchThread() {
    {
        std::unique_lock<CriticalSectionMutex> lock(mutex);
        exitFlag.store(1);
        condition.notify_one();
    }
    nativeThread.join();
}

// Each pass parks with searching at 0 until startSearch sets it to 1, then runs one search.
// Setting 0 at the top of the next pass is what lets waitUntilIdle return.
void SearchThread::waitLoop() {
    if (exitFlag.load()) return;
    do {
        {
            std::unique_lock<CriticalSectionMutex> lock(mutex);
            searching = 0;
            if (exitFlag.load()) return;
            // The notification wakes whoever waits for the park: the constructor or waitUntilIdle.
            while (!searching && !exitFlag.load()) {
                condition.notify_one();
                condition.wait(lock);
            }
        }
        if (exitFlag.load()) return;
        search();
    } while (!exitFlag.load());
}

void SearchThread::waitUntilIdle() {
    std::unique_lock<CriticalSectionMutex> lock(mutex);
    condition.wait(lock, [this] { return !searching; });
}

MainSearchThread::~MainSearchThread() {}

MainSearchThread* mainThread() {
    if (searchPool.threads.empty()) std::terminate();
    return static_cast<MainSearchThread*>(searchPool.threads.front());
}

// The wait comes first because the running search still reads the stop flag, the limits and each
// thread's root data, which the following steps overwrite. Only the main thread is woken.
void startSearch(const Position& position, std::unique_ptr<PlyStateStack>& states,
                 const SearchLimits& limits) {
    MainSearchThread* main = mainThread();
    main->waitUntilIdle();
    clearStop();
    searchLimits = limits;

    ScoredMove list[MaxMoves];
    ScoredMove* const listEnd = genAllMoves(position, list);
    RootCandidates candidates;
    candidates.reserve(size_t(listEnd - list));
    for (const ScoredMove* m = list; m != listEnd; ++m) candidates.emplace_back(m->move);

    // An empty handle leaves the stack of an earlier search with the pool.
    if (states) searchPool.ownedStates = std::move(states);

    // copyPosition clears its scratch record; the stack's owner gets it back as it was, byte
    // for byte (a member-wise copy need not carry the padding).
    PlyState& scratch = searchPool.ownedStates->back();
    PlyState kept;
    std::memcpy(static_cast<void*>(&kept), &scratch, sizeof(PlyState));
    for (SearchThread* thread : searchPool.threads) {
        thread->iterationDepth = 0;
        thread->rootCandidates = candidates;
        copyPosition(thread->rootPosition, position, scratch, thread);
    }
    std::memcpy(static_cast<void*>(&scratch), &kept, sizeof(PlyState));

    {
        // searching is set under the mutex, so waitLoop's loop condition sees it once the notify
        // wakes it.
        std::unique_lock<CriticalSectionMutex> lock(main->mutex);
        main->searching = 1;
        main->condition.notify_one();
    }
}

void clearSearchHistory() {
    for (SearchThread* thread : searchPool.threads) {
        std::memset(thread->moveHistory, 0, sizeof(thread->moveHistory));
        std::memset(thread->counterMoves, 0, sizeof(thread->counterMoves));
        std::memset(thread->followUpHistory, 0, sizeof(thread->followUpHistory));
        storeFenced(thread->resetCountdown, 1);
    }
    // Once every thread's tables are zeroed, the main thread's lastScore starts again from
    // ScoreInfinite.
    mainThread()->lastScore = ScoreInfinite;
}
