// Whole searches through the real search thread: the moves they must find, legal moves on
// mid-game boards, the depth and time limits, repeatability and the board with no move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "board/movegen.h"
#include "board/tables.h"
#include "search/deepening.h"
#include "search/search.h"
#include "tests/boards.h"
#include "tests/search/search_harness.h"

namespace {

// Adds nothing to WithSearchThread; the tests below get its search thread and helpers under their
// own suite name.
class IterativeDeepening : public WithSearchThread {};

// An 11 by 11 drawing placed here covers columns and rows 4 to 14 of the 20 x 20 board, so every
// drawn stone and every answer fits.
constexpr int Left = 4, Top = 4;  // where the drawings go on the 20 x 20 board

// Formats a move's coordinates for failure messages, such as "(11,9)".
std::string cellName(MoveWord m) {
    return "(" + std::to_string(xOf(m)) + "," + std::to_string(yOf(m)) + ")";
}

// The coordinate checks come first, and && stops there, so cells is never indexed for a move that
// lies off the board.
bool isEmptyBoardCell(const Position& pos, MoveWord m) {
    return xOf(m) < pos.boardSize && yOf(m) < pos.boardSize && pos.cells[cellOf(m)] == CellEmpty;
}

// The mover's stone on the game board, the other side to move.
PositionPtr afterMove(const Position& game, MoveWord move) {
    // Rebuilds the board from its rows rather than copying the position; the colour given here
    // does not matter, since sideToMove is overwritten below.
    PositionPtr next = boardOf(game.boardSize, boardRows(game), Colour::X);
    // A nonzero sideToMove means X moves, as randomMidGame sets 1 for X to move.
    if (game.sideToMove)
        placeStoneX(*next, move);
    else
        placeStoneO(*next, move);
    // Flips between 0 and 1, handing the turn to the other side.
    next->sideToMove = game.sideToMove ^ 1;
    return next;
}

// Exact compares the score itself. Win needs a mate score and a lost score for the opponent after
// the move. NoLoss only needs a score above the losing mate bound.
enum class Outcome { Exact, Win, NoLoss };

TEST_F(IterativeDeepening, FindsTheMovesThePositionForces) {
    struct Case {
        const char* what;
        Rows board;                     // X to move, drawn at (Left, Top)
        std::vector<MoveWord> answers;  // in drawing coordinates; empty: any move that wins
        Outcome outcome;
        int score;                      // for Exact
    };
    const Case cases[] = {
        {"win in one",
         {"...........",
          ".O.......O.",
          "...........",
          "...........",
          "...........",
          "..OXXXX....",
          "...........",
          ".....X.....",
          "...........",
          ".O......O..",
          "..........."},
         {cellAt(7, 5)},
         Outcome::Exact,
         ScoreMate - 2},
        {"block the opponent's five point",
         {"...........",
          ".X.......X.",
          "...........",
          "...........",
          "...........",
          "..XOOOO....",
          "...........",
          "...........",
          "...........",
          ".X.........",
          "..........."},
         {cellAt(7, 5)},
         Outcome::NoLoss,
         0},
        {"answer an open three before it becomes an open four",
         OpenThreeAgainst,
         {cellAt(2, 5), cellAt(6, 5)},
         Outcome::NoLoss,
         0},
        {"a four-three: the four is blocked, the three becomes an open four",
         OwnFourThree,
         {},
         Outcome::Win,
         0},
        {"a four, then a four-three; or a three that threatens a double four",
         {"O.........O",
          "...........",
          "...........",
          ".........X.",
          "O.......X..",
          "......X.XO.",
          "....X......",
          "...X.......",
          "..X........",
          ".O.........",
          "O.........O"},
         {},
         Outcome::Win,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each drawing is placed at (Left, Top), with X to move.
        PositionPtr game = boardOf(20, c.board, Colour::X, Left, Top);
        // Clears the table and history between cases, so one case's entries cannot steer the next
        // search.
        freshTableAndHistory();
        const SearchOutcome result = searchThroughThread(*game, 8);
        // ASSERT rather than EXPECT, since the checks below play or compare this move.
        ASSERT_TRUE(isEmptyBoardCell(*game, result.move)) << cellName(result.move);
        if (!c.answers.empty()) {
            bool expected = false;
            for (MoveWord answer : c.answers)
                expected |= cellOf(result.move) == cellOf(answer + makeCell(Left, Top));
            EXPECT_TRUE(expected) << "played " << cellName(result.move) << showBoard(*game);
        }
        switch (c.outcome) {
        case Outcome::Exact:
            EXPECT_EQ(result.score, c.score);
            break;
        case Outcome::NoLoss:
            EXPECT_GT(result.score, -ScoreMateBound);
            break;
        // A Win case names no answer, so any winning move passes; it is checked by searching the
        // position after it from the opponent's side.
        case Outcome::Win: {
            EXPECT_GE(result.score, ScoreMateBound);
            // Whatever move it chose, the opponent is lost after it.
            PositionPtr next = afterMove(*game, result.move);
            // A fresh table, so the reply search cannot reuse bounds stored by the first search.
            freshTableAndHistory();
            EXPECT_LE(searchThroughThread(*next, 8).score, -ScoreMateBound)
                << "after " << cellName(result.move) << showBoard(*next);
            break;
        }
        }
    }
}

// A mid-game board of `stones` stones, X and O alternately, X to move, with no five. A quiet
// one holds no cell of class DoubleThree or above for either side, so no early mate ends the
// search.
PositionPtr randomMidGame(std::mt19937& random, int stones, bool quiet) {
    // Draws whole boards until one passes the class checks below.
    for (;;) {
        PositionPtr pos = newPosition(20);
        // Quiet boards take coordinates 2 to 17, which is 256 cells; the others take 5 to 14, only
        // 100 cells, so their stones crowd together.
        std::uniform_int_distribution<int> coordinate(quiet ? 2 : 5, quiet ? 17 : 14);
        // placed grows only when a stone lands, so a draw on an occupied cell is retried without
        // changing whose stone comes next.
        for (int placed = 0; placed < stones;) {
            const MoveWord cell = makeCell(uint32_t(coordinate(random)), uint32_t(coordinate(random)));
            if (pos->cells[cell] != CellEmpty) continue;
            // Even counts place X, so X gets one stone more when stones is odd.
            if (placed++ % 2 == 0)
                placeStoneX(*pos, cell);
            else
                placeStoneO(*pos, cell);
        }
        pos->sideToMove = 1;
        bool accepted = true;
        // A quiet board must have zero cells in every class from DoubleThree up to InFive; any
        // other board is only checked for InFive.
        for (int colour = 0; colour < 2; ++colour)
            for (unsigned k = quiet ? +CellClass::DoubleThree : +CellClass::InFive; k <= +CellClass::InFive; ++k)
                accepted &= pos->state->classCount[colour][k] == 0;
        if (accepted) return pos;
    }
}

TEST_F(IterativeDeepening, PlaysAnEmptyCellOfTheBoardOnMidGamePositions) {
    // A fixed seed gives the same boards on every run.
    std::mt19937 random(20240611);
    for (int round = 0; round < 6; ++round) {
        // Boards of 16, 20, ... 36 stones, with even rounds quiet.
        PositionPtr game = randomMidGame(random, 16 + 4 * round, round % 2 == 0);
        for (int depth = 1; depth <= 5; depth += 2) {
            freshTableAndHistory();
            const SearchOutcome result = searchThroughThread(*game, depth);
            EXPECT_TRUE(isEmptyBoardCell(*game, result.move))
                << "depth " << depth << " played " << cellName(result.move) << showBoard(*game);
            // With no time limit the search must finish exactly the requested depth.
            EXPECT_EQ(result.depth, depth);
        }
    }
}

TEST_F(IterativeDeepening, SameSearchFromAFreshStateGivesTheSameResult) {
    std::mt19937 random(7);
    PositionPtr game = randomMidGame(random, 24, true);
    SearchOutcome runs[2];
    for (SearchOutcome& run : runs) {
        freshTableAndHistory();
        run = searchThroughThread(*game, 7);
    }
    EXPECT_EQ(runs[0].move, runs[1].move);
    EXPECT_EQ(runs[0].score, runs[1].score);
    // Equal node counts show that nothing from the first run leaks into the second once the state
    // is fresh.
    EXPECT_EQ(runs[0].nodes, runs[1].nodes);
    // Guards against two empty searches comparing equal.
    EXPECT_GT(runs[0].nodes, 0u);
}

TEST_F(IterativeDeepening, TimeManagedSearchEndsNearItsBudget) {
    std::mt19937 random(99);
    PositionPtr game = randomMidGame(random, 30, true);
    freshTableAndHistory();
    const int64_t start = monotonicMilliseconds();
    // The turn limit caps the hard limit at 300 ms; the margin allows for a loaded machine.
    const SearchOutcome result = searchThroughThread(*game, 0, 100000, 300);
    const int64_t elapsed = monotonicMilliseconds() - start;
    EXPECT_LT(elapsed, 300 + 2000);
    // The hard limit is exactly the 300 ms turn limit, not derived from the 100000.
    EXPECT_EQ(timeBudget.maximum, 300);
    EXPECT_TRUE(isEmptyBoardCell(*game, result.move)) << cellName(result.move);
}

TEST_F(IterativeDeepening, SingleCandidateStopsAfterTheFirstIteration) {
    // O's four leaves X exactly one move, the block.
    PositionPtr game = boardOf(20, ClosedFourAgainst, Colour::X, Left, Top);
    freshTableAndHistory();
    const SearchOutcome result = searchThroughThread(*game, 10);
    // With only one candidate, deeper iterations could not change the move, so the search stops
    // after depth 1.
    EXPECT_EQ(result.depth, 1);
    EXPECT_EQ(result.move, mainThread()->rootCandidates[0].pv[0]);
    // The block at drawing cell (6, 4).
    EXPECT_EQ(cellOf(result.move), cellOf(makeCell(Left + 6, Top + 4)));
}

TEST_F(IterativeDeepening, IterationsGoOnToTheDeepestPly) {
    // A win in one is searched in no time at any depth.
    PositionPtr game = boardOf(20, OwnFivePoint, Colour::X, Left, Top);
    freshTableAndHistory();
    // A depth of 1000 is asked for, yet the iterations stop at MaxPly - 1.
    EXPECT_EQ(searchThroughThread(*game, 1000).depth, MaxPly - 1);
}

TEST_F(IterativeDeepening, BestMoveChangesCountOneEachAndFadeByHalfAnIterationLater) {
    // The open two's best move changes in the first iterations.
    PositionPtr game = boardOf(20, OpenTwo, Colour::X, Left, Top);
    double before = 0.0;
    for (int depth = 1; depth <= 3; ++depth) {
        SCOPED_TRACE(testing::Message() << "depth " << depth);
        freshTableAndHistory();
        searchThroughThread(*game, depth);
        const double rate = mainThread()->bestMoveChangeRate;
        // Each search starts fresh and repeats the earlier iterations, so before is the rate after
        // the previous depth. Each change adds one, and the older value decays by 0.505 per
        // iteration: a rate of 1.0 after depth 1, followed by one change at depth 2, gives 1.505,
        // and changes comes out as 1.
        const double changes = rate - 0.505 * before;
        EXPECT_NEAR(changes, std::round(changes), 1e-9) << "rate " << rate << " after " << before;
        // The first iteration must record at least one change.
        if (depth == 1) {
            ASSERT_GE(changes, 1.0);
        }
        before = rate;
    }
}

TEST_F(IterativeDeepening, FullBoardPlaysMoveNone) {
    // Columns of two alternate every second row, so no line holds five of a colour.
    const Rows board = {
        "XXOOX",
        "OOXXO",
        "XXOOX",
        "OOXXO",
        "XXOOX",
    };
    PositionPtr game = boardFromRows(board, Colour::O);
    // Guards the drawing: a five on the board would make this a different case.
    ASSERT_EQ(game->state->classCount[0][+CellClass::InFive] + game->state->classCount[1][+CellClass::InFive], 0);
    freshTableAndHistory();
    MainSearchThread& thread = searchThread();
    // A stale best move is left in place, so the test shows it is not returned.
    thread.rootPosition.bestMove = cellAt(3, 3);
    const SearchOutcome result = searchThroughThread(*game, 5);
    EXPECT_EQ(result.move, MoveNone);
    // With no move to search, no iteration completes: the score stays at -ScoreInfinite and the
    // depth at 0.
    EXPECT_EQ(result.score, -ScoreInfinite);
    EXPECT_EQ(result.depth, 0);
    ASSERT_EQ(thread.rootCandidates.size(), 1u);
}

TEST_F(IterativeDeepening, OneMoveVariationGrowsByTheTablesMoveWhenItIsPlayable) {
    // After X's move O has pattern moves, whose generated words carry bits above the 12 the
    // table keeps.
    const Rows board = {
        ".........",
        ".........",
        "...OO....",
        ".........",
        "...XX....",
        ".........",
        ".........",
        ".........",
        ".........",
    };
    enum Stored { Playable, OnAStone, Nothing };
    struct Case {
        const char* what;
        bool firstIsNone;
        Stored stored;
        bool grows;
    };
    const Case cases[] = {
        {"a playable move", false, Playable, true},
        {"a move on a stone", false, OnAStone, false},
        {"no entry", false, Nothing, false},
        {"no first move", true, Playable, false},
    };
    PositionPtr game = boardFromRows(board, Colour::X);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshTableAndHistory();
        Position& pos = loadIntoSearchThread(*game);
        ScoredMove list[MaxMoves];
        // The first generated move becomes the candidate's first PV move.
        ASSERT_NE(genAllMoves(pos, list), list);
        const MoveWord first = list[0].move;

        // The reply the table names, in the 12 bits it keeps.
        PlyState record;
        // Playing it puts the table entry under the key of the position the PV would reach.
        doMove(pos, first, record);
        ScoredMove* const end = genAllMoves(pos, list);
        // A move whose word differs from its 12 table bits carries pattern bits, which shows the
        // table's word is not a generated word.
        const ScoredMove* patterned =
            std::find_if(list, end, [](const ScoredMove& m) { return m.move != ttBitsOf(m.move); });
        ASSERT_NE(patterned, end) << showBoard(pos);
        // Drawing cell (3, 4) holds an X stone, so that stored move cannot be played.
        const MoveWord stored = c.stored == Playable ? ttBitsOf(patterned->move) : (cellAt(3, 4) | OwnerO);
        if (c.stored != Nothing) {
            bool found;
            HashEntry* entry = probeTable(pos.state->key, found);
            writeEntry(entry, pos.state->key, 0, BoundExact, 3, stored, 0, 2);
        }
        // Restores the root, since extendPvFromTable starts from it.
        undoMove(pos, first);

        RootCandidate candidate(c.firstIsNone ? MoveNone : first);
        // The snapshot checks that extending the PV leaves the position as it found it.
        const PositionSnapshot before(pos);
        EXPECT_EQ(extendPvFromTable(candidate, pos), c.grows);
        expectUnchanged(before, pos);
        const std::vector<MoveWord> expected =
            c.grows ? std::vector<MoveWord>{first, stored} : std::vector<MoveWord>{candidate.pv[0]};
        EXPECT_EQ(candidate.pv, expected);
    }
}

}  // namespace
