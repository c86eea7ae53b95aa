// How much deeper a node searches its TT move: by the threat the move makes, or by one ply when
// a search without it shows it singular. The depth a child was searched at is the depth of the
// entry it leaves; the singular test leaves an entry under the key with the move excluded.
#include <gtest/gtest.h>

#include "board/movegen.h"
#include "search/search.h"
#include "tests/boards.h"
#include "tests/search/search_harness.h"

namespace {

class Extension : public WithSearchThread {};

// The loaded board with an entry that names its TT move and, when bound is not BoundNone, a
// value from an earlier search of the given depth.
Position& withTableMove(const Position& game, int x, int y, int value = ScoreNone, int bound = BoundNone,
                        int depth = DepthNone) {
    freshTableAndHistory();
    Position& pos = loadIntoSearchThread(game);
    bool found;
    HashEntry* entry = probeTable(pos.state->key, found);
    writeEntry(entry, pos.state->key, value, bound, depth, ttBitsOf(moveAt(pos, x, y)), 100, 1);
    return pos;
}

const HashEntry* childEntry(Position& pos, int x, int y) {
    return storedEntry(keyAfterMove(pos, moveAt(pos, x, y)));
}

TEST_F(Extension, TableMoveIsExtendedByTheThreatItMakes) {
    struct Case {
        const char* what;
        const Rows* board;
        int x, y;
        int ext;
    };
    const Case cases[] = {
        {"open four", &OwnOpenThree, 2, 5, 4},
        {"four", &OwnOpenThree, 1, 5, 1},
        {"four-three", &OwnFourThree, 5, 5, 1},
        {"three", &OpenTwo, 5, 4, 0},
    };
    const int depth = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PositionPtr game = boardFromRows(*c.board, Colour::X);
        Position& pos = withTableMove(*game, c.x, c.y);
        Frames frames;
        frames.root()->skipPruning = 1;
        searchZeroWindow(pos, frames.root(), 0, 1, depth, false);
        const HashEntry* child = childEntry(pos, c.x, c.y);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->depth, depth - 1 + c.ext);
    }
}

TEST_F(Extension, ForcedBlockOfAFiveIsExtendedOnThePv) {
    freshTableAndHistory();
    PositionPtr game = boardFromRows(ClosedFourAgainst, Colour::X);
    Position& pos = loadIntoSearchThread(*game);
    Frames frames;
    SearchFrame* ss = frames.root() + 1;
    (ss - 1)->ply = 1;
    MoveWord pv[MaxPly + 1];
    ss->pv = pv;
    const int depth = 2;
    searchPV(pos, ss, -1000, 1000, depth, false);
    const HashEntry* child = childEntry(pos, 6, 4);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->depth, depth);
}

TEST_F(Extension, SingularTableMoveIsExtendedByOnePlyAwayFromTheRoot) {
    enum Node { ZeroWindow, Pv, PvRoot, PvWithoutTableMove };
    struct Case {
        const char* what;
        Node node;
        int tableDepth;
        bool tested;
        int x, y;  // the TT move
    };
    // The table's lower bound is far above anything the other moves reach.
    const Case cases[] = {
        {"zero window, entry three plies short", ZeroWindow, 5, true, 5, 4},
        {"PV node", Pv, 5, true, 5, 4},
        {"root", PvRoot, 5, false, 5, 4},
        // The entry holds the bound without a move: internal deepening finds (1,4) and its
        // entry, too shallow for the test, takes the bound's place.
        {"PV node, TT move from internal deepening", PvWithoutTableMove, 5, false, 1, 4},
    };
    const int depth = 8;
    PositionPtr game = boardFromRows(OpenTwo, Colour::X);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int x = c.x, y = c.y;
        Position& pos = withTableMove(*game, x, y, 20000, BoundLower, c.tableDepth);
        const MoveWord move = moveAt(pos, x, y);
        if (c.node == PvWithoutTableMove) storedEntry(pos.state->key)->move = 0;
        MainSearchThread& thread = searchThread();
        thread.rootCandidates.clear();
        thread.rootCandidates.emplace_back(move);
        thread.rootIndex = 0;
        Frames frames;
        SearchFrame* ss = frames.root() + (c.node == PvRoot ? 0 : 1);
        (ss - 1)->ply = c.node == PvRoot ? 0 : 1;
        // Internal deepening is one of the early steps that the flag skips.
        ss->skipPruning = c.node == PvWithoutTableMove ? 0 : 1;
        MoveWord pv[MaxPly + 1];
        ss->pv = pv;
        if (c.node == ZeroWindow)
            searchZeroWindow(pos, ss, 0, 1, depth, false);
        else
            searchPV(pos, ss, 0, 100, depth, false);

        // The search without the move, at half depth, under the key that excludes it.
        const HashEntry* excluded = storedEntry(pos.state->key ^ ttBitsOf(move));
        if (c.node == PvRoot) excluded = excluded ? excluded : storedEntry(pos.state->key ^ move);
        ASSERT_EQ(excluded != nullptr, c.tested);
        if (c.tested) {
            EXPECT_EQ(excluded->depth, depth / 2);
        }
        const HashEntry* child = childEntry(pos, x, y);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->depth, depth - 1 + (c.tested ? 1 : 0));
        // The move internal deepening found led the node and stayed its best.
        if (c.node == PvWithoutTableMove) {
            EXPECT_EQ(storedEntry(pos.state->key)->move, ttBitsOf(move));
        }
    }
}

TEST_F(Extension, TableMoveIsSingularWhenTheOthersStayTwoPointsADepthBelowItsBound) {
    struct Case {
        int othersBelow;  // the table's bound less what the search without the move finds
        bool extended;
    };
    const int depth = 8, bound = 1000, x = 5, y = 4;
    const Case cases[] = {{2 * depth + 1, true}, {2 * depth, false}};
    PositionPtr game = boardFromRows(OpenTwo, Colour::X);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "others " << c.othersBelow << " below");
        Position& pos = withTableMove(*game, x, y, bound, BoundLower, depth - 3);
        // What the search without the move finds, from a deeper search in the table.
        const uint64_t excluded = pos.state->key ^ ttBitsOf(moveAt(pos, x, y));
        bool found;
        writeEntry(probeTable(excluded, found), excluded, bound - c.othersBelow, BoundExact, depth, 0, 100, 1);
        Frames frames;
        frames.root()->skipPruning = 1;
        searchZeroWindow(pos, frames.root(), 0, 1, depth, false);
        const HashEntry* child = childEntry(pos, x, y);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->depth, depth - 1 + (c.extended ? 1 : 0));
    }
}

}  // namespace
