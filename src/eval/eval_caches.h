// The evaluation's per-thread data: the material and pawn caches, the network's refresh cache,
// the records kept for every position of the line being evaluated and the contempt of the
// current search, handed to every evaluation by whoever owns them (each search thread, the
// command loop). Allocate it on the heap: the pawn cache alone is several megabytes.
#pragma once

#include "board/position.h"
#include "eval/material_table.h"
#include "eval/pawn_table.h"
#include "eval/piece_square_table.h"
#include "nnue/accumulator.h"
#include "nnue/refresh_cache.h"

struct EvalCaches {
    EvalCaches();
    EvalCaches(const EvalCaches&) = delete;
    EvalCaches& operator=(const EvalCaches&) = delete;

    // The line of play whose positions are evaluated: it starts at a position, then every move
    // made from its current position is pushed and every take-back popped. Only the line's
    // current position can be evaluated.
    void startLine(const Position& pos) {
        accumulators.reset(pos);
        placementSums.reset(pos);
    }
    void pushMove(const PositionState& st) {
        accumulators.push(st);
        placementSums.push(st);
    }
    void popMove() {
        accumulators.pop();
        placementSums.pop();
    }

    MaterialTable materialTable;
    PawnTable pawnTable;
    Eval::NNUE::RefreshCache refreshCache;
    Eval::NNUE::AccumulatorStack accumulators;
    Eval::PlacementStack placementSums;
    Score contempt = ScoreZero;
    // The network the evaluation asks, or null for the classical evaluation alone; set by the
    // owner from its engine's choice.
    const Eval::NNUE::Network* network = nullptr;
};
