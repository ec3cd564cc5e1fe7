// The evaluation's per-thread data: the material and pawn caches, the network's refresh cache
// and the contempt of the current search, handed to every evaluation by whoever owns them
// (each search thread, the command loop). Allocate it on the heap: the pawn cache alone is
// several megabytes.
#pragma once

#include "board/position.h"
#include "eval/material_table.h"
#include "eval/pawn_table.h"
#include "nnue/refresh_cache.h"

struct EvalCaches {
    EvalCaches();
    EvalCaches(const EvalCaches&) = delete;
    EvalCaches& operator=(const EvalCaches&) = delete;

    MaterialTable materialTable;
    PawnTable pawnTable;
    Eval::NNUE::RefreshCache refreshCache;
    Score contempt = ScoreZero;
};
