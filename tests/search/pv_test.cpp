// The PV search: how the root scores its candidates and counts best-move changes, how a PV node
// forgets a belied expected reply, which candidates the root searches, and that a PV node never
// stops on the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "board/movegen.h"
#include "search/search.h"
#include "tests/boards.h"
#include "tests/search/search_harness.h"

namespace {

class SearchPv : public WithSearchThread {};

// The candidates of the position in the order given, as startSearch makes them.
void setCandidates(MainSearchThread& thread, const std::vector<MoveWord>& moves) {
    thread.rootCandidates.clear();
    for (MoveWord m : moves) thread.rootCandidates.emplace_back(m);
    thread.rootIndex = 0;
}

// The OwnFivePoint board, X to move, loaded fresh into the search thread with a fresh table:
// X's five and the empty cell beside it.
struct FiveBoard {
    Position& pos;
    MoveWord five;
    MoveWord other;
};
FiveBoard loadFiveBoard() {
    freshTableAndHistory();
    PositionPtr game = boardFromRows(OwnFivePoint, Colour::X);
    Position& pos = loadIntoSearchThread(*game);
    return {pos, moveAt(pos, 7, 5), moveAt(pos, 8, 5)};
}

// An expected reply confirmed three iterations running, recorded for the position `key`.
StablePvRecord expectReply(uint64_t key, MoveWord reply) {
    StablePvRecord record;
    record.stableCount = 3;
    record.expectedKey = key;
    record.pv[2] = reply;
    stablePvRecord = record;
    return record;
}

// Whether a search left the record as it was or forgot it.
void expectRecordKept(const StablePvRecord& record, bool kept) {
    EXPECT_EQ(stablePvRecord.stableCount, kept ? record.stableCount : 0);
    EXPECT_EQ(stablePvRecord.pv[2], kept ? record.pv[2] : 0);
}

const RootCandidate& candidateOf(const MainSearchThread& thread, MoveWord m) {
    for (const RootCandidate& c : thread.rootCandidates)
        if (c.pv[0] == m) return c;
    throw std::logic_error("no such candidate");
}

TEST_F(SearchPv, RootScoresItsCandidatesCountsChangesAndForgetsAnUnexpectedReply) {
    enum Third { NoThird, FiveThird, OtherThird };
    struct Case {
        const char* what;
        bool fiveFirst;
        Third recordThird;  // the expected-reply record's third move, under the root's key
        bool keyMatches;
        int alpha;
        double changeRate;
        bool recordKept;
    };
    const Case cases[] = {
        {"best first, it is the expected third move", true, FiveThird, true, -ScoreInfinite, 0.0, true},
        {"best first, another third move expected", true, OtherThird, true, -ScoreInfinite, 0.0, false},
        {"another position expected", true, OtherThird, false, -ScoreInfinite, 0.0, true},
        {"no third move recorded", true, NoThird, true, -ScoreInfinite, 0.0, true},
        // The first move is the expected one; the five beats it as the second move searched.
        {"best second", false, OtherThird, true, -ScoreInfinite, 1.0, false},
        // The first move fails low; the expected five comes second, which is a change too.
        {"best second, the expected move", false, FiveThird, true, 1000, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [pos, five, other] = loadFiveBoard();
        MainSearchThread& thread = searchThread();
        setCandidates(thread, c.fiveFirst ? std::vector<MoveWord>{five, other}
                                          : std::vector<MoveWord>{other, five});
        thread.bestMoveChangeRate = 0.0;
        const StablePvRecord record =
            expectReply(c.keyMatches ? pos.state->key : ~pos.state->key,
                        c.recordThird == FiveThird ? five : c.recordThird == OtherThird ? other : 0);
        Frames frames;

        EXPECT_EQ(searchPV(pos, frames.root(), c.alpha, ScoreInfinite, 1, false), ScoreMate - 2);
        EXPECT_EQ(frames.root()->moveCount, 2);
        EXPECT_EQ(thread.bestMoveChangeRate, c.changeRate);
        expectRecordKept(record, c.recordKept);

        const RootCandidate& win = candidateOf(thread, five);
        EXPECT_EQ(win.score, ScoreMate - 2);
        EXPECT_EQ(win.pv, std::vector<MoveWord>{five});
        // The first move searched keeps its score even below alpha; a later one that does not
        // raise alpha is marked unsearched.
        const RootCandidate& lesser = candidateOf(thread, other);
        if (c.fiveFirst) {
            EXPECT_EQ(lesser.score, -ScoreInfinite);
            EXPECT_EQ(lesser.pv, std::vector<MoveWord>{other});
        } else {
            EXPECT_GT(lesser.score, -ScoreMateBound);
            EXPECT_GT(lesser.pv.size(), 1u);
        }
    }
}

TEST_F(SearchPv, PvNodeTwoPliesDownForgetsAnExpectedReplyItDoesNotFindFirst) {
    // The record's key is that of the position two plies below the root, so the reply it
    // expects is found, or belied, by a PV node there and not by the root.
    struct Case {
        const char* what;
        bool otherFirst;  // the table's move, searched before the five
        bool fiveExpected;  // else the other move is
        bool keyMatches;
        int alpha;
        bool recordKept;
    };
    const Case cases[] = {
        {"the expected five, found first", false, true, true, -ScoreInfinite, true},
        {"another reply expected", false, false, true, -ScoreInfinite, false},
        {"another position expected", false, false, false, -ScoreInfinite, true},
        // The first move fails low; the expected five comes second, which belies it too.
        {"the expected five, found second", true, true, true, 1000, false},
    };
    constexpr int ply = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [pos, five, other] = loadFiveBoard();
        if (c.otherFirst) {
            bool found;
            HashEntry* entry = probeTable(pos.state->key, found);
            writeEntry(entry, pos.state->key, ScoreNone, BoundNone, DepthNone, ttBitsOf(other), 0, ply);
        }
        const StablePvRecord record =
            expectReply(c.keyMatches ? pos.state->key : ~pos.state->key, c.fiveExpected ? five : other);
        Frames frames;
        SearchFrame* ss = frames.nodeAtPly(ply);

        EXPECT_EQ(searchPV(pos, ss, c.alpha, ScoreInfinite, 1, false), ScoreMate - 1 - ply);
        EXPECT_EQ(ss->moveCount, c.otherFirst ? 2 : 1);
        EXPECT_EQ(frames.pv[0], five);
        expectRecordKept(record, c.recordKept);
    }
}

TEST_F(SearchPv, RootSearchesOnlyTheCandidatesFromTheLineIndexOn) {
    const auto [pos, five, other] = loadFiveBoard();
    MainSearchThread& thread = searchThread();
    setCandidates(thread, {five, other});
    thread.rootCandidates[0].score = 777;
    thread.rootIndex = 1;
    thread.bestMoveChangeRate = 0.0;
    Frames frames;

    const int v = searchPV(pos, frames.root(), -ScoreInfinite, ScoreInfinite, 1, false);
    EXPECT_EQ(frames.root()->moveCount, 1);
    EXPECT_EQ(thread.rootCandidates[0].score, 777);  // the five is before the line: not searched
    EXPECT_EQ(thread.rootCandidates[1].score, v);
    EXPECT_LT(v, ScoreMateBound);
    EXPECT_EQ(thread.bestMoveChangeRate, 0.0);
}

TEST_F(SearchPv, RootIsSearchedEvenWithTheStopFlagSet) {
    const FiveBoard board = loadFiveBoard();
    Position& pos = board.pos;
    MainSearchThread& thread = searchThread();
    setCandidates(thread, {board.five});
    Frames frames;
    setStop();
    // The child sees the flag at once, so the root returns without a value.
    EXPECT_EQ(searchPV(pos, frames.root(), -ScoreInfinite, ScoreInfinite, 3, false), 0);
    clearStop();
    EXPECT_EQ(frames.root()->moveCount, 1);
    EXPECT_EQ(thread.rootCandidates[0].score, -ScoreInfinite);
}

TEST_F(SearchPv, PvNodeSearchesWhateverTheTableHoldsAndWritesItsBestMoveExact) {
    struct Case {
        const char* what;
        int value;
        int bound;
    };
    const Case cases[] = {
        {"lower bound above the window", 5000, BoundLower},
        {"upper bound below the window", -5000, BoundUpper},
        {"exact inside the window", 300, BoundExact},
    };
    const int depth = 2, alpha = -1000, beta = 1000;
    PositionPtr game = boardFromRows(ClosedFourAgainst, Colour::X);

    // The value and variation without any entry: the block, then whatever follows.
    freshTableAndHistory();
    Position& pos = loadIntoSearchThread(*game);
    const MoveWord block = moveAt(pos, 6, 4);
    Frames frames;
    SearchFrame* ss = frames.nodeAtPly(2);
    const int plain = searchPV(pos, ss, alpha, beta, depth, false);
    ASSERT_GT(plain, alpha);
    ASSERT_LT(plain, beta);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A zero-window node cuts on such an entry from a deeper search...
        freshTableAndHistory();
        bool found;
        HashEntry* entry = probeTable(pos.state->key, found);
        writeEntry(entry, pos.state->key, c.value, c.bound, 10, 0, ScoreNone, 2);
        const int zw = c.value > 0 ? c.value - 1 : c.value;
        EXPECT_EQ(searchZeroWindow(pos, ss, zw, zw + 1, depth, false), c.value);

        // ...a PV node searches on and replaces it, although it is deeper.
        freshTableAndHistory();
        entry = probeTable(pos.state->key, found);
        writeEntry(entry, pos.state->key, c.value, c.bound, 10, 0, ScoreNone, 2);
        std::fill(std::begin(frames.pv), std::end(frames.pv), MoveWord(0xdead));
        EXPECT_EQ(searchPV(pos, ss, alpha, beta, depth, false), plain);
        EXPECT_EQ(entry->value, plain);
        EXPECT_EQ(boundOf(*entry), BoundExact);
        EXPECT_EQ(entry->depth, depth);
        EXPECT_EQ(entry->move, ttBitsOf(block));
        // The variation starts with the best move and ends with 0.
        EXPECT_EQ(frames.pv[0], block);
        EXPECT_TRUE(std::find(std::begin(frames.pv), std::end(frames.pv), MoveWord(0)) != std::end(frames.pv));
    }
}

TEST_F(SearchPv, EntriesOfAGameOnALargerBoardPutNoMoveOffTheBoard) {
    // The same stones inside a 20 x 20 board and near the edge of a 15 x 15 one share their
    // keys: the larger board's searches leave entries, killers and counter moves on cells
    // beyond the smaller one, which read as empty there.
    const Rows stones = {
        "X..",
        ".XO",
        ".XO",
    };
    // Iterative deepening of PV nodes, each iteration checked against the board before it.
    auto deepen = [](Position& pos, const PositionSnapshot* before) {
        for (int depth = 1; depth <= 12; ++depth) {
            Frames frames;
            SearchFrame* ss = frames.root() + 1;
            (ss - 1)->ply = 1;
            MoveWord pv[MaxPly + 1];
            ss->pv = pv;
            searchPV(pos, ss, -ScoreInfinite, ScoreInfinite, depth, false);
            if (before) expectUnchanged(*before, pos);
        }
    };
    freshTableAndHistory();
    deepen(loadIntoSearchThread(*boardOf(20, stones, Colour::X, 11, 11)), nullptr);

    clearSearchHistory();
    Position& pos = loadIntoSearchThread(*boardOf(15, stones, Colour::X, 11, 11));
    const PositionSnapshot before(pos);
    deepen(pos, &before);
}

// How many of the moves of the loaded board the last search went into, told by their entries.
size_t searchedMoves(Position& pos) {
    size_t searched = 0;
    ScoredMove list[MaxMoves];
    for (const ScoredMove *m = list, *end = genAllMoves(pos, list); m != end; ++m)
        searched += storedEntry(keyAfterMove(pos, m->move)) != nullptr;
    return searched;
}

TEST_F(SearchPv, LaterMoveAtOrAboveBetaIsSearchedAgainOnlyAtTheRootAndEndsTheNode) {
    // The open four wins in two moves, so its zero-window value is at or above any beta; the
    // four beside it, which only wins a tempo, goes first.
    PositionPtr game = boardFromRows(OwnOpenThree, Colour::X);
    for (const bool root : {false, true}) {
        SCOPED_TRACE(root ? "root" : "PV node");
        freshTableAndHistory();
        Position& pos = loadIntoSearchThread(*game);
        const MoveWord quiet = moveAt(pos, 1, 5);
        const MoveWord win = moveAt(pos, 2, 5);
        MainSearchThread& thread = searchThread();
        setCandidates(thread, {quiet, win});
        bool found;
        HashEntry* entry = probeTable(pos.state->key, found);
        writeEntry(entry, pos.state->key, ScoreNone, BoundNone, DepthNone, ttBitsOf(quiet), 0, 1);
        Frames frames;
        SearchFrame* ss = frames.root() + (root ? 0 : 1);
        (ss - 1)->ply = root ? 0 : 1;
        MoveWord pv[MaxPly + 1];
        ss->pv = pv;

        EXPECT_GE(searchPV(pos, ss, -1000, 5000, 4, false), ScoreMateBound);
        EXPECT_EQ(ss->moveCount, 2);
        if (root) {
            // The full-window search writes the line after the move afresh: the side that
            // loses has none, so the move stands alone, whatever the first move's line was.
            ASSERT_GT(candidateOf(thread, quiet).pv.size(), 1u);
            const RootCandidate& c = candidateOf(thread, win);
            EXPECT_GE(c.score, ScoreMateBound);
            EXPECT_EQ(c.pv, std::vector<MoveWord>{win});
        } else {
            // Accepted as it stands: the variation is the move alone, and no move follows it.
            EXPECT_EQ(pv[0], win);
            EXPECT_EQ(pv[1], MoveNone);
            EXPECT_EQ(searchedMoves(pos), 2u);
        }
    }
}

}  // namespace
