// The zero-window search proves forced wins and losses at small depths, with the distance the
// position forces, and leaves the position exactly as it found it.
#include <gtest/gtest.h>

#include "board/eval.h"
#include "search/search.h"
#include "tests/search/search_harness.h"

namespace {

class SearchZeroWindow : public WithSearchThread {};

struct MateCase {
    const char* what;
    Rows board;       // X to move
    int exactFrom;    // from this depth on the search sees the whole forced line
    int value;        // the value it proves there
};

const MateCase MateCases[] = {
    {"five point: the five at ply 1",
     {"...........",
      ".O.......O.",
      "...........",
      "...........",
      "...........",
      "..OXXXX....",
      "...........",
      "...........",
      "...........",
      ".O.........",
      "..........."},
     1, ScoreMate - 2},
    {"open-four point: open four, a block, the five",
     {"...........",
      ".O.......O.",
      "...........",
      "...........",
      "...........",
      "...XXX.....",
      "...........",
      "...........",
      "...........",
      ".O.........",
      "..........."},
     2, ScoreMate - 4},
    {"four-three: the four is blocked, the three becomes an open four",
     {"...........",
      ".O.......O.",
      "...........",
      ".....X.....",
      ".....X.....",
      ".OXXX......",
      "...........",
      "...........",
      "...........",
      ".O.......O.",
      "..........."},
     3, ScoreMate - 6},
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

TEST_F(SearchZeroWindow, ProvesForcedWinsAndLossesWithTheirDistance) {
    for (const MateCase& c : MateCases) {
        PositionPtr game = boardFromRows(c.board, Colour::X);
        for (int depth = 1; depth <= c.exactFrom + 3; ++depth) {
            SCOPED_TRACE(testing::Message() << c.what << ", depth " << depth);
            freshTableAndHistory();
            Position& pos = loadIntoSearchThread(*game);
            const PositionSnapshot before(pos);
            Frames frames;
            const int v = searchZeroWindow(pos, frames.root(), 0, 1, depth, false);
            expectUnchanged(before, pos);
            // Before the whole line is in reach the ladder already gives the sign.
            if (c.value > 0)
                EXPECT_GE(v, ScoreMateBound);
            else
                EXPECT_LE(v, -ScoreMateBound);
            if (depth < c.exactFrom) continue;
            EXPECT_EQ(v, c.value);

            // Windows on both sides of the value: it fails high just below and low at it.
            freshTableAndHistory();
            EXPECT_GE(searchZeroWindow(pos, frames.root(), c.value - 1, c.value, depth, false), c.value);
            freshTableAndHistory();
            EXPECT_LE(searchZeroWindow(pos, frames.root(), c.value, c.value + 1, depth, false), c.value);
            expectUnchanged(before, pos);
        }
    }
}

TEST_F(SearchZeroWindow, RepeatedSearchesFromAFreshStateAgree) {
    const Rows board = {
        "...........",
        "...........",
        "...........",
        "....O......",
        "...XXO.....",
        "....XO.....",
        "...X.X.....",
        "..O........",
        "...........",
        "...........",
        "...........",
    };
    PositionPtr game = boardFromRows(board, Colour::O);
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
    // A parent frame at ply 127 puts this node at ply 128.
    SearchFrame* ss = frames.root() + 127;
    (ss - 1)->ply = 127;
    const int eval = evaluate(pos);
    EXPECT_EQ(searchZeroWindow(pos, ss, -1000, -999, 3, false), eval);
}

}  // namespace
