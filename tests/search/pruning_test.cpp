// What a node leaves out or searches shallower: razoring into the quiescence search, the null
// move with its depth and its verification, the per-move pruning of quiet and threat moves and
// the late-move reductions. The node's static evaluation is set by its table entry, and the
// table shows what ran: a quiescence search leaves its own depths, the null move an entry under
// the key with the other side to move, and every child searched an entry of its depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "board/eval.h"
#include "board/movegen.h"
#include "search/search.h"
#include "tests/boards.h"
#include "tests/search/search_harness.h"

namespace {

class EarlyPruning : public WithSearchThread {};

// A history that takes four plies off a late move's reduction.
constexpr int32_t GoodHistory = 53000;

// Every move's history at one value, so that the history terms treat all moves alike.
void setEveryHistory(int32_t history) {
    for (int32_t& h : searchThread().moveHistory) h = history;
}

// The quiet board loaded with a table entry that gives the node its static evaluation and,
// when value is not ScoreNone, a lower bound from a search too shallow to cut.
Position& quietNodeWith(int staticEval, int value = ScoreNone) {
    PositionPtr game = boardFromRows(OpenTwo, Colour::X);
    freshTableAndHistory();
    Position& pos = loadIntoSearchThread(*game);
    bool found;
    HashEntry* entry = probeTable(pos.state->key, found);
    if (value == ScoreNone)
        writeEntry(entry, pos.state->key, ScoreNone, BoundNone, DepthNone, 0, staticEval, 1);
    else
        writeEntry(entry, pos.state->key, value, BoundLower, 0, 0, staticEval, 1);
    return pos;
}

TEST_F(EarlyPruning, RazoringHandsANodeFarBelowAlphaToTheQuiescenceSearch) {
    struct Case {
        int depth;
        int margin;  // alpha less the evaluation
        bool razors;
    };
    const Case cases[] = {
        {1, 530, true}, {1, 529, false},
        {2, 570, true}, {2, 569, false},
        {3, 610, true}, {3, 609, false},
    };
    const int eval = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << ", alpha " << c.margin << " above");
        const int alpha = eval + c.margin;
        // What the quiescence search makes of the node with the full window.
        Position& pos = quietNodeWith(eval);
        Frames frames;
        const int quiet = quiescence(pos, frames.root(), alpha, alpha + 1, 0);

        quietNodeWith(eval);
        const uint64_t nodes = pos.nodes;
        const int v = searchZeroWindow(pos, frames.root(), alpha, alpha + 1, c.depth, false);
        EXPECT_EQ(pos.nodes == nodes, c.razors) << "a razored node makes no move";
        if (!c.razors) continue;
        // At depth 1 the quiescence value stands; deeper it must fail low below the margin,
        // which the bare evaluation does.
        EXPECT_EQ(v, c.depth == 1 ? quiet : eval);
        EXPECT_EQ(storedEntry(pos.state->key)->depth, -2);
    }
}

TEST_F(EarlyPruning, NullMoveSearchIsShallowerTheHigherTheEvaluationStands) {
    struct Case {
        const char* what;
        int depth;
        int staticEval;  // against beta 0
        int bound;       // the lower bound that stands in for the evaluation, or ScoreNone
        int nullDepth;   // the depth of the search after the null move; 0: not tried
    };
    const Case cases[] = {
        {"evaluation at beta", 7, 0, ScoreNone, 2},
        {"evaluation a step above", 7, 188, ScoreNone, 1},
        {"far above: the bonus is capped", 10, 600, ScoreNone, 2},
        {"a bound at beta, the evaluation at the limit", 7, -40, 0, 2},
        {"a bound at beta, the evaluation below the limit", 7, -41, 0, 0},
        {"one ply below the depth that ignores the evaluation", 12, -1000, 0, 0},
        {"at the depth that ignores the evaluation", 13, -1000, 0, 7},
        {"evaluation below beta", 7, -1, ScoreNone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Position& pos = quietNodeWith(c.staticEval, c.bound);
        Frames frames;
        searchZeroWindow(pos, frames.root(), -1, 0, c.depth, false);
        // Only the null move reaches this board with the other side to move.
        const HashEntry* after = storedEntry(pos.state->key ^ sideKey);
        if (c.nullDepth == 0) {
            EXPECT_EQ(after, nullptr);
        } else {
            ASSERT_NE(after, nullptr);
            EXPECT_EQ(after->depth, c.nullDepth);
        }
    }
}

TEST_F(EarlyPruning, NullMoveFailHighIsVerifiedDeepOrNearAWonScoreAndNeverReturnsAMate) {
    struct Case {
        const char* what;
        int depth;
        int beta;
        int staticEval;
        bool verified;  // the node searched itself after the null move failed high
        bool returnsBeta;
    };
    const Case cases[] = {
        {"shallow", 11, 0, 100, false, false},
        {"deep", 12, 0, 100, true, false},
        {"beta at the win limit", 7, 10000, 10400, true, false},
        // The side that passed is lost at once: the mate found proves only beta.
        {"a mate after the null move", 7, 100, 31900, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Position& pos = quietNodeWith(c.staticEval);
        Frames frames;
        const int v = searchZeroWindow(pos, frames.root(), c.beta - 1, c.beta, c.depth, false);
        if (c.returnsBeta)
            EXPECT_EQ(v, c.beta);
        else
            EXPECT_GE(v, c.beta);
        // A node that returns on the null move alone still has it as its current move; the
        // search of the node itself runs on the same frame and replaces it.
        EXPECT_EQ(frames.root()->currentMove != MoveNull, c.verified);
    }
}

TEST_F(EarlyPruning, NullMoveFailHighThatTheNodesOwnSearchRefutesStandsForNothing) {
    // Beta at the win limit: the null move's fail high must be confirmed. The table proves it
    // for the board with the other side to move; the node's own moves reach nothing like it.
    const int beta = 10000;
    Position& pos = quietNodeWith(beta);
    bool found;
    const uint64_t passed = pos.state->key ^ sideKey;
    writeEntry(probeTable(passed, found), passed, -15000, BoundUpper, 20, 0, ScoreNone, 2);
    Frames frames;
    EXPECT_LT(searchZeroWindow(pos, frames.root(), beta - 1, beta, 7, false), beta);
}

TEST_F(EarlyPruning, SearchAfterTheNullMoveIsACutNodeExactlyWhenTheNodeIsNot) {
    // X to move; after a pass, O's two closed threes give it six fours to try, the last of
    // them late. With good history everywhere only a cut node reduces it.
    const Rows oClosedThrees = {
        "...........",
        ".XOOO......",
        "...........",
        "........O..",
        "........O..",
        "........O..",
        "........X..",
        "...........",
        "..OOOX.....",
        "...........",
        "X.........X",
    };
    const int beta = -1000;
    for (const bool cutNode : {false, true}) {
        SCOPED_TRACE(cutNode ? "cut node" : "not a cut node");
        freshTableAndHistory();
        PositionPtr game = boardFromRows(oClosedThrees, Colour::X);
        Position& pos = loadIntoSearchThread(*game);
        setEveryHistory(GoodHistory);
        // A low evaluation, which O after the pass takes far above its alpha; a bound that
        // lets the null move be tried four plies shallower than the node.
        bool found;
        writeEntry(probeTable(pos.state->key, found), pos.state->key, beta + 600, BoundLower, 0, 0, -1600, 1);
        Frames frames;
        SearchFrame* ss = frames.root();
        (ss - 1)->staticEval = 5000;  // O, two plies above its search, stood higher: not improving
        EXPECT_GE(searchZeroWindow(pos, ss, beta - 1, beta, 13, cutNode), beta);

        // O's fours after the pass, and the depths they were searched at: the pass and O's
        // move give the side to move back to X.
        pos.sideToMove ^= 1;
        ScoredMove list[MaxMoves];
        ScoredMove* const end = genAllMoves(pos, list);
        std::vector<int> depths;
        for (const ScoredMove* m = list; m != end; ++m)
            if (isThreatMove(pos, m->move))
                if (const HashEntry* e = storedEntry(pos.state->key ^ zobristKeys[historyIndex(m->move)]))
                    depths.push_back(e->depth);
        pos.sideToMove ^= 1;
        ASSERT_EQ(depths.size(), 6u);
        EXPECT_EQ(*std::min_element(depths.begin(), depths.end()), cutNode ? 3 : 1);
    }
}

class MovePruning : public WithSearchThread {};

// X to move with two closed threes and an open two: six moves make a four, no move wins.
const Rows ClosedThrees = {
    "...........",
    ".OXXX......",
    "...........",
    "........X..",
    "........X..",
    "........X..",
    "........O..",
    "...........",
    "..XXXO.....",
    "...........",
    "O.........O",
};

struct Child {
    bool threat;
    int depth;  // of the child's own entry
};

// The children that the last node search on the loaded board went into, told by their entries.
std::vector<Child> searchedChildren(Position& pos) {
    std::vector<Child> children;
    ScoredMove list[MaxMoves];
    ScoredMove* const end = genAllMoves(pos, list);
    for (const ScoredMove* m = list; m != end; ++m)
        if (const HashEntry* entry = storedEntry(keyAfterMove(pos, m->move)))
            children.push_back({isThreatMove(pos, m->move), entry->depth});
    return children;
}

size_t countOf(const std::vector<Child>& children, bool threat) {
    return size_t(std::count_if(children.begin(), children.end(), [&](const Child& c) { return c.threat == threat; }));
}

// A node without early pruning, its static evaluation given by its entry, searched just above
// alpha.
Position& nodeWith(const Rows& board, int staticEval) {
    PositionPtr game = boardFromRows(board, Colour::X);
    freshTableAndHistory();
    Position& pos = loadIntoSearchThread(*game);
    bool found;
    HashEntry* entry = probeTable(pos.state->key, found);
    writeEntry(entry, pos.state->key, ScoreNone, BoundNone, DepthNone, 0, staticEval, 1);
    return pos;
}

TEST_F(MovePruning, ShallowThreatsThatCannotReachAlphaAreLeftOut) {
    struct Case {
        int depth;
        int above;  // the static evaluation less alpha
        bool kept;
    };
    // Kept while the evaluation is at least 40 d^2 - 32 above alpha, up to depth 6.
    const Case cases[] = {{2, 128, true}, {2, 127, false}, {6, 1408, true}, {6, 1407, false}};
    const int alpha = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << ", " << c.above << " above alpha");
        Position& pos = nodeWith(ClosedThrees, alpha + c.above);
        Frames frames;
        frames.root()->skipPruning = 1;
        searchZeroWindow(pos, frames.root(), alpha, alpha + 1, c.depth, false);
        // The first move is never left out.
        EXPECT_EQ(countOf(searchedChildren(pos), true), c.kept ? 6u : 1u);
    }
}

TEST_F(MovePruning, LateThreatsAreReducedMoreAtACutNodeLessWithGoodHistoryAndSearchedAgainAboveAlpha) {
    struct Case {
        const char* what;
        bool cutNode;
        int32_t history;        // of every move
        int32_t parentHistory;  // the history sum of the move that led here
        int alpha;
        int reduced;            // late threats searched a ply short of the others
    };
    // At depth 3 the fourth to sixth moves are late, with reductions of 3, 3 and 4 plies.
    const Case cases[] = {
        {"no history", false, 0, 0, 500, 3},
        {"good history: four plies off", false, GoodHistory, 0, 500, 0},
        {"good history, cut node", true, GoodHistory, 0, 500, 3},
        {"good history against the parent's bad one, cut node", true, GoodHistory, -1, 500, 1},
        // The reduced searches reach alpha, the full-depth ones after them do not.
        {"no history, reduced searches above alpha", false, 0, 0, 80, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Position& pos = nodeWith(ClosedThrees, 1000);
        setEveryHistory(c.history);
        Frames frames;
        SearchFrame* ss = frames.root();
        ss->skipPruning = 1;
        (ss - 1)->historyScore = c.parentHistory;
        (ss - 2)->staticEval = 2000;  // not improving
        EXPECT_LT(searchZeroWindow(pos, ss, c.alpha, c.alpha + 1, 3, c.cutNode), c.alpha);
        const std::vector<Child> children = searchedChildren(pos);
        ASSERT_EQ(countOf(children, true), 6u);
        const auto atDepth = [&](int depth) {
            return std::count_if(children.begin(), children.end(),
                                 [&](const Child& child) { return child.threat && child.depth == depth; });
        };
        EXPECT_EQ(atDepth(1), c.reduced);
        EXPECT_EQ(atDepth(2), 6 - c.reduced);
    }
}

TEST_F(MovePruning, FirstMoveIsSearchedAsACutNodeExactlyWhenTheNodeIsNot) {
    // O's table move beside its corner stone is its first move; X's node after it, at depth 3,
    // has six fours to try, the last three late. With good history everywhere only a cut node
    // reduces them, and its fours stay below X's alpha.
    const int alpha = 500;
    for (const bool cutNode : {false, true}) {
        SCOPED_TRACE(cutNode ? "cut node" : "not a cut node");
        freshTableAndHistory();
        PositionPtr game = boardFromRows(ClosedThrees, Colour::O);
        Position& pos = loadIntoSearchThread(*game);
        setEveryHistory(GoodHistory);
        const MoveWord first = moveAt(pos, 9, 10);
        bool found;
        writeEntry(probeTable(pos.state->key, found), pos.state->key, ScoreNone, BoundNone, DepthNone,
                   first, 0, 1);
        // X's node keeps its threats with an evaluation far above alpha, and an upper bound
        // below beta keeps it from stopping on that evaluation before its moves.
        const uint64_t child = keyAfterMove(pos, first);
        writeEntry(probeTable(child, found), child, alpha - 100, BoundUpper, 0, 0, alpha + 500, 2);
        Frames frames;
        SearchFrame* ss = frames.root();
        ss->skipPruning = 1;
        (ss - 1)->staticEval = alpha + 1500;  // X, two plies above its node, stood higher: not improving
        EXPECT_GT(searchZeroWindow(pos, ss, -(alpha + 1), -alpha, 4, cutNode), -(alpha + 1));

        PlyState record;
        doMove(pos, first, record);
        std::vector<int> depths;
        for (const Child& c : searchedChildren(pos))
            if (c.threat) depths.push_back(c.depth);
        undoMove(pos, first);
        ASSERT_EQ(depths.size(), 6u);
        const int reduced = cutNode ? 0 : 3;  // searched a ply short of the others
        EXPECT_EQ(std::count(depths.begin(), depths.end(), 1), reduced);
        EXPECT_EQ(std::count(depths.begin(), depths.end(), 2), 6 - reduced);
    }
}

TEST_F(MovePruning, QuietMovesAreLeftOutByHistoryAndByTheEvaluationAtTheirReducedDepth) {
    enum HistoryRows { NoRows, ParentRow, BadRowsAndGoodFourth };
    enum Earlier { Zero, Same, Higher, NoEvaluation };  // the side's evaluation two plies up
    struct Case {
        const char* what;
        int depth;
        int above;  // the static evaluation less alpha
        HistoryRows rows;
        size_t searched;
        Earlier earlier = Zero;
    };
    // Improving: from the fifth move on at depth 2, the ninth at depth 4, every quiet move is
    // late and left out. At depth 2 every later move keeps no depth after its reduction; at
    // depth 4 the second keeps two plies, the third and fourth one; at depth 9 the second six.
    const Case cases[] = {
        {"depth 2, evaluation above alpha", 2, 1, ParentRow, 4},
        {"depth 2, evaluation at alpha", 2, 0, ParentRow, 1},
        {"depth 2, no history row", 2, 1, NoRows, 1},
        // Not improving: from the third move on every quiet move is late.
        {"depth 2, evaluation fallen", 2, 1, ParentRow, 2, Higher},
        {"depth 2, evaluation as before", 2, 1, ParentRow, 4, Same},
        {"depth 2, no evaluation before", 2, 1, ParentRow, 4, NoEvaluation},
        {"depth 4, two plies' margin short", 4, -256, ParentRow, 1},
        {"depth 4, within two plies' margin", 4, -255, ParentRow, 2},
        {"depth 4, no history row", 4, 1000, NoRows, 1},
        {"depth 4, both own rows bad", 4, 1000, BadRowsAndGoodFourth, 1},
        {"depth 9, six plies' margin short", 9, -768, ParentRow, 1},
    };
    const int alpha = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Position& pos = nodeWith(OpenTwo, alpha + c.above);
        MainSearchThread& thread = searchThread();
        Frames frames;
        SearchFrame* ss = frames.root();
        ss->skipPruning = 1;
        if (c.rows != NoRows) (ss - 1)->followUpRow = thread.followUpHistory[1];
        const int eval = alpha + c.above;
        (ss - 2)->staticEval = c.earlier == Same ? eval : c.earlier == Higher ? eval + 1
                             : c.earlier == NoEvaluation ? ScoreNone : 0;
        if (c.rows == BadRowsAndGoodFourth) {
            std::fill_n(thread.followUpHistory[1], 2048, -1);
            (ss - 2)->followUpRow = thread.followUpHistory[1];
            (ss - 4)->followUpRow = thread.followUpHistory[2];
        }
        EXPECT_LT(searchZeroWindow(pos, ss, alpha, alpha + 1, c.depth, false), alpha + 1);
        const std::vector<Child> children = searchedChildren(pos);
        ASSERT_EQ(countOf(children, true), 0u);
        EXPECT_EQ(children.size(), c.searched);
    }
}

TEST_F(MovePruning, QuietMovesAreLateUpToDepthFifteenAndNoDeeper) {
    // Nine squares of four X stones: 80 moves make a three, none makes a threat. The node sits
    // one ply short of the limit, so each child is judged statically and counts one node.
    const Rows squares = {
        "....................",
        "....................",
        "..XX.....XX.....XX..",
        "..XX.....XX.....XX..",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "..XX.....XX.....XX..",
        "..XX.....XX.....XX..",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "..XX.....XX.....XX..",
        "..XX.....XX.....XX..",
        "....................",
        "....................",
    };
    struct Case {
        int depth;
        uint64_t searched;
    };
    // Not improving: at depth 15 the moves from the 36th on are late and left out.
    const Case cases[] = {{14, 32}, {15, 35}, {16, 80}};
    const int alpha = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth);
        Position& pos = nodeWith(squares, alpha + 1);
        Frames frames;
        SearchFrame* ss = frames.root();
        ss->skipPruning = 1;
        (ss - 1)->ply = MaxPly - 2;
        (ss - 1)->followUpRow = searchThread().followUpHistory[1];
        (ss - 2)->staticEval = alpha + 2;
        const uint64_t before = pos.nodes;
        EXPECT_LT(searchZeroWindow(pos, ss, alpha, alpha + 1, c.depth, false), alpha + 1);
        EXPECT_EQ(pos.nodes - before, c.searched);
    }
}

TEST_F(MovePruning, PvLateThreatsKeepTheirExtensionAndAreReducedByThePvTable) {
    struct Case {
        const char* what;
        int32_t parentHistory;  // the history sum of the move that led here
        std::vector<int> depths;
    };
    // Every four is extended to depth 3; the late ones lose 1, 1 and 2 plies of it, and a ply
    // more where their own bad history follows a parent move with good history.
    const Case cases[] = {
        {"no parent history", 0, {1, 2, 2, 3, 3, 3}},
        {"good parent history", 1, {1, 1, 1, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Position& pos = nodeWith(ClosedThrees, 1000);
        Frames frames;
        SearchFrame* ss = frames.root() + 1;
        (ss - 1)->ply = 1;
        (ss - 1)->historyScore = c.parentHistory;
        MoveWord pv[MaxPly + 1];
        ss->pv = pv;
        ss->skipPruning = 1;
        (ss - 2)->staticEval = 2000;  // not improving: from the fourth move on a move is late
        EXPECT_LT(searchPV(pos, ss, 500, 2000, 3, false), 500);
        std::vector<int> depths;
        for (const Child& child : searchedChildren(pos))
            if (child.threat) depths.push_back(child.depth);
        std::sort(depths.begin(), depths.end());
        EXPECT_EQ(depths, c.depths);
    }
}

TEST_F(MovePruning, SideUnderThreatTriesEveryQuietAnswerButNoShallowCounterThreat) {
    struct Case {
        const char* what;
        Rows board;  // X to move and under threat
        size_t quiet, threats;
    };
    const Case cases[] = {
        {"three answers to a broken three",
         {"...........",
          "...........",
          "...........",
          "...........",
          "...........",
          "...........",
          "..X.....X..",
          "...........",
          "...........",
          "...OO.O....",
          "X.........O"},
         3, 0},
        // The fours of X's closed threes only delay the answer.
        {"two answers to an open three, four counter-threats",
         {"...........",
          ".OXXX......",
          "...........",
          "........X..",
          "........X..",
          "........X..",
          "........O..",
          "...........",
          "...........",
          "...OOO.....",
          "X.........O"},
         2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshTableAndHistory();
        PositionPtr game = boardFromRows(c.board, Colour::X);
        Position& pos = loadIntoSearchThread(*game);
        ASSERT_TRUE(isUnderThreat(pos));
        Frames frames;
        SearchFrame* ss = frames.root();
        (ss - 1)->followUpRow = searchThread().followUpHistory[1];  // no history against any move
        // At depth 1 from the third move on a move is late; a side under threat has no
        // evaluation to judge a threat by.
        searchZeroWindow(pos, ss, 5000, 5001, 1, false);
        const std::vector<Child> children = searchedChildren(pos);
        EXPECT_EQ(countOf(children, false), c.quiet);
        EXPECT_EQ(countOf(children, true), c.threats);
    }
}

}  // namespace
