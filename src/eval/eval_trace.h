// The per-term record of one traced classical evaluation, printed by the `eval` command.
#pragma once

#include "board/position.h"
#include "eval/eval_caches.h"

namespace Eval {

// Terms 1..6 are the piece kinds pawn..king.
enum TraceTerm : int {
    TraceMaterial = 8,
    TraceImbalance,
    TraceMobility,
    TraceThreats,
    TracePassed,
    TraceSpace,
    TraceWinnable,
    TraceTotal,
    TraceTermCount
};

struct EvalTrace {
    Score scores[TraceTermCount][ColorCount];
};

// classicalValue that also records its terms into `trace`; the caller zeroes it first.
Value tracedClassicalValue(const Position& pos, EvalCaches& caches, EvalTrace& trace);

}  // namespace Eval
