// The staged move selector (order of the stages, the TT move, killers and counter move, the
// quiet limit and ordering, the defence and quiescence families) and the history statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "board/eval.h"
#include "board/movegen.h"
#include "search/selector.h"
#include "search/thread.h"
#include "tests/fixture.h"

// The selector's one door for tests: its stage and what its generated list holds.
struct SelectorTestAccess {
    static SelectorStage stage(const MoveSelector& s) { return s.stage; }
    static size_t generated(const MoveSelector& s) { return size_t(s.end - s.moves); }
    static size_t left(const MoveSelector& s) { return size_t(s.end - s.cursor); }
};

namespace {

MoveWord xMove(uint32_t x, uint32_t y) { return makeCell(x, y) | OwnerX; }
MoveWord oMove(uint32_t x, uint32_t y) { return makeCell(x, y) | OwnerO; }

// "X2,3" for a bare move, "X2,3k6" for a word that carries a kind.
std::string describe(MoveWord m) {
    if (m == 0) return "none";
    std::string s = ownerOf(m) == OwnerX ? "X" : "O";
    s += std::to_string(xOf(m)) + "," + std::to_string(yOf(m));
    if (kindOf(m)) s += "k" + std::to_string(kindOf(m));
    return s;
}

std::string describe(const std::vector<MoveWord>& moves) {
    std::string s;
    for (MoveWord m : moves) s += (s.empty() ? "" : " ") + describe(m);
    return s;
}

// X's open three on row 3: open-four points at x 2 and 6, four points at x 1 and 7.
const Rows openThree = {
    "...........",
    "...........",
    "...........",
    "...XXX.....",
    "...........",
    "......O....",
    "......O....",
    "...........",
    "...........",
    "...........",
    "...........",
};

// X's broken three on row 3: open four at 5, fours at 2 and 7, a three at 1.
const Rows brokenThree = {
    "...........",
    "...........",
    "...........",
    "...XX.X....",
    "...........",
    "...O.......",
    "...........",
    "...........",
    "...........",
    "...........",
    "...........",
};

// One stone in a corner: six quiet cells around it, and nothing else to play.
const Rows cornerStone = {
    "X....",
    ".....",
    ".....",
    ".....",
    ".....",
};

// One search thread per suite, its statistics and the frames zeroed before every test.
class WithSearchThread : public ::testing::Test {
protected:
    static void SetUpTestSuite() { thread = new SearchThread(); }
    static void TearDownTestSuite() {
        delete thread;
        thread = nullptr;
    }

    void SetUp() override {
        std::memset(thread->moveHistory, 0, sizeof(thread->moveHistory));
        std::memset(thread->counterMoves, 0, sizeof(thread->counterMoves));
        std::memset(thread->followUpHistory, 0, sizeof(thread->followUpHistory));
        std::memset(static_cast<void*>(frames), 0, sizeof(frames));
    }

    static SearchThread* thread;
    SearchFrame frames[FrameCount];
};

SearchThread* WithSearchThread::thread = nullptr;

class Selector : public WithSearchThread {
protected:

    // The search thread's own copy of the drawn board, as startSearch makes it.
    Position& board(const Rows& rows, Colour toMove) {
        PositionPtr source = boardFromRows(rows, toMove);
        PlyState record{};
        copyPosition(thread->rootPosition, *source, record, thread);
        return thread->rootPosition;
    }

    // A node deep enough that all the frames it reads exist.
    SearchFrame* node() { return &frames[RootFrameIndex + 4]; }

    // Every move up to the first 0, then checks that the selector stays exhausted.
    static std::vector<MoveWord> drain(MoveSelector& selector) {
        std::vector<MoveWord> moves;
        for (MoveWord m; (m = selector.pick()) != 0;) moves.push_back(m);
        EXPECT_EQ(selector.pick(), 0u);
        EXPECT_EQ(selector.pick(), 0u);
        return moves;
    }

    // Quiet moves of the side to move, in generation order, without the given ones.
    std::vector<MoveWord> quiets(Position& pos, std::set<MoveWord> without = {}) {
        ScoredMove list[MaxMoves];
        const ScoredMove* end = pos.sideToMove ? genQuietMovesX(pos, list) : genQuietMovesO(pos, list);
        std::vector<MoveWord> moves;
        for (const ScoredMove* e = list; e != end; ++e)
            if (!without.count(e->move)) moves.push_back(e->move);
        return moves;
    }

    // Makes every quiet move of the position score `score` (cell bonus cancelled by history).
    void levelQuietScores(Position& pos, int32_t score = 0) {
        for (MoveWord m : quiets(pos)) thread->moveHistory[historyIndex(m)] = score - pos.cellBonus[cellOf(m)];
    }
};

}  // namespace

TEST_F(Selector, OffersTheTTMoveThenThreatsBestFirstWithTiesInGenerationOrderThenQuiets) {
    Position& pos = board(openThree, Colour::X);
    levelQuietScores(pos);
    struct Case {
        const char* what;
        MoveWord tt;
        const char* threats;  // what follows the TT move, before the quiet moves
        std::set<MoveWord> notQuiet;
    };
    const Case cases[] = {
        {"quiet TT move", xMove(4, 4), "X2,3k6 X6,3k6 X1,3k4 X7,3k4", {xMove(4, 4)}},
        // The same cell and owner with pattern bits is the TT move: it does not come twice.
        {"TT move on a threat cell", xMove(6, 3), "X2,3k6 X1,3k4 X7,3k4", {}},
        {"no TT move", 0, "X2,3k6 X6,3k6 X1,3k4 X7,3k4", {}},
        {"TT move on an occupied cell", xMove(4, 3), "X2,3k6 X6,3k6 X1,3k4 X7,3k4", {}},
        // A stored move of a larger board's game names a cell that reads as empty here.
        {"TT move off this board", xMove(12, 3), "X2,3k6 X6,3k6 X1,3k4 X7,3k4", {}},
        // A colliding entry can hold a move of the other side.
        {"TT move of the side not to move", oMove(4, 4), "X2,3k6 X6,3k6 X1,3k4 X7,3k4", {}},
    };
    for (const Case& c : cases) {
        const bool ttOffered = c.tt == xMove(4, 4) || c.tt == xMove(6, 3);
        std::string want = ttOffered ? describe(c.tt) + " " + c.threats : c.threats;
        // Then the quiet moves, equal scores in generation order, as many as 15 calls allow.
        const std::string threats = c.threats;
        const size_t callsUsed = ttOffered + std::count(threats.begin(), threats.end(), ' ') + 1;
        std::vector<MoveWord> wantQuiets = quiets(pos, c.notQuiet);
        wantQuiets.resize(15 - callsUsed);
        want += " " + describe(wantQuiets);
        MoveSelector selector(pos, node(), c.tt, 3);
        EXPECT_EQ(describe(drain(selector)), want) << c.what;
    }
}

TEST_F(Selector, QuietMovesStopAfterTheFifteenthCall) {
    Position& pos = board({
        "...........",
        "...........",
        "...........",
        "...........",
        "....X......",
        ".....O.....",
        "...........",
        "...........",
        "...........",
        "...........",
        "...........",
    }, Colour::X);
    levelQuietScores(pos);
    ASSERT_GT(quiets(pos).size(), 20u);
    struct Case {
        const char* what;
        MoveWord tt;
        MoveWord killer;
    };
    const Case cases[] = {
        {"no TT move, no killer", 0, 0},
        {"a TT move uses up a call", xMove(6, 6), 0},
        {"a TT move and a killer use up two", xMove(6, 6), xMove(3, 3)},
    };
    for (const Case& c : cases) {
        node()->killers[0] = c.killer;
        MoveSelector selector(pos, node(), c.tt, 5);
        size_t returned = 0;
        for (int call = 1; call <= 15; ++call) returned += selector.pick() != 0;
        EXPECT_EQ(returned, 15u) << c.what;
        EXPECT_EQ(selector.pick(), 0u) << c.what << ": the 16th call";
        EXPECT_EQ(selector.pick(), 0u) << c.what;
        EXPECT_GT(SelectorTestAccess::left(selector), 0u) << c.what << ": quiet moves were left over";
    }
}

TEST_F(Selector, ThreatsAreNeverLimitedButQuietMovesAreAfterFifteenCalls) {
    Position& pos = board({
        "....................",
        "....................",
        "..XXX.......XXX.....",
        "....................",
        "....................",
        "....................",
        "..XXX.......XXX.....",
        "....................",
        "....................",
        "....................",
        "..XXX...............",
        "....................",
        "....................",
        "....................",
        "....................",
        "..........O.........",
        "..........O.........",
        "....................",
        "....................",
        "....................",
    }, Colour::X);
    ScoredMove list[MaxMoves];
    const ScoredMove* end = genOwnPatternMoves(pos, list);
    ASSERT_EQ(end - list, 20);
    std::set<MoveWord> patterns;
    for (const ScoredMove* e = list; e != end; ++e) patterns.insert(e->move);

    node()->killers[0] = xMove(8, 8);
    node()->killers[1] = xMove(9, 9);
    MoveSelector selector(pos, node(), xMove(8, 4), 4);
    EXPECT_EQ(selector.pick(), xMove(8, 4));
    std::set<MoveWord> threats;
    uint32_t lastKind = 15;
    for (int call = 2; call <= 21; ++call) {
        const MoveWord m = selector.pick();
        EXPECT_LE(kindOf(m), lastKind) << "best first, call " << call;
        lastKind = kindOf(m);
        threats.insert(m);
    }
    EXPECT_EQ(threats, patterns);
    EXPECT_EQ(selector.pick(), xMove(8, 8));
    EXPECT_EQ(selector.pick(), xMove(9, 9));
    EXPECT_EQ(selector.pick(), 0u);
}

TEST_F(Selector, KillersAndCounterMoveNeedAPlainWordOnAnEmptyCellAndComeOnce) {
    Position& pos = board(openThree, Colour::X);
    levelQuietScores(pos);
    const MoveWord previous = oMove(6, 6);
    (node() - 1)->currentMove = previous;
    const MoveWord patternWord = withKind(xMove(5, 5), 4);
    struct Case {
        const char* what;
        MoveWord tt, killer0, killer1, counter;
        std::vector<MoveWord> offered;  // after the threats, before the quiet moves
    };
    const Case cases[] = {
        {"both killers, then the counter move", 0, xMove(4, 4), xMove(2, 2), xMove(8, 3),
         {xMove(4, 4), xMove(2, 2), xMove(8, 3)}},
        {"a killer with kind bits is refused", 0, patternWord, xMove(2, 2), 0, {xMove(2, 2)}},
        {"a killer on a stone is skipped", 0, xMove(3, 3), xMove(2, 2), 0, {xMove(2, 2)}},
        {"a killer equal to the TT move is not offered again", xMove(4, 4), xMove(4, 4), 0, 0, {}},
        {"a counter move equal to a killer comes once", 0, xMove(4, 4), 0, xMove(4, 4), {xMove(4, 4)}},
        {"a counter move equal to the TT move comes once", xMove(8, 3), 0, 0, xMove(8, 3), {}},
        {"a counter move with kind bits is refused", 0, 0, 0, patternWord, {}},
        {"a counter move on a stone is refused", 0, 0, 0, xMove(6, 5), {}},
        // Words of a larger board's game name cells beyond this one, which read as empty.
        {"a killer off this board is refused", 0, xMove(12, 3), xMove(2, 2), 0, {xMove(2, 2)}},
        {"a counter move off this board is refused", 0, 0, 0, xMove(3, 11), {}},
        {"a killer of the side not to move is refused", 0, oMove(4, 4), xMove(2, 2), 0, {xMove(2, 2)}},
        {"a counter move of the side not to move is refused", 0, 0, 0, oMove(8, 3), {}},
    };
    for (const Case& c : cases) {
        node()->killers[0] = c.killer0;
        node()->killers[1] = c.killer1;
        thread->counterMoves[historyIndex(previous)] = c.counter;
        MoveSelector selector(pos, node(), c.tt, 3);
        std::vector<MoveWord> got = drain(selector);
        const size_t skip = 4 + (c.tt != 0);
        ASSERT_GE(got.size(), skip) << c.what;
        std::set<MoveWord> before = {c.tt, c.killer0, c.killer1, c.counter};
        std::vector<MoveWord> want = c.offered;
        for (MoveWord q : quiets(pos, before)) want.push_back(q);
        want.resize(got.size() - skip);
        EXPECT_EQ(describe(std::vector<MoveWord>(got.begin() + skip, got.end())), describe(want)) << c.what;
    }
}

TEST_F(Selector, QuietOrderSortsAllAtDepthThreeButOnlyThePositiveOnesBelow) {
    // Six quiet cells, scored by generation index as in the rows below.
    Position& pos = board(cornerStone, Colour::X);
    const std::vector<MoveWord> generated = quiets(pos);
    ASSERT_EQ(generated.size(), 6u);
    const int32_t scores[6] = {5, -3, 0, 7, 2, -1};
    for (int i = 0; i < 6; ++i)
        thread->moveHistory[historyIndex(generated[i])] = scores[i] - pos.cellBonus[cellOf(generated[i])];
    struct Case {
        int depth;
        int order[6];  // generation indices in the expected order
    };
    const Case cases[] = {
        {3, {3, 0, 4, 2, 5, 1}},
        {8, {3, 0, 4, 2, 5, 1}},
        // Positives sorted (7, 5, 2); the rest as the exchanges left them (0, -3, -1).
        {2, {3, 0, 4, 2, 1, 5}},
        {1, {3, 0, 4, 2, 1, 5}},
    };
    for (const Case& c : cases) {
        MoveSelector selector(pos, node(), 0, c.depth);
        std::vector<MoveWord> want;
        for (int i : c.order) want.push_back(generated[i]);
        EXPECT_EQ(describe(drain(selector)), describe(want)) << "depth " << c.depth;
    }
}

TEST_F(Selector, QuietOrderKeepsGenerationOrderAmongEqualScores) {
    // Equal scores behind a better one must not trade places when the better one comes out first.
    Position& pos = board(cornerStone, Colour::X);
    const std::vector<MoveWord> generated = quiets(pos);
    ASSERT_EQ(generated.size(), 6u);
    struct Case {
        int32_t scores[6];  // by generation index
        int depth;
        int order[6];       // generation indices in the expected order
    };
    const Case cases[] = {
        {{2, 5, 2, 5, 2, -1}, 3, {1, 3, 0, 2, 4, 5}},
        {{2, 5, 2, 5, 2, -1}, 1, {1, 3, 0, 2, 4, 5}},
        {{-1, 3, 3, -2, 3, 0}, 3, {1, 2, 4, 5, 0, 3}},
        // The partition exchanges the first and the fifth entry: ties keep the order it leaves.
        {{-1, 3, 3, -2, 3, 0}, 1, {4, 1, 2, 3, 0, 5}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 6; ++i)
            thread->moveHistory[historyIndex(generated[i])] = c.scores[i] - pos.cellBonus[cellOf(generated[i])];
        MoveSelector selector(pos, node(), 0, c.depth);
        std::vector<MoveWord> want;
        for (int i : c.order) want.push_back(generated[i]);
        EXPECT_EQ(describe(drain(selector)), describe(want)) << "depth " << c.depth << ", scores from " << c.scores[0];
    }
}

TEST_F(Selector, QuietListHoldsEveryGeneratedMove) {
    // Scattered stones on the largest board leave far more than 256 quiet cells.
    Rows rows(20, std::string(20, '.'));
    for (int y = 1; y < 20; y += 4)
        for (int x = (y / 4) % 2 * 2 + 1; x < 20; x += 5) rows[y][x] = (x + y) % 3 ? 'X' : 'O';
    Position& pos = board(rows, Colour::O);
    const std::vector<MoveWord> generated = quiets(pos);
    ASSERT_GT(generated.size(), 256u);
    // Ordered over the whole list: the last one generated, scored best, comes out first.
    thread->moveHistory[historyIndex(generated.back())] = 100000;
    MoveSelector selector(pos, node(), 0, 3);
    EXPECT_EQ(describe(selector.pick()), describe(generated.back()));
    ASSERT_EQ(SelectorTestAccess::stage(selector), Quiets);
    EXPECT_EQ(SelectorTestAccess::generated(selector), generated.size());
}

TEST_F(Selector, UnderThreatOnlyTheTTMoveAndTheDefencesComeOut) {
    struct Case {
        const char* what;
        Rows rows;
        MoveWord tt;
        const char* moves;
    };
    const Case cases[] = {
        {"open three to block, no TT move", openThree, 0, "O2,3k6 O6,3k6"},
        {"TT move on a defence cell", openThree, oMove(6, 3), "O6,3 O2,3k6"},
        {"quiet TT move", openThree, oMove(9, 9), "O9,9 O2,3k6 O6,3k6"},
        {"a five on the board leaves nothing to defend with",
         {"...........", "...........", "...........", "...XXXXX...", "...........", "...O.......",
          "....O......", "...........", "...........", "...........", "..........."},
         0, ""},
    };
    for (const Case& c : cases) {
        Position& pos = board(c.rows, Colour::O);
        ASSERT_TRUE(isUnderThreat(pos)) << c.what;
        node()->killers[0] = oMove(4, 4);
        node()->killers[1] = oMove(5, 4);
        MoveSelector selector(pos, node(), c.tt, 6);
        EXPECT_EQ(describe(drain(selector)), c.moves) << c.what;
        MoveSelector quiescent;
        quiescent.initQuiescence(pos, c.tt, -7, node(), oMove(6, 6));
        EXPECT_EQ(describe(drain(quiescent)), c.moves) << c.what << " (quiescence)";
    }
}

TEST_F(Selector, QuiescenceNarrowsThreatsWithDepth) {
    Position& pos = board(brokenThree, Colour::X);
    struct Case {
        int depth;
        MoveWord tt;
        MoveWord ownPrevious;
        const char* moves;
    };
    const Case cases[] = {
        {0, 0, 0, "X5,3k6 X2,3k4 X7,3k4 X1,3k1"},
        {-2, 0, xMove(6, 3), "X5,3k6 X2,3k4 X7,3k4 X1,3k1"},
        {-3, 0, 0, "X5,3k6 X2,3k4 X7,3k4"},
        {-4, xMove(1, 3), 0, "X1,3 X5,3k6 X2,3k4 X7,3k4"},
        {-5, 0, xMove(6, 3), "X5,3k6 X7,3k4"},
        {-9, 0, xMove(4, 6), "X7,3k4"},
        {-5, 0, 0, ""},
        {-5, xMove(1, 3), 0, "X1,3"},
    };
    for (const Case& c : cases) {
        MoveSelector selector;
        selector.initQuiescence(pos, c.tt, c.depth, node(), c.ownPrevious);
        EXPECT_EQ(describe(drain(selector)), c.moves) << "depth " << c.depth << " previous " << describe(c.ownPrevious);
    }
}

TEST_F(Selector, HistoryAndFollowUpRowsRaiseThreatScores) {
    Position& pos = board(openThree, Colour::X);
    // History lifts a four point above both open-four points.
    thread->moveHistory[historyIndex(xMove(7, 3))] = 4000;
    (node() - 2)->followUpRow = thread->followUpHistory[5];
    thread->followUpHistory[5][historyIndex(xMove(7, 3))] = 2400;
    // The row of frame -3 is not one of the three that count.
    (node() - 3)->followUpRow = thread->followUpHistory[6];
    thread->followUpHistory[6][historyIndex(xMove(1, 3))] = 20000;
    MoveSelector selector(pos, node(), 0, 3);
    std::vector<MoveWord> got = drain(selector);
    got.resize(4);
    // Taking 7,3 from the end of the list swapped 2,3 there, so 6,3 now wins the tie.
    EXPECT_EQ(describe(got), "X7,3k4 X6,3k6 X2,3k6 X1,3k4");
}

TEST(SelectorBonus, BonusGrowsWithDepthUpTo321) {
    const int expected[][2] = {{1, 1}, {2, 6}, {3, 13}, {16, 286}, {17, 321}, {18, 321}, {40, 321}};
    for (const auto& e : expected) EXPECT_EQ(statBonus(e[0]), e[1]) << "depth " << e[0];
}

class CutoffStats : public WithSearchThread {
protected:
    void SetUp() override {
        WithSearchThread::SetUp();
        thread->rootPosition.thread = thread;
        ss = &frames[RootFrameIndex + 4];
    }
    Position& pos() { return thread->rootPosition; }
    int32_t& history(MoveWord m) { return thread->moveHistory[historyIndex(m)]; }

    SearchFrame* ss;
};

TEST_F(CutoffStats, HistoryMovesTowardsItsBoundWithoutPassingIt) {
    const MoveWord move = xMove(4, 5);
    const MoveWord searched = xMove(9, 9);
    updateCutoffStats(pos(), ss, move, nullptr, 0, 321);
    EXPECT_EQ(history(move), 10272);
    updateCutoffStats(pos(), ss, move, nullptr, 0, 321);
    EXPECT_EQ(history(move), 10368);
    for (int i = 0; i < 50; ++i) updateCutoffStats(pos(), ss, move, nullptr, 0, 321);
    EXPECT_EQ(history(move), 10368);

    // A searched move that failed gets the penalty: 10272 - 10272 - 10176.
    history(searched) = 10272;
    const MoveWord list[] = {searched};
    updateCutoffStats(pos(), ss, move, list, 1, 321);
    EXPECT_EQ(history(searched), -10176);
    for (int i = 0; i < 50; ++i) updateCutoffStats(pos(), ss, move, list, 1, 321);
    EXPECT_EQ(history(searched), -10368);

    // Small bonuses truncate toward zero on both sides.
    history(searched) = -1000;
    updateCutoffStats(pos(), ss, move, list, 1, 6);
    EXPECT_EQ(history(searched), -1000 - 192 + 18);
    history(move) = -1000;
    updateCutoffStats(pos(), ss, move, nullptr, 0, 6);
    EXPECT_EQ(history(move), -1000 + 192 + 18);
}

TEST_F(CutoffStats, KillersKeepTheMostRecentFirst) {
    const MoveWord a = xMove(1, 1), b = xMove(2, 2), c = xMove(3, 3);
    ss->killers[0] = a;
    ss->killers[1] = b;
    updateCutoffStats(pos(), ss, a, nullptr, 0, 6);
    EXPECT_EQ(ss->killers[0], a);
    EXPECT_EQ(ss->killers[1], b);
    updateCutoffStats(pos(), ss, c, nullptr, 0, 6);
    EXPECT_EQ(ss->killers[0], c);
    EXPECT_EQ(ss->killers[1], a);
}

TEST_F(CutoffStats, CounterMoveFollowsOnlyARealPreviousMove) {
    const MoveWord reply = xMove(7, 7);
    (ss - 1)->currentMove = oMove(6, 6);
    (ss - 1)->followUpRow = thread->followUpHistory[historyIndex(oMove(6, 6))];
    updateCutoffStats(pos(), ss, reply, nullptr, 0, 13);
    EXPECT_EQ(thread->counterMoves[historyIndex(oMove(6, 6))], reply);

    // After the null move the previous frame has no row.
    (ss - 1)->currentMove = MoveNull;
    (ss - 1)->followUpRow = nullptr;
    updateCutoffStats(pos(), ss, xMove(8, 8), nullptr, 0, 13);
    EXPECT_EQ(thread->counterMoves[historyIndex(MoveNull)], 0u);
    EXPECT_EQ(thread->counterMoves[historyIndex(oMove(6, 6))], reply);
}

TEST_F(CutoffStats, MoveOffTheBoardBecomesNeitherKillerNorCounterMove) {
    // A table cut-off hands on the stored move, which an entry of a larger board's game can
    // place beyond this board.
    const MoveWord killer = xMove(1, 1);
    const MoveWord counter = xMove(2, 2);
    (ss - 1)->currentMove = oMove(6, 6);
    (ss - 1)->followUpRow = thread->followUpHistory[historyIndex(oMove(6, 6))];
    ss->killers[0] = killer;
    thread->counterMoves[historyIndex(oMove(6, 6))] = counter;
    for (const MoveWord off : {xMove(20, 4), xMove(4, 20), xMove(23, 23)}) {
        updateCutoffStats(pos(), ss, off, nullptr, 0, 13);
        EXPECT_EQ(ss->killers[0], killer) << describe(off);
        EXPECT_EQ(ss->killers[1], 0u) << describe(off);
        EXPECT_EQ(thread->counterMoves[historyIndex(oMove(6, 6))], counter) << describe(off);
    }
}

TEST_F(CutoffStats, FollowUpRowsOfThePresentFramesAreUpdated) {
    const MoveWord move = xMove(4, 4);
    const MoveWord failed = xMove(5, 5);
    int32_t* opponentRow = thread->followUpHistory[100];
    int32_t* ownRow = thread->followUpHistory[200];
    int32_t* olderRow = thread->followUpHistory[300];
    int32_t* skippedRow = thread->followUpHistory[400];
    (ss - 1)->followUpRow = opponentRow;
    (ss - 2)->followUpRow = ownRow;
    (ss - 3)->followUpRow = skippedRow;
    (ss - 4)->followUpRow = olderRow;
    ownRow[historyIndex(move)] = 20000;

    const MoveWord list[] = {failed};
    updateCutoffStats(pos(), ss, move, list, 1, 321);
    EXPECT_EQ(opponentRow[historyIndex(move)], 10272);
    EXPECT_EQ(ownRow[historyIndex(move)], 20000 + 10272 - 20000 * 321 / 936);
    EXPECT_EQ(olderRow[historyIndex(move)], 10272);
    EXPECT_EQ(skippedRow[historyIndex(move)], 0);
    EXPECT_EQ(opponentRow[historyIndex(failed)], -10272);
    EXPECT_EQ(olderRow[historyIndex(failed)], -10272);

    // Repeated rewards approach 32 x 936 and never pass it.
    for (int i = 0; i < 200; ++i) {
        updateFollowUpRows(ss, move, 321);
        ASSERT_LE(opponentRow[historyIndex(move)], 29952);
    }
    EXPECT_GT(opponentRow[historyIndex(move)], 29900);

    // Bonuses beyond 323 change nothing.
    const int32_t before = olderRow[historyIndex(move)];
    updateFollowUpRows(ss, move, 324);
    EXPECT_EQ(olderRow[historyIndex(move)], before);
}

TEST_F(CutoffStats, FramesWithoutRowsReceiveNoUpdates) {
    updateFollowUpRows(ss, xMove(4, 4), 321);
    updateCutoffStats(pos(), ss, xMove(4, 4), nullptr, 0, 321);
    const int32_t* all = &thread->followUpHistory[0][0];
    EXPECT_TRUE(std::all_of(all, all + 2048 * 2048, [](int32_t v) { return v == 0; }));
    EXPECT_EQ(history(xMove(4, 4)), 10272);
}
