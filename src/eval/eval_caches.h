// The evaluation's per-thread data: the material and pawn caches and the contempt of the
// current search. The search's threads derive from it; a position's owner must be one.
// Allocate it on the heap: the pawn cache alone is several megabytes.
#pragma once

#include "board/position.h"
#include "eval/material_table.h"
#include "eval/pawn_table.h"

struct EvalCaches : PositionOwner {
    EvalCaches();
    EvalCaches(const EvalCaches&) = delete;
    EvalCaches& operator=(const EvalCaches&) = delete;

    MaterialTable materialTable;
    PawnTable pawnTable;
    Score contempt = ScoreZero;
};
