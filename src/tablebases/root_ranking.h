// Ranking of the root moves by tablebase results before a search. The search's root move
// record is not visible from here, so the ranking works on any list whose elements have
// `pv[0]` (the move), `tbRank` and `tbScore`.
#pragma once

#include <algorithm>

#include "board/movegen.h"
#include "tablebases/tablebases.h"

namespace Tablebases {

constexpr int WdlRank[5] = {-1000, -899, 0, 899, 1000};
constexpr int WdlValue[5] = {-(MateInMaxPly - 1), -2, 0, 2, MateInMaxPly - 1};

// Safe wins and certain losses rank equally; results in reach of the fifty-move rule (or after
// a repetition) rank by distance.
constexpr int rankFromDtz(int dtz, int rule50Plies, bool repeated) {
    if (dtz > 0)
        return dtz + rule50Plies <= 99 && !repeated ? 1000 : 1000 - (dtz + rule50Plies);
    if (dtz < 0)
        return -2 * dtz + rule50Plies < 100 ? -1000 : -1000 + (-dtz + rule50Plies);
    return 0;
}

// Ranks at or beyond the bound show as tablebase wins/losses, the rest as small pawn values.
constexpr int scoreFromRank(int rank, int bound) {
    if (rank >= bound)
        return MateInMaxPly - 1;
    if (rank > 0)
        return std::max(3, rank - 800) * PawnValueEg / 200;
    if (rank == 0)
        return 0;
    if (rank > -bound)
        return std::min(-3, rank + 800) * PawnValueEg / 200;
    return -(MateInMaxPly - 1);
}

// Ranks every move by its DTZ; false as soon as a probe fails.
template <class RootMoveList>
bool rootProbeDtz(Registry& registry, Position& root, RootMoveList& moves, bool rule50) {
    const int rule50Plies = root.halfmoveClock();
    const bool repeated = root.hasRepeated();
    const int bound = rule50 ? 900 : 1;
    PositionState st;
    for (auto& rootMove : moves) {
        const Move m = rootMove.pv[0];
        ProbeState result = ProbeOk;
        root.makeMove(m, st, root.givesCheck(m));
        int dtz;
        if (root.halfmoveClock() == 0)
            dtz = dtzBeforeZeroing(WdlScore(-probeWdl(registry, root, &result)));
        else {
            dtz = -probeDtz(registry, root, &result);
            dtz = dtz > 0 ? dtz + 1 : dtz < 0 ? dtz - 1 : 0;  // one more ply from the root
        }
        if (root.checkers() && dtz == 2 && MoveList(root).size() == 0)
            dtz = 1;  // the move mates
        root.unmakeMove(m);
        if (result == ProbeFailed)
            return false;
        rootMove.tbRank = rankFromDtz(dtz, rule50Plies, repeated);
        rootMove.tbScore = Value(scoreFromRank(rootMove.tbRank, bound));
    }
    return true;
}

// Ranks every move by its WDL result alone; false as soon as a probe fails.
template <class RootMoveList>
bool rootProbeWdl(Registry& registry, Position& root, RootMoveList& moves, bool rule50) {
    PositionState st;
    for (auto& rootMove : moves) {
        const Move m = rootMove.pv[0];
        ProbeState result = ProbeOk;
        root.makeMove(m, st, root.givesCheck(m));
        int wdl = -probeWdl(registry, root, &result);
        root.unmakeMove(m);
        if (result == ProbeFailed)
            return false;
        rootMove.tbRank = WdlRank[wdl + 2];
        if (!rule50)
            wdl = wdl > 0 ? WdlWin : wdl < 0 ? WdlLoss : WdlDraw;
        rootMove.tbScore = Value(WdlValue[wdl + 2]);
    }
    return true;
}

// The probing settings of a search from the option values; when the root is covered, also
// sorts the moves best first by tablebase rank (stable).
template <class RootMoveList>
ProbeSettings rankRootMoves(Registry& registry, Position& root, RootMoveList& moves, int probeLimit, int probeDepth,
                            bool rule50) {
    ProbeSettings settings{probeLimit, probeDepth, rule50, false};
    bool dtzAvailable = true;

    if (settings.cardinality > registry.largestTableSize()) {
        settings.cardinality = registry.largestTableSize();
        settings.probeDepth = 0;
    }

    if (!moves.empty() && settings.cardinality >= root.countAll() && !root.canCastle(AnyCastling)) {
        settings.rootInTablebases = rootProbeDtz(registry, root, moves, rule50);
        if (!settings.rootInTablebases) {
            dtzAvailable = false;
            settings.rootInTablebases = rootProbeWdl(registry, root, moves, rule50);
        }
    }

    if (settings.rootInTablebases) {
        std::stable_sort(moves.begin(), moves.end(),
                         [](const auto& a, const auto& b) { return a.tbRank > b.tbRank; });
        // Only a WDL-ranked win leaves the search probing, to find its way to the zeroing move.
        if (dtzAvailable || moves[0].tbScore <= 0)
            settings.cardinality = 0;
    } else
        for (auto& rootMove : moves)
            rootMove.tbRank = 0;
    return settings;
}

}  // namespace Tablebases
