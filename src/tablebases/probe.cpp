// WDL and DTZ probes: a small search resolves captures (and, for DTZ, pawn moves) first, because
// the tables store the best result only for positions where no capture is better.
#include "board/movegen.h"
#include "tablebases/probe_table.h"
#include "tablebases/tablebases.h"

namespace Tablebases {

namespace {

constexpr int sign(int v) { return (v > 0) - (v < 0); }

bool isZeroing(const Position& pos, Move m) { return pos.isCapture(m) || typeOf(pos.movedPiece(m)) == Pawn; }

int captureSearch(Registry& registry, Position& pos, bool zeroing, ProbeState* state) {
    int best = WdlLoss;
    const MoveList moves(pos);
    std::size_t count = 0;
    PositionState st;
    for (Move m : moves) {
        if (!pos.isCapture(m) && !(zeroing && typeOf(pos.movedPiece(m)) == Pawn))
            continue;
        ++count;
        pos.makeMove(m, st, pos.givesCheck(m));
        const int v = -captureSearch(registry, pos, false, state);
        pos.unmakeMove(m);
        if (*state == ProbeFailed)
            return WdlDraw;
        if (v > best) {
            best = v;
            if (v >= WdlWin) {
                *state = ProbeZeroingBestMove;
                return v;
            }
        }
    }

    // When every move was searched the table is not needed.
    const bool allDone = count > 0 && count == moves.size();
    int v = best;
    if (!allDone) {
        v = probeWdlTable(registry, pos, state);
        if (*state == ProbeFailed)
            return WdlDraw;
    }
    if (best >= v) {
        *state = best > WdlDraw || allDone ? ProbeZeroingBestMove : ProbeOk;
        return best;
    }
    *state = ProbeOk;
    return v;
}

}  // namespace

WdlScore probeWdl(Registry& registry, Position& pos, ProbeState* result) {
    *result = ProbeOk;
    return WdlScore(captureSearch(registry, pos, false, result));
}

int probeDtz(Registry& registry, Position& pos, ProbeState* result) {
    *result = ProbeOk;
    const WdlScore wdl = WdlScore(captureSearch(registry, pos, true, result));
    if (*result == ProbeFailed || wdl == WdlDraw)
        return 0;
    if (*result == ProbeZeroingBestMove)
        return dtzBeforeZeroing(wdl);

    const int dtz = probeDtzTable(registry, pos, wdl, result);
    if (*result == ProbeFailed)
        return 0;
    if (*result != ProbeOpponentSide)
        return (wdl == WdlCursedWin || wdl == WdlBlessedLoss ? dtz + 100 : dtz) * sign(wdl);

    // The table holds the other side to move: one ply of search over its values.
    int best = 0xFFFF;
    PositionState st;
    for (Move m : MoveList(pos)) {
        const bool zeroing = isZeroing(pos, m);
        pos.makeMove(m, st, pos.givesCheck(m));
        int v = zeroing ? -dtzBeforeZeroing(WdlScore(captureSearch(registry, pos, false, result)))
                        : -probeDtz(registry, pos, result);
        if (v == 1 && pos.checkers() && MoveList(pos).size() == 0)
            best = 1;
        if (!zeroing)
            v += sign(v);
        if (v < best && sign(v) == sign(wdl))
            best = v;
        pos.unmakeMove(m);
        if (*result == ProbeFailed)
            return 0;
    }
    // The children's probes leave their own states; the answer itself is a plain success.
    *result = ProbeOk;
    return best == 0xFFFF ? -1 : best;
}

}  // namespace Tablebases
