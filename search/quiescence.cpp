// The quiescence searches at the leaves of the main searches. After a quiet move the leaf is
// judged statically (stand pat, raised by a futility estimate when a quiet move is available);
// after a threat the side to move answers until one answer avoids a forced loss.
#include <algorithm>

#include "search/nodesteps.h"
#include "search/search.h"
#include "search/selector.h"

namespace {

constexpr int TableDepthShallow = -2;  // quiescence depth -2 and above, and every answer entry
constexpr int TableDepthDeep = -4;     // quiescence depth -3 and below
constexpr int LowerEstimate = 256;
constexpr int HigherEstimate = 292;
constexpr int EstimateFloor = -9999;

// What the probe told a quiescence node.
struct Probe {
    uint64_t key;
    HashEntry* entry;
    bool found;
    MoveWord move;
    int value;
};

Probe probe(const Position& pos, const SearchFrame* ss) {
    Probe p;
    p.key = pos.state->key;
    p.entry = probeTable(p.key, p.found);
    p.move = p.found ? p.entry->move : 0;
    p.value = p.found ? valueFromTable(p.entry->value, ss->ply) : ScoreNone;
    return p;
}

bool usable(const Probe& p, int tableDepth) {
    return p.found && p.value >= -ScoreMate && p.value <= ScoreMate && p.entry->depth >= tableDepth;
}

bool tableCuts(const Probe& p, int tableDepth, int beta) {
    return usable(p, tableDepth) && (boundOf(*p.entry) & (p.value >= beta ? BoundLower : BoundUpper));
}

// The stand pat of steps shared by all four: the static value, refined by a table bound.
int standPat(Position& pos, SearchFrame* ss, const Probe& p, int tableDepth) {
    ss->staticEval = node::staticEvaluation(pos, ss, p.entry, p.found);
    if (usable(p, tableDepth) && (boundOf(*p.entry) & (p.value > ss->staticEval ? BoundLower : BoundUpper)))
        return p.value;
    return ss->staticEval;
}

template <bool PvNode>
int quiescenceStatic(Position& pos, SearchFrame* ss, int alpha, int beta, int depth) {
    ss->currentMove = 0;
    ss->ply = (ss - 1)->ply + 1;
    if (PvNode) ss->pv[0] = 0;
    if (node::boardFull(pos) || ss->ply > MaxPly - 1) return ss->ply >= MaxPly ? evaluate(pos) : 0;

    const Probe p = probe(pos, ss);
    const int tableDepth = depth >= -2 ? TableDepthShallow : TableDepthDeep;
    if (!PvNode && tableCuts(p, tableDepth, beta)) return p.value;

    int best = standPat(pos, ss, p, tableDepth);
    if (best >= beta) {
        if (!p.found) writeEntry(p.entry, p.key, best, BoundLower, DepthNone, 0, ss->staticEval, ss->ply);
        return best;
    }
    const int bound = PvNode ? std::max(alpha, best) : alpha;

    // The estimate does not depend on the move, so the first move that is no threat decides.
    MoveSelector selector;
    selector.initQuiescence(pos, p.move, depth, ss, (ss - 2)->currentMove);
    const int s = best;
    for (MoveWord m; (m = selector.pick()) != 0;) {
        if (isThreatMove(pos, m)) continue;
        if (s + LowerEstimate >= EstimateFloor) {
            if (s + HigherEstimate <= bound)
                best = std::max(best, s + HigherEstimate);
            else if (s + LowerEstimate <= bound)
                best = std::max(best, s + LowerEstimate);
        }
        break;
    }

    const int writeBound = PvNode && best > alpha ? BoundExact : BoundUpper;
    writeEntry(p.entry, p.key, best, writeBound, tableDepth, 0, ss->staticEval, ss->ply);
    return best;
}

template <bool PvNode>
int quiescenceAnswers(Position& pos, SearchFrame* ss, int alpha, int beta, int depth) {
    MoveWord pvBuffer[MaxPly + 1];
    ss->currentMove = 0;
    ss->ply = (ss - 1)->ply + 1;
    if (PvNode) {
        ss->pv[0] = 0;
        (ss + 1)->pv = pvBuffer;
    }
    if (node::boardFull(pos) || ss->ply > MaxPly - 1) return 0;

    const Probe p = probe(pos, ss);
    if (!PvNode && tableCuts(p, TableDepthShallow, beta)) return p.value;

    // Without a forced win of its own the side has no stand pat: it must answer.
    int best = -ScoreInfinite;
    int b = alpha;
    if (threatLadder(pos) <= 0) {
        ss->staticEval = ScoreNone;
    } else {
        best = standPat(pos, ss, p, TableDepthShallow);
        if (best >= beta) {
            if (!p.found) writeEntry(p.entry, p.key, best, BoundLower, DepthNone, 0, ss->staticEval, ss->ply);
            return best;
        }
        if (PvNode) b = std::max(alpha, best);
    }

    SearchThread& thread = *pos.thread;
    PlyState record;
    MoveWord bestMove = 0;
    MoveSelector selector;
    selector.initQuiescence(pos, p.move, depth, ss, (ss - 2)->currentMove);

    // The first answer that does not lose by force decides the node.
    while (best < -ScoreMateBound + 1) {
        const MoveWord m = selector.pick();
        if (m == 0) {
            if (best == -ScoreInfinite) return ss->ply - ScoreMate;
            break;
        }
        const bool givesThreat = isThreatMove(pos, m);
        node::makeMove(pos, thread, ss, m, givesThreat, record);
        int v;
        if (givesThreat)
            v = -quiescenceAnswers<PvNode>(pos, ss + 1, -beta, -b, depth - 1);
        else
            v = -quiescenceStatic<PvNode>(pos, ss + 1, -beta, -b, depth - 1);
        undoMove(pos, m);

        if (v <= best) continue;
        if (!PvNode) {
            if (v > alpha) {
                writeEntry(p.entry, p.key, v, BoundLower, TableDepthShallow, m, ss->staticEval, ss->ply);
                return v;
            }
            best = v;
        } else if (v <= b) {
            best = v;
        } else {
            node::appendVariation(ss->pv, m, (ss + 1)->pv);
            if (v >= beta) {
                writeEntry(p.entry, p.key, v, BoundLower, TableDepthShallow, m, ss->staticEval, ss->ply);
                return v;
            }
            bestMove = m;
            b = v;
            best = v;
        }
    }

    const int writeBound = PvNode && best > alpha ? BoundExact : BoundUpper;
    writeEntry(p.entry, p.key, best, writeBound, TableDepthShallow, PvNode ? bestMove : 0,
               ss->staticEval, ss->ply);
    return best;
}

}  // namespace

int quiescence(Position& pos, SearchFrame* ss, int alpha, int beta, int depth) {
    return quiescenceStatic<false>(pos, ss, alpha, beta, depth);
}

int quiescencePV(Position& pos, SearchFrame* ss, int alpha, int beta, int depth) {
    return quiescenceStatic<true>(pos, ss, alpha, beta, depth);
}

int quiescenceUnderThreat(Position& pos, SearchFrame* ss, int alpha, int beta, int depth) {
    return quiescenceAnswers<false>(pos, ss, alpha, beta, depth);
}

int quiescenceUnderThreatPV(Position& pos, SearchFrame* ss, int alpha, int beta, int depth) {
    return quiescenceAnswers<true>(pos, ss, alpha, beta, depth);
}
