// The quiescence searches: the stand pat and its futility estimates, the table depths they
// write and cut on, and the answers to a threat.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "board/eval.h"
#include "search/search.h"
#include "tests/boards.h"
#include "tests/search/search_harness.h"

namespace {

// Both fixtures use the same search-thread harness; the second only files the tests of
// quiescenceUnderThreat under a name of their own.
class Quiescence : public WithSearchThread {};
class QuiescenceUnderThreat : public WithSearchThread {};

// X to move with an open three: every own pattern cell makes a four or an open four.
const Rows OpenThree = {
    ".........",
    ".O.....O.",
    ".........",
    ".........",
    "...XXX...",
    ".........",
    ".........",
    ".O.......",
    ".........",
};

// X to move with a five point of its own against O's four: the ladder wins, no move needed.
const Rows OwnFiveAgainstFour = {
    ".........",
    "..XXXX...",
    ".........",
    ".........",
    ".........",
    "...OOOO..",
    ".........",
    ".X.......",
    ".........",
};

// Writes what a node search would store as the evaluation of the loaded position, so that the
// quiescence search finds its stand pat there.
HashEntry* storeEntry(const Position& pos, int value, int bound, int depth, int eval) {
    // The found flag is not read: the slot probeTable returns is written either way, with no move,
    // so any earlier contents of that slot are replaced.
    bool found;
    HashEntry* entry = probeTable(pos.state->key, found);
    writeEntry(entry, pos.state->key, value, bound, depth, 0, eval, 1);
    return entry;
}

// Gives null when the key has no entry, so a test can tell a search that stored nothing from one
// that stored a value.
HashEntry* entryOf(const Position& pos) {
    bool found;
    HashEntry* entry = probeTable(pos.state->key, found);
    return found ? entry : nullptr;
}

// Each case searches a zero window at alpha. The result is the stand pat, raised by an estimate
// only where that estimate stays at or below alpha. With stand pat 100 and alpha 370, 100 + 292 =
// 392 is above alpha and does not fit, but 100 + 256 = 356 does, so 356 is returned.
TEST_F(Quiescence, StandPatRaisedByTheFutilityEstimateOnlyBelowTheBound) {
    struct Case {
        const char* what;
        const Rows* board;
        int standPat;
        int alpha;
        int depth;
        int expected;
        // The depth the entry is written at: node depths 0, -1 and -2 all write at -2, and -3
        // writes at -4.
        int tableDepth;
    };
    const Case cases[] = {
        {"quiet pattern move, stand pat + 292 fits", &OpenTwo, 100, 400, 0, 392, -2},
        {"threat moves only", &OpenThree, 100, 400, 0, 100, -2},
        {"only stand pat + 256 fits", &OpenTwo, 100, 370, 0, 356, -2},
        {"stand pat + 292 exactly at alpha", &OpenTwo, 100, 392, 0, 392, -2},
        {"stand pat + 256 exactly at alpha", &OpenTwo, 100, 356, 0, 356, -2},
        {"no estimate fits", &OpenTwo, 100, 300, 0, 100, -2},
        {"lost positions get no estimate", &OpenTwo, -10300, 0, 0, -10300, -2},
        {"depth -1 writes at -2", &OpenTwo, 100, 400, -1, 392, -2},
        {"depth -2 writes at -2", &OpenTwo, 100, 400, -2, 392, -2},
        {"below -2 threes are filtered out", &OpenTwo, 100, 400, -3, 100, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshTableAndHistory();
        PositionPtr game = boardFromRows(*c.board, Colour::X);
        Position& pos = loadIntoSearchThread(*game);
        // Only the eval field carries the stand pat; value ScoreNone and BoundNone leave the entry
        // nothing to cut on.
        storeEntry(pos, ScoreNone, BoundNone, DepthNone, c.standPat);
        // The snapshot lets the test check that every move the search makes is taken back.
        const PositionSnapshot before(pos);
        Frames frames;

        // Every expected value is at or below alpha on this zero window, which is why the entry is
        // checked as an upper bound.
        EXPECT_EQ(quiescence(pos, frames.root(), c.alpha, c.alpha + 1, c.depth), c.expected);
        expectUnchanged(before, pos);
        const HashEntry* entry = entryOf(pos);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->value, c.expected);
        EXPECT_EQ(boundOf(*entry), BoundUpper);
        EXPECT_EQ(entry->depth, c.tableDepth);
        // The stored evaluation survives the search's own write unchanged.
        EXPECT_EQ(entry->eval, c.standPat);
    }
}

TEST_F(Quiescence, StandPatAtBetaIsStoredAsLowerBoundOnlyAfterAMiss) {
    freshTableAndHistory();
    PositionPtr game = boardFromRows(OpenTwo, Colour::X);
    Position& pos = loadIntoSearchThread(*game);
    // With no entry, the stand pat comes from evaluate itself.
    const int eval = evaluate(pos);
    Frames frames;

    // The window (eval - 1, eval) puts beta exactly at the stand pat, so the stand pat alone ends
    // the node.
    EXPECT_EQ(quiescence(pos, frames.root(), eval - 1, eval, 0), eval);
    const HashEntry* entry = entryOf(pos);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->value, eval);
    EXPECT_EQ(boundOf(*entry), BoundLower);
    // A stand pat cut is stored at DepthNone, not at the node's table depth of -2.
    EXPECT_EQ(entry->depth, DepthNone);

    // After a hit the entry stays as it was.
    freshTableAndHistory();
    // With stand pat 100 at or above beta 51, the search returns 100 but leaves value and bound as
    // ScoreNone and BoundNone.
    HashEntry* stored = storeEntry(pos, ScoreNone, BoundNone, DepthNone, 100);
    EXPECT_EQ(quiescence(pos, frames.root(), 50, 51, 0), 100);
    EXPECT_EQ(stored->value, ScoreNone);
    EXPECT_EQ(boundOf(*stored), BoundNone);
}

TEST_F(Quiescence, TableCutsOnlyWithEnoughDepth) {
    struct Case {
        int storedDepth;
        int depth;
        bool cuts;
    };
    // Entry depth against node depth: -2 is deep enough for node depth 0, -4 is not, yet -4 serves
    // node depth -3 and -6 does not.
    const Case cases[] = {{-2, 0, true}, {-4, 0, false}, {-4, -3, true}, {-6, -3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry depth " << c.storedDepth << ", node depth " << c.depth);
        freshTableAndHistory();
        PositionPtr game = boardFromRows(OpenTwo, Colour::X);
        Position& pos = loadIntoSearchThread(*game);
        // A lower bound of 500 lies above beta 201, so a usable entry returns 500. Otherwise the
        // stand pat of 100 below alpha 200 comes back, since neither estimate (392 or 356) fits
        // under 200.
        storeEntry(pos, 500, BoundLower, c.storedDepth, 100);
        Frames frames;
        EXPECT_EQ(quiescence(pos, frames.root(), 200, 201, c.depth), c.cuts ? 500 : 100);
        // The PV member never cuts on the table.
        freshTableAndHistory();
        storeEntry(pos, 500, BoundLower, c.storedDepth, 100);
        // quiescencePV writes its variation through the frame's pv pointer, so that pointer is
        // aimed at the frames' buffer first.
        frames.root()->pv = frames.pv;
        EXPECT_EQ(quiescencePV(pos, frames.root(), 200, 1000, c.depth), c.cuts ? 500 : 100);
    }
}

TEST_F(Quiescence, UpperBoundBelowBetaCutsBeforeAnyEstimate) {
    freshTableAndHistory();
    PositionPtr game = boardFromRows(OpenTwo, Colour::X);
    Position& pos = loadIntoSearchThread(*game);
    // An upper bound of -500 below beta 201 at depth -2 is enough to return -500 straight away.
    storeEntry(pos, -500, BoundUpper, -2, 100);
    Frames frames;
    // Without the cut the bound would stand in for the stand pat, and the estimate raise it.
    EXPECT_EQ(quiescence(pos, frames.root(), 200, 201, 0), -500);
}

TEST_F(QuiescenceUnderThreat, TableCutsOnlyOnAnEntryOfAnAnswersDepth) {
    struct Case {
        int storedDepth;
        bool cuts;
    };
    // At node depth -3 an entry of depth -2 cuts, but one of -4 does not, although -4 is enough
    // for a plain quiescence node at -3.
    const Case cases[] = {{-2, true}, {-4, false}};
    PositionPtr game = boardFromRows(ClosedFourAgainst, Colour::X);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry depth " << c.storedDepth);
        freshTableAndHistory();
        Position& pos = loadIntoSearchThread(*game);
        storeEntry(pos, 5000, BoundLower, c.storedDepth, 100);
        Frames frames;
        // On the window (0, 1), the stored lower bound of 5000 is at or above beta.
        const int v = quiescenceUnderThreat(pos, frames.root(), 0, 1, -3);
        if (c.cuts)
            EXPECT_EQ(v, 5000);
        else
            EXPECT_LT(v, 5000);  // the block, searched
    }
}

TEST_F(Quiescence, PvStandPatInsideTheWindowIsExact) {
    freshTableAndHistory();
    PositionPtr game = boardFromRows(OpenTwo, Colour::X);
    Position& pos = loadIntoSearchThread(*game);
    storeEntry(pos, ScoreNone, BoundNone, DepthNone, 120);
    Frames frames;
    // A cell is put in the variation beforehand, so the check that follows shows the search
    // emptying it.
    frames.pv[0] = cellAt(1, 1);
    frames.root()->pv = frames.pv;

    EXPECT_EQ(quiescencePV(pos, frames.root(), 0, 500, 0), 120);
    EXPECT_EQ(frames.pv[0], MoveNone);
    const HashEntry* entry = entryOf(pos);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->value, 120);
    EXPECT_EQ(boundOf(*entry), BoundExact);
    // Inside the window the stand pat is stored exact, at depth -2 for a node at depth 0.
    EXPECT_EQ(entry->depth, -2);
}

TEST_F(QuiescenceUnderThreat, ForcedWinStandsPatAndNoAnswerIsMate) {
    freshTableAndHistory();
    Frames frames;
    {
        PositionPtr game = boardFromRows(OwnFiveAgainstFour, Colour::X);
        Position& pos = loadIntoSearchThread(*game);
        // The node counter is read before and after the call; the two counts match only if no move
        // was made.
        const uint64_t nodes = pos.nodes;
        EXPECT_EQ(quiescenceUnderThreat(pos, frames.root(), 0, 1, 0), ScoreMate - 1);
        EXPECT_EQ(pos.nodes, nodes);  // no move made
    }
    {
        PositionPtr game = boardFromRows(FiveAgainst, Colour::X);
        Position& pos = loadIntoSearchThread(*game);
        EXPECT_EQ(quiescenceUnderThreat(pos, frames.root(), 0, 1, 0), 1 - ScoreMate);
        // A lost node under threat returns the mate score without writing an entry.
        EXPECT_EQ(entryOf(pos), nullptr);
    }
}

TEST_F(QuiescenceUnderThreat, FirstAnswerThatDoesNotLoseEndsTheSearchOfAnswers) {
    // X has more than one answer to O's open three, none of them a threat of its own.
    freshTableAndHistory();
    PositionPtr game = boardFromRows(OpenThreeAgainst, Colour::X);
    Position& pos = loadIntoSearchThread(*game);
    // The node count shows how many answers were made: exactly one here.
    const uint64_t nodes = pos.nodes;
    Frames frames;
    // No answer reaches alpha, and the first one already avoids the loss.
    const int v = quiescenceUnderThreat(pos, frames.root(), 5000, 5001, 0);
    EXPECT_GT(v, -ScoreMateBound);
    EXPECT_EQ(pos.nodes - nodes, 1u);
}

TEST_F(QuiescenceUnderThreat, QuietAnswerIsJudgedAtTheNextDepthsTableDepth) {
    // The block of a plain four makes no threat: the position after it is judged statically,
    // one depth further down, where a depth of -3 writes its entry at -4.
    freshTableAndHistory();
    PositionPtr game = boardFromRows(ClosedFourAgainst, Colour::X);
    Position& pos = loadIntoSearchThread(*game);
    const MoveWord block = moveAt(pos, 6, 4);
    Frames frames;
    // The window (-5000, -4999) sits low enough that the block is not refuted before its child is
    // judged.
    quiescenceUnderThreat(pos, frames.root(), -5000, -4999, -2);
    // The child's entry is looked up by the key after the block, without making the move on the
    // board.
    const HashEntry* child = storedEntry(keyAfterMove(pos, block));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->depth, -4);
}

TEST_F(QuiescenceUnderThreat, StandPatAtBetaReturnsLeavingTheEntryAsFound) {
    freshTableAndHistory();
    PositionPtr game = boardFromRows(OwnFiveAgainstFour, Colour::X);
    Position& pos = loadIntoSearchThread(*game);
    const HashEntry* entry = storeEntry(pos, ScoreNone, BoundNone, DepthNone, 700);
    Frames frames;
    // On the window (699, 700), the stored stand pat of 700 meets beta, so the search returns
    // before writing to the entry.
    EXPECT_EQ(quiescenceUnderThreat(pos, frames.root(), 699, 700, 0), 700);
    EXPECT_EQ(entry->value, ScoreNone);
    EXPECT_EQ(boundOf(*entry), BoundNone);
}

TEST_F(Quiescence, AfterTheNullMoveAMissTakesSixtyMinusTheParentsEvaluation) {
    enum Kind { ZeroWindow, Pv, Static, StaticPv };
    struct Case {
        const char* what;
        Kind kind;
    };
    const Case cases[] = {
        {"searchZeroWindow", ZeroWindow},
        {"searchPV", Pv},
        {"quiescence", Static},
        {"quiescencePV", StaticPv},
    };
    PositionPtr game = boardFromRows(OpenTwo, Colour::X);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshTableAndHistory();
        Position& pos = loadIntoSearchThread(*game);
        // Ruling out -440 as the position's own evaluation means the check below can pass only
        // through the parent's value.
        ASSERT_NE(evaluate(pos), -440);
        Frames frames;
        SearchFrame* ss = frames.nodeAtPly(2);
        (ss - 1)->currentMove = MoveNull;
        (ss - 1)->staticEval = 500;
        switch (c.kind) {
        case ZeroWindow: searchZeroWindow(pos, ss, -2000, -1999, 1, false); break;
        case Pv: searchPV(pos, ss, -2000, 2000, 1, false); break;
        case Static: quiescence(pos, ss, -2000, -1999, 0); break;
        case StaticPv: quiescencePV(pos, ss, -2000, 2000, 0); break;
        }
        // The parent's staticEval of 500 behind a null move gives 60 - 500 = -440 in each of the
        // four searches, both in the frame and in the stored eval.
        EXPECT_EQ(ss->staticEval, -440);
        const HashEntry* entry = entryOf(pos);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->eval, -440);
    }
}

TEST_F(QuiescenceUnderThreat, TheAnswerDecidesTheNodeAndIsStoredByWhereItFalls) {
    // X to move must block O's four at (6,4); after the block nothing is forced.
    PositionPtr game = boardFromRows(ClosedFourAgainst, Colour::X);
    freshTableAndHistory();
    Position& pos = loadIntoSearchThread(*game);
    const MoveWord block = moveAt(pos, 6, 4);
    Frames frames;
    SearchFrame* ss = frames.nodeAtPly(2);
    const MoveWord* const pv = frames.pv;
    // A first search on a fresh table gives the reference value. It must lie strictly inside
    // (-1000, 1000) so the cases can put alpha or beta exactly on it.
    const int answer = quiescenceUnderThreatPV(pos, ss, -1000, 1000, 0);
    ASSERT_GT(answer, -1000);
    ASSERT_LT(answer, 1000);

    struct Case {
        const char* what;
        bool pvNode;
        int alpha;
        int beta;
        int bound;
        MoveWord entryMove;
    };
    // A value at or below alpha is stored as an upper bound with no move. One at or above beta is
    // a lower bound keeping the block, and one strictly inside the window is exact with the block.
    const Case cases[] = {
        // Inside the window the answer leads the variation and is the entry's move.
        {"PV, inside the window", true, -1000, 1000, BoundExact, ttBitsOf(block)},
        {"PV, at alpha", true, answer, 1000, BoundUpper, MoveNone},
        {"PV, at beta", true, -1000, answer, BoundLower, ttBitsOf(block)},
        {"zero window, above alpha", false, answer - 1, answer, BoundLower, ttBitsOf(block)},
        {"zero window, at alpha", false, answer, answer + 1, BoundUpper, MoveNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshTableAndHistory();
        // Filling the buffer with a marker makes any slot the search leaves unwritten stand out.
        std::fill(std::begin(frames.pv), std::end(frames.pv), MoveWord(0xdead));
        const int v = c.pvNode ? quiescenceUnderThreatPV(pos, ss, c.alpha, c.beta, 0)
                               : quiescenceUnderThreat(pos, ss, c.alpha, c.beta, 0);
        EXPECT_EQ(v, answer);
        const HashEntry* entry = entryOf(pos);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->value, answer);
        EXPECT_EQ(boundOf(*entry), c.bound);
        EXPECT_EQ(entry->depth, -2);
        EXPECT_EQ(entry->move, c.entryMove);
        if (c.pvNode) {
            // The variation is the answer alone once it beats alpha, else empty.
            const MoveWord expected[2] = {v > c.alpha ? block : MoveNone, MoveNone};
            EXPECT_EQ(pv[0], expected[0]);
            if (expected[0]) {
                EXPECT_EQ(pv[1], expected[1]);
            }
        }
    }
}

}  // namespace
