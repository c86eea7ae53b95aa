// The zero-window search proves forced wins and losses at small depths, with the distance the
// position forces, and leaves the position exactly as it found it.
#include <gtest/gtest.h>

#include "board/eval.h"
#include "search/search.h"
#include "search/selector.h"
#include "tests/boards.h"
#include "tests/search/search_harness.h"

namespace {

// Each test works on the position held by the fixture's search thread, reloading it with
// loadIntoSearchThread before every search.
class SearchZeroWindow : public WithSearchThread {};

// One position with a forced result for X; the winning values fall by 2 for each extra move pair
// of the line (ScoreMate - 2, - 4, - 6 at exactFrom 1, 2, 3).
struct MateCase {
    const char* what;
    Rows board;       // X to move
    int exactFrom;    // from this depth on the search sees the whole forced line
    int value;        // the value it proves there
};

// In the last case O already has an open four, so X's one block leaves the other end for O's five
// and X loses with 3 - ScoreMate.
const MateCase MateCases[] = {
    {"five point: the five at ply 1", OwnFivePoint, 1, ScoreMate - 2},
    {"open-four point: open four, a block, the five", OwnOpenThree, 2, ScoreMate - 4},
    {"four-three: the four is blocked, the three becomes an open four", OwnFourThree, 3, ScoreMate - 6},
    {"facing an open four: one block, then the other five",
     {"...........",
      ".X.......X.",
      "...........",
      "...........",
      "...........",
      "..OOOO.....",
      "...........",
      "...........",
      "...........",
      ".X.......X.",
      "..........."},
     1, 3 - ScoreMate},
};

// Each case is searched from depth 1 up to three plies past exactFrom, so both the shallow
// sign-only results and the exact results are covered.
TEST_F(SearchZeroWindow, ProvesForcedWinsAndLossesWithTheirDistance) {
    for (const MateCase& c : MateCases) {
        PositionPtr game = boardFromRows(c.board, Colour::X);
        for (int depth = 1; depth <= c.exactFrom + 3; ++depth) {
            SCOPED_TRACE(testing::Message() << c.what << ", depth " << depth);
            // A fresh table and history before every depth keep entries from a shallower search
            // from deciding the deeper one.
            freshTableAndHistory();
            Position& pos = loadIntoSearchThread(*game);
            // The snapshot, compared after each search, shows every move the search made was taken
            // back.
            const PositionSnapshot before(pos);
            Frames frames;
            // The window (0, 1) sits at zero, so any proved win or loss lands clearly on one side
            // of it.
            const int v = searchZeroWindow(pos, frames.root(), 0, 1, depth, false);
            expectUnchanged(before, pos);
            // Before the whole line is in reach the ladder already gives the sign.
            if (c.value > 0)
                EXPECT_GE(v, ScoreMateBound);
            else
                EXPECT_LE(v, -ScoreMateBound);
            // Below exactFrom only the sign is required; the exact distance is checked from there
            // on.
            if (depth < c.exactFrom) continue;
            EXPECT_EQ(v, c.value);

            // Windows on both sides of the value: it fails high just below and low at it.
            freshTableAndHistory();
            // With beta at c.value the true value reaches beta, so the search must report at least
            // c.value; with alpha at c.value it must report at most c.value.
            EXPECT_GE(searchZeroWindow(pos, frames.root(), c.value - 1, c.value, depth, false), c.value);
            freshTableAndHistory();
            EXPECT_LE(searchZeroWindow(pos, frames.root(), c.value, c.value + 1, depth, false), c.value);
            expectUnchanged(before, pos);
        }
    }
}

// The window lies entirely below the worst score reachable at this ply, so the search answers from
// the bound alone without visiting a node or writing the table.
TEST_F(SearchZeroWindow, WindowBelowTheQuickestLossReturnsItUnsearched) {
    freshTableAndHistory();
    PositionPtr game = boardFromRows(OpenTwo, Colour::X);
    Position& pos = loadIntoSearchThread(*game);
    // Taken before the call so an unchanged count proves no node was counted.
    const uint64_t nodes = pos.nodes;
    Frames frames;
    // At ply 1 no line can lose sooner than 1 - ScoreMate, which is above beta.
    EXPECT_EQ(searchZeroWindow(pos, frames.root(), -ScoreInfinite, -ScoreMate, 4, false), 1 - ScoreMate);
    EXPECT_EQ(pos.nodes, nodes);
    EXPECT_EQ(storedEntry(pos.state->key), nullptr);
}

// With the table and history cleared each time, two runs at the same depth must give the same
// value and the same node count; nodes above zero shows the search did run.
TEST_F(SearchZeroWindow, RepeatedSearchesFromAFreshStateAgree) {
    PositionPtr game = boardFromRows(MidGameForO, Colour::O);
    for (int depth = 1; depth <= 6; ++depth) {
        int values[2];
        uint64_t nodes[2];
        for (int run = 0; run < 2; ++run) {
            freshTableAndHistory();
            Position& pos = loadIntoSearchThread(*game);
            Frames frames;
            values[run] = searchZeroWindow(pos, frames.root(), -20, -19, depth, false);
            nodes[run] = pos.nodes;
        }
        EXPECT_EQ(values[0], values[1]) << "depth " << depth;
        EXPECT_EQ(nodes[0], nodes[1]) << "depth " << depth;
        EXPECT_GT(nodes[0], 0u);
    }
}

// A node placed at the ply limit returns the static evaluation even with depth 3 left.
TEST_F(SearchZeroWindow, NodeAtThePlyLimitReturnsItsEvaluation) {
    const Rows quiet = {
        ".........",
        ".........",
        "...X.....",
        "....O....",
        ".........",
        ".........",
        ".........",
        ".........",
        ".........",
    };
    freshTableAndHistory();
    PositionPtr game = boardFromRows(quiet, Colour::X);
    Position& pos = loadIntoSearchThread(*game);
    Frames frames;
    SearchFrame* ss = frames.nodeAtPly(MaxPly);
    const int eval = evaluate(pos);
    // The window is far below the evaluation of this quiet position, yet the exact evaluation is
    // expected back, not beta.
    EXPECT_EQ(searchZeroWindow(pos, ss, -1000, -999, 3, false), eval);
}

// AllSearches and SearchNames follow this order, so one index s picks the same search in both.
enum class Search { ZeroWindow, Pv, Quiescence, QuiescencePv, UnderThreat, UnderThreatPv };
constexpr Search AllSearches[] = {Search::ZeroWindow,   Search::Pv,          Search::Quiescence,
                                  Search::QuiescencePv, Search::UnderThreat, Search::UnderThreatPv};
const char* const SearchNames[] = {"searchZeroWindow", "searchPV", "quiescence", "quiescencePV",
                                   "quiescenceUnderThreat", "quiescenceUnderThreatPV"};

// Every search gets the null window (alpha, alpha + 1); the full searches take depth, the
// quiescence searches take 0 as their last argument.
int runSearch(Search search, Position& pos, SearchFrame* ss, int alpha, int depth) {
    switch (search) {
    case Search::ZeroWindow: return searchZeroWindow(pos, ss, alpha, alpha + 1, depth, false);
    case Search::Pv: return searchPV(pos, ss, alpha, alpha + 1, depth, false);
    case Search::Quiescence: return quiescence(pos, ss, alpha, alpha + 1, 0);
    case Search::QuiescencePv: return quiescencePV(pos, ss, alpha, alpha + 1, 0);
    case Search::UnderThreat: return quiescenceUnderThreat(pos, ss, alpha, alpha + 1, 0);
    case Search::UnderThreatPv: return quiescenceUnderThreatPV(pos, ss, alpha, alpha + 1, 0);
    }
    // Reached only for a value outside the enumeration.
    return 0;
}

// At the limit a quiet node evaluates in all four non-answering searches, a threatened node
// evaluates only in the two quiescence searches, and a full board gives 0 in all six.
TEST_F(SearchZeroWindow, EverySearchEndsAtThePlyLimitAndOnAFullBoard) {
    struct Case {
        const char* what;
        const Rows* board;
        int parentPly;
        bool returnsEvaluation[6];  // in the order of AllSearches; 0 otherwise
    };
    const Case cases[] = {
        {"ply 128, quiet", &OpenTwo, 127, {true, true, true, true, false, false}},
        // Only the two main searches look at the threat before they evaluate.
        {"ply 128, under threat", &ClosedFourAgainst, 127, {false, false, true, true, false, false}},
        {"full board", &FullBoard, 1, {false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        PositionPtr game = boardFromRows(*c.board, Colour::X);
        for (size_t s = 0; s < 6; ++s) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << SearchNames[s]);
            freshTableAndHistory();
            Position& pos = loadIntoSearchThread(*game);
            const int eval = evaluate(pos);
            // A nonzero evaluation keeps the two expected results, eval and 0, apart at the limit.
            if (c.parentPly == 127) {
                ASSERT_NE(eval, 0);
            }
            Frames frames;
            // The node sits one ply past parentPly, so the two ply-limit cases land exactly on ply
            // 128.
            SearchFrame* ss = frames.nodeAtPly(c.parentPly + 1);
            EXPECT_EQ(runSearch(AllSearches[s], pos, ss, -20000, 3), c.returnsEvaluation[s] ? eval : 0);
            // The node ends before its probe: nothing is written.
            EXPECT_EQ(storedEntry(pos.state->key), nullptr);
        }
    }
}

// One ply before the limit every search still reaches its table probe and stores an entry, unlike
// the nodes at the limit above.
TEST_F(SearchZeroWindow, EverySearchOnePlyShortOfTheLimitStillSearches) {
    for (size_t s = 0; s < 6; ++s) {
        SCOPED_TRACE(SearchNames[s]);
        // The answering searches need a threat to answer.
        const bool answers = AllSearches[s] == Search::UnderThreat || AllSearches[s] == Search::UnderThreatPv;
        PositionPtr game = boardFromRows(answers ? ClosedFourAgainst : OpenTwo, Colour::X);
        freshTableAndHistory();
        Position& pos = loadIntoSearchThread(*game);
        Frames frames;
        // The parent frame is given ply 126 by hand, placing this node one ply short of the limit.
        SearchFrame* ss = frames.root() + 126;
        (ss - 1)->ply = 126;
        // The PV searches write their line through ss->pv, so it needs a buffer of MaxPly + 1
        // moves.
        MoveWord pv[MaxPly + 1];
        ss->pv = pv;
        runSearch(AllSearches[s], pos, ss, -20000, 3);
        EXPECT_NE(storedEntry(pos.state->key), nullptr);
    }
}

TEST_F(SearchZeroWindow, TableCutsOnlyOnAFittingBoundDeepEnoughAndInsideTheScoreRange) {
    struct Case {
        const char* what;
        int storedValue;  // as the entry holds it; read back at ply 2
        int bound;
        int depth;
        bool cuts;
    };
    // With alpha 99 the window is (99, 100), so beta is 100 in every case.
    const int d = 7, alpha = 99;
    // The 32003 case shows the read-back adjustment: at ply 2 it becomes 32001, outside the score
    // range, so no cut is taken even from a deeper lower bound.
    const Case cases[] = {
        {"lower bound at or above beta", 500, BoundLower, d, true},
        {"exact from a deeper search", 500, BoundExact, d + 2, true},
        {"upper bound below beta", -500, BoundUpper, d, true},
        {"lower bound from a shallower search", 500, BoundLower, d - 1, false},
        {"upper bound at or above beta", 500, BoundUpper, d, false},
        {"lower bound below beta", -500, BoundLower, d, false},
        {"a value of 32001 is no score", 32003, BoundLower, d + 2, false},
    };
    PositionPtr game = boardFromRows(OwnFivePoint, Colour::X);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshTableAndHistory();
        Position& pos = loadIntoSearchThread(*game);
        // The five at (7, 5) is stored as the entry's move so a cut can be checked for rewarding
        // it.
        const MoveWord five = ttBitsOf(moveAt(pos, 7, 5));
        bool found;
        HashEntry* entry = probeTable(pos.state->key, found);
        writeEntry(entry, pos.state->key, 0, c.bound, c.depth, five, 0, 2);
        // The value is set after writeEntry so the entry holds storedValue exactly as given,
        // before any ply adjustment on reading.
        entry->value = int16_t(c.storedValue);
        Frames frames;
        // Ply 2 is the ply the stored values are read back at.
        SearchFrame* ss = frames.nodeAtPly(2);

        const int v = searchZeroWindow(pos, ss, alpha, alpha + 1, d, false);
        MainSearchThread& thread = searchThread();
        if (c.cuts) {
            EXPECT_EQ(v, c.storedValue);
            // Only a lower-bound cut rewards the stored move.
            const bool rewarded = c.storedValue > alpha;
            EXPECT_EQ(ss->killers[0], rewarded ? five : MoveNone);
            EXPECT_EQ(thread.moveHistory[historyIndex(five)], rewarded ? 32 * statBonus(d) : 0);
        } else {
            // This node is one ply deeper than the root, so the same five scores one less than the
            // root's ScoreMate - 2.
            EXPECT_EQ(v, ScoreMate - 3);  // the five, searched
        }
    }
}

// With a five already against X and no answer, the node is lost; with the only block excluded it
// can only return alpha.
TEST_F(SearchZeroWindow, NodeWithoutAMoveIsLostUnderThreatOrWorthAlphaWithItsMoveExcluded) {
    Frames frames;
    {
        SCOPED_TRACE("under threat, no answer");
        freshTableAndHistory();
        PositionPtr game = boardFromRows(FiveAgainst, Colour::X);
        Position& pos = loadIntoSearchThread(*game);
        EXPECT_EQ(searchZeroWindow(pos, frames.root(), -1, 0, 1, false), 1 - ScoreMate);
        const HashEntry* entry = storedEntry(pos.state->key);
        ASSERT_NE(entry, nullptr);
        // At ply 1 the returned 1 - ScoreMate becomes -ScoreMate when stored, one ply nearer the
        // node.
        EXPECT_EQ(entry->value, -ScoreMate);  // stored relative to the node
        EXPECT_EQ(boundOf(*entry), BoundUpper);
        EXPECT_EQ(entry->depth, 1);
    }
    {
        SCOPED_TRACE("the one answer excluded");
        freshTableAndHistory();
        PositionPtr game = boardFromRows(ClosedFourAgainst, Colour::X);
        Position& pos = loadIntoSearchThread(*game);
        SearchFrame* ss = frames.root();
        ss->excludedMove = moveAt(pos, 6, 4);
        EXPECT_EQ(searchZeroWindow(pos, ss, -50, -49, 1, false), -50);
        // The excluded move is XORed into the key, so this result gets an entry apart from the
        // full search of the same position.
        const HashEntry* entry = storedEntry(pos.state->key ^ ss->excludedMove);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->value, -50);
        EXPECT_EQ(boundOf(*entry), BoundUpper);
        ss->excludedMove = 0;
    }
}

// X faces a closed four and has no five of its own, so neither the frame nor the stored entry
// carries an evaluation.
TEST_F(SearchZeroWindow, SideUnderThreatWithoutAWinOfItsOwnHasNoStaticEvaluation) {
    freshTableAndHistory();
    PositionPtr game = boardFromRows(ClosedFourAgainst, Colour::X);
    Position& pos = loadIntoSearchThread(*game);
    Frames frames;
    searchZeroWindow(pos, frames.root(), -20000, -19999, 2, false);
    EXPECT_EQ(frames.root()->staticEval, ScoreNone);
    const HashEntry* entry = storedEntry(pos.state->key);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->eval, ScoreNone);
}

// The margin at depth 6 is 100 + 6 * 32 = 292, so an evaluation of 292 returns and 291 does not.
TEST_F(SearchZeroWindow, FutilityReturnsTheEvaluationItselfBelowTheWinLimit) {
    enum Node { ZeroWindow, Pv, PvRoot };
    struct Case {
        const char* what;
        Node node;
        int depth;
        int eval;
        int lowerBound;  // a bound from a shallower search that stands in for eval, or ScoreNone
        bool returnsIt;
    };
    // Against beta 100: at most 32 a ply above it up to depth 6.
    const Case cases[] = {
        {"far above", ZeroWindow, 2, 500, ScoreNone, true},
        {"just below the win limit", ZeroWindow, 2, 9999, ScoreNone, true},
        {"at the win limit", ZeroWindow, 2, 10000, ScoreNone, false},
        {"the margin at depth 6", ZeroWindow, 6, 292, ScoreNone, true},
        {"short of the margin at depth 6", ZeroWindow, 6, 291, ScoreNone, false},
        {"a lower bound above the evaluation", ZeroWindow, 2, 0, 500, true},
        {"PV node, the margin at depth 6", Pv, 6, 292, ScoreNone, true},
        {"root", PvRoot, 2, 500, ScoreNone, false},
    };
    PositionPtr game = boardFromRows(OpenTwo, Colour::X);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshTableAndHistory();
        Position& pos = loadIntoSearchThread(*game);
        bool found;
        HashEntry* entry = probeTable(pos.state->key, found);
        // The evaluation comes from the entry's eval field; a lower bound from depth 0 can stand
        // in for it when it is higher.
        if (c.lowerBound == ScoreNone)
            writeEntry(entry, pos.state->key, ScoreNone, BoundNone, DepthNone, 0, c.eval, 1);
        else
            writeEntry(entry, pos.state->key, c.lowerBound, BoundLower, 0, 0, c.eval, 1);
        Frames frames;
        // The root case uses the first frame with parent ply 0; the others sit one frame in with
        // parent ply 1.
        SearchFrame* ss = frames.root() + (c.node == PvRoot ? 0 : 1);
        (ss - 1)->ply = c.node == PvRoot ? 0 : 1;
        MoveWord pv[MaxPly + 1];
        ss->pv = pv;
        MainSearchThread& thread = searchThread();
        // searchPV at the root reads its moves from rootCandidates, so every generated move is
        // listed and the index starts at the first.
        thread.rootCandidates.clear();
        ScoredMove list[MaxMoves];
        for (ScoredMove* m = list, *end = genAllMoves(pos, list); m != end; ++m)
            thread.rootCandidates.emplace_back(m->move);
        thread.rootIndex = 0;
        // An unchanged node count afterwards shows the futility return happened before any child
        // was searched.
        const uint64_t nodes = pos.nodes;

        const int v = c.node == ZeroWindow ? searchZeroWindow(pos, ss, 99, 100, c.depth, false)
                                           : searchPV(pos, ss, 99, 100, c.depth, false);
        const int stands = c.lowerBound == ScoreNone ? c.eval : c.lowerBound;
        if (c.returnsIt) {
            EXPECT_EQ(v, stands);  // not beta
            EXPECT_EQ(pos.nodes, nodes);
        } else {
            EXPECT_NE(v, stands);
        }
    }
}

}  // namespace
