// The staged move selector of every search node and the history statistics that order it:
// TT move, own threats, killers and counter move, then a short run of quiet moves; the defence
// list under threat; filtered own threats in the quiescence searches.
#pragma once

#include <cstdint>

#include "board/move.h"
#include "board/movegen.h"
#include "board/position.h"
#include "search/frame.h"

// Score bonus by the kind (CellClass) of a threat or defence move.
constexpr int32_t KindBonus[16] = {0,     2112,  8448,  8448,   6336, 10560, 12672, 19008,
                                   540672, 0,    0,     0,      0,    0,     0,     0};

// Where the next pick resumes. The stage only moves forward within its family; each family
// offers the TT move first, then generates its list, then selects from it.
enum SelectorStage : uint32_t {
    // Main searches, side to move not under threat.
    MainTT,           // the TT move, when its cell is empty
    ThreatInit,       // generates and scores the side's own pattern moves
    Threats,          // own pattern moves, best first
    Killer0,          // the last move that cut off at this ply elsewhere, when it is quiet
    Killer1,          // the one that cut off before it, likewise
    CounterMoveStep,  // the move that last cut off right after the opponent's previous move
    Quiets,           // quiet moves near the stones, best scored first, while calls stay within
                      // the quiet limit; the TT move, killers and counter move are passed over
    // The counter move gets a step of its own because the quiet stage passes over it: offered
    // here, after the killers and only when it is neither, it is never lost, and a reply that
    // refuted this very move elsewhere in the tree is worth trying before the history order.

    // Side to move under threat, in the main and the quiescence searches: nothing but answers.
    DefenceTT,        // the TT move
    DefenceInit,      // generates and scores the defence list
    Defences,         // defences, best first; no killer or quiet move follows
    // Quiescence, by depth: own pattern moves of any kind down to depth -2 ...
    QThreatTT,
    QThreatInit,
    QThreats,
    // ... only fours and stronger at depths -3 and -4 ...
    QDeepTT,
    QDeepInit,
    QDeepThreats,
    // ... and from depth -5 on only those on a line near the side's own previous move.
    QLineTT,
    QLineInit,
    QLineThreats,
};

class MoveSelector {
public:
    // A selector for the quiescence searches, which call initQuiescence before the first pick.
    MoveSelector() {}
    // The selector of a node of the main searches.
    MoveSelector(Position& position, SearchFrame* ss, MoveWord ttMove, int depth);
    MoveSelector(const MoveSelector&) = delete;
    MoveSelector& operator=(const MoveSelector&) = delete;

    void initQuiescence(Position& position, MoveWord ttMove, int depth, SearchFrame* ss,
                        MoveWord ownPreviousMove);

    // The next move, or 0 once the selector is exhausted (and on every later call).
    MoveWord pick();

private:
    // Tests read the stage and the generated list through this one door.
    friend struct SelectorTestAccess;

    Position* position;
    SearchFrame* frame;
    MoveWord counterMove;      // main searches only
    int32_t depth;             // main searches only
    MoveWord ttMove;
    MoveWord ownPreviousMove;  // quiescence only
    SelectorStage stage;
    uint32_t quietLimit;
    uint32_t calls;
    ScoredMove* cursor;
    ScoredMove* end;
    ScoredMove* orderedEnd;  // quiet entries before it come out in sorted order, the rest as they stand
    // Room for the largest generator output, so no generated move is ever dropped.
    ScoredMove moves[MaxMoves];

    // Scores the entries from cursor to end for the threat and defence stages.
    void scoreThreats();
    void chooseTTMove(MoveWord tt, SelectorStage ttStage, SelectorStage generatingStage);
    bool isTTMove(MoveWord m) const;
    bool acceptable(MoveWord m) const;
    ScoredMove* selectBest();
    void scoreQuiets();
    void orderQuiets();
    ScoredMove* nextQuiet();
    MoveWord pickMain();
    MoveWord pickDefence();
    MoveWord pickQuiescence();
};

// The statistics bonus of a result at depth d.
constexpr int32_t statBonus(int d) { return d > 17 ? 321 : d * d + 2 * d - 2; }

// Rewards `move` (killers, history, follow-up rows, counter move) and penalises the `count`
// moves of `searched` that were tried before it without success.
void updateCutoffStats(Position& position, SearchFrame* ss, MoveWord move, const MoveWord* searched,
                       int count, int32_t bonus);

// Applies bonus to the entry of `move` in the follow-up rows of (ss-1), (ss-2) and (ss-4).
void updateFollowUpRows(SearchFrame* ss, MoveWord move, int32_t bonus);
