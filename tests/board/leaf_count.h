// Leaf counting over the board API alone, shared by the move-generator tests and the perft
// timing tool.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "board/position.h"

// The last ply is counted, not played.
inline std::uint64_t countLeaves(Position& pos, int depth) {
    MoveList moves(pos);
    if (depth <= 1)
        return depth == 1 ? moves.size() : 1;
    std::uint64_t nodes = 0;
    PositionState st;
    for (const ScoredMove& m : moves) {
        pos.makeMove(m, st, pos.givesCheck(m));
        nodes += countLeaves(pos, depth - 1);
        pos.unmakeMove(m);
    }
    return nodes;
}
