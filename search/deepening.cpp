// What the search thread runs for each request: iterative deepening with aspiration windows
// over the root candidates, the time decisions at the end of each iteration, and the easy-move
// memory that lets a long-confirmed reply be played early.
#include "search/deepening.h"

#include <algorithm>
#include <cstring>

#include "board/movegen.h"
#include "search/frame.h"
#include "search/search.h"
#include "search/tt.h"

namespace {

constexpr int AspirationDelta = 18;
constexpr int FirstAspirationDepth = 5;
constexpr double ChangeRateDecay = 0.505;

int trendFactor(int bestValue, int lastScore, int scoreDropped) {
    const int factor = 357 + 119 * scoreDropped - 6 * (bestValue - lastScore);
    return std::clamp(factor, 229, 715);
}

// Remembers the first three moves of the variation and the key two plies ahead, so that the
// next search can recognise the reply it expected.
void recordStableVariation(Position& root, const std::vector<MoveWord>& pv) {
    StablePvRecord& record = stablePvRecord;
    if (pv.size() < 3) {
        record = StablePvRecord();
        return;
    }
    record.stableCount = pv[2] == record.pv[2] ? record.stableCount + 1 : 0;
    if (std::equal(record.pv, record.pv + 3, pv.begin())) return;
    std::copy(pv.begin(), pv.begin() + 3, record.pv);
    PlyState first, second;
    doMove(root, pv[0], first);
    doMove(root, pv[1], second);
    record.expectedKey = root.state->key;
    undoMove(root, pv[1]);
    undoMove(root, pv[0]);
}

}  // namespace

TimeBudget timeBudgetFor(int boardSize, uint64_t stones, const SearchLimits& limits) {
    const int stoneCount = int(stones);
    const int movesToGo = (boardSize * boardSize - stoneCount) / 2;
    const int cap = limits.turnTime > 0 ? limits.turnTime : 1;
    // In 64 bits: a time left near the bottom of its range must reach zero, not wrap round.
    const int64_t total = std::max<int64_t>(int64_t(limits.timeLeft) - (std::min(movesToGo, 200) + 2), 0);
    // Early in the game the budget is a little larger: fewer stones, smaller divisors.
    const int k = stoneCount > 3 ? 0 : 4 - stoneCount;
    const double optimumDivisor = 21.0 - k;
    const double maximumDivisor = 11.0 - k;
    TimeBudget budget;
    budget.startTime = limits.startTime;
    budget.optimum = std::min(int32_t(total / optimumDivisor) + 1, cap);
    budget.maximum = std::min(int32_t(total / maximumDivisor) + 1, cap);
    return budget;
}

void widenAspirationWindow(AspirationWindow& window, int bestValue) {
    if (bestValue <= window.alpha) {
        window.beta = (window.alpha + window.beta) / 2;
        window.alpha = std::max(bestValue - window.delta, -ScoreInfinite);
    } else {
        window.alpha = (window.alpha + window.beta) / 2;
        window.beta = std::min(bestValue + window.delta, ScoreInfinite);
    }
    // A step as wide as the score range already opens the failing side fully, so the step
    // stops growing there instead of overflowing after many fails.
    window.delta = std::min(window.delta + window.delta / 4 + 5, 2 * ScoreInfinite);
}

void setTimeBudget(const Position& root) {
    timeBudget = timeBudgetFor(root.boardSize, root.stoneCount, searchLimits);
}

bool extendPvFromTable(RootCandidate& candidate, Position& pos) {
    const MoveWord first = candidate.pv[0];
    if (first == MoveNone) return false;
    PlyState scratch;
    doMove(pos, first, scratch);
    bool found;
    const HashEntry* entry = probeTable(pos.state->key, found);
    if (found) {
        const MoveWord stored = entry->move;
        ScoredMove moves[MaxMoves];
        ScoredMove* const end = genAllMoves(pos, moves);
        for (const ScoredMove* m = moves; m != end; ++m)
            if (ttBitsOf(m->move) == ttBitsOf(stored)) {
                candidate.pv.push_back(stored);
                break;
            }
    }
    undoMove(pos, first);
    return candidate.pv.size() >= 2;
}

void MainSearchThread::search() {
    clearSearchHistory();
    setTimeBudget(rootPosition);
    if (rootCandidates.empty())
        rootCandidates.emplace_back(MoveNone);
    else
        SearchThread::search();
    setStop();

    RootCandidate& best = rootCandidates[0];
    lastScore = best.score;
    const MoveWord move = best.pv[0];
    if (isOnBoard(rootPosition, move))
        rootPosition.bestMove = move;
    if (best.pv.size() <= 1) extendPvFromTable(best, rootPosition);
}

void SearchThread::search() {
    MainSearchThread& main = *mainThread();
    // Only the four frames before the root and the two after it need to start zeroed; the
    // whole array is cleared so that nothing a node reads can ever be stale.
    SearchFrame frames[FrameCount];
    std::memset(static_cast<void*>(frames), 0, sizeof frames);
    SearchFrame* const rootFrame = frames + RootFrameIndex;

    const MoveWord expectedMove =
        rootPosition.state->key == stablePvRecord.expectedKey ? stablePvRecord.pv[2] : MoveNone;
    stablePvRecord = StablePvRecord();

    main.scoreDropFlag = 0;
    main.skipVote = 0;
    main.bestMoveChangeRate = 0.0;
    transpositionTable.generation = uint8_t(transpositionTable.generation + 4);

    int bestValue = -ScoreInfinite;
    // Depths below the first aspiration depth keep the full window.
    AspirationWindow window = {-ScoreInfinite, ScoreInfinite, AspirationDelta};

    while (iterationDepth + 1 <= MaxPly - 1 && !stopRequested() &&
           (searchLimits.depth == 0 || iterationDepth + 1 <= searchLimits.depth)) {
        ++iterationDepth;
        main.bestMoveChangeRate *= ChangeRateDecay;
        main.scoreDropFlag = 0;
        for (RootCandidate& c : rootCandidates) c.lastScore = c.score;
        rootIndex = 0;

        window.delta = AspirationDelta;
        if (iterationDepth >= FirstAspirationDepth) {
            const int prev = rootCandidates[rootIndex].lastScore;
            window.alpha = std::max(prev - window.delta, -ScoreInfinite);
            window.beta = std::min(prev + window.delta, ScoreInfinite);
        }

        for (;;) {
            bestValue = searchPV(rootPosition, rootFrame, window.alpha, window.beta, iterationDepth, false);
            sortCandidates(rootCandidates.begin() + rootIndex, rootCandidates.end());
            if (stopRequested()) break;
            if (bestValue > window.alpha && bestValue < window.beta) break;
            if (bestValue <= window.alpha) main.scoreDropFlag = 1;
            widenAspirationWindow(window, bestValue);
        }

        sortCandidates(rootCandidates.begin(), rootCandidates.begin() + rootIndex + 1);
        rootIndex = 1;

        // A depth-limited search runs every iteration unless the root has a single move.
        if (searchLimits.depth != 0 && rootCandidates.size() != 1) continue;

        if (!stopRequested()) {
            const int trend = trendFactor(bestValue, main.lastScore, main.scoreDropFlag);
            const bool easyMove = rootCandidates[0].pv[0] == expectedMove &&
                                  main.bestMoveChangeRate < 0.03 &&
                                  (timeBudget.optimum * 5) / 42 < elapsedMilliseconds();
            bool stop = false;
            if (rootCandidates.size() == 1) {
                stop = true;
            } else {
                const double o = timeBudget.optimum * 0.0015923566878980893;
                if (double(elapsedMilliseconds()) > (o + main.bestMoveChangeRate * o) * trend) {
                    stop = true;
                } else {
                    main.skipVote = easyMove;
                    stop = easyMove;
                }
            }
            if (stop) setStop();
        }

        recordStableVariation(rootPosition, rootCandidates[0].pv);
    }

    if (stablePvRecord.stableCount <= 5 || main.skipVote) stablePvRecord = StablePvRecord();
}
