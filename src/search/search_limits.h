// The limits of one `go` command, read by iterative deepening and time management.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "board/types.h"

// A mate search gives up once it has searched this many plies for each ply of the mate asked
// for: pruning and reductions find a mate of n plies only at some depth beyond n (a queen's mate
// in seven moves, 13 plies, is found at depth 38), and the search must end where none exists.
constexpr int MateSearchDepthPerPly = 4;

struct SearchLimits {
    std::vector<Move> searchmoves;
    std::int64_t time[ColorCount] = {0, 0};
    std::int64_t inc[ColorCount] = {0, 0};
    std::int64_t nodesPerMillisecond = 0;
    std::int64_t movetime = 0;
    std::int64_t startTime = 0;
    int movestogo = 0;
    int depth = 0;
    int mate = 0;
    int perft = 0;
    int infinite = 0;
    std::int64_t nodes = 0;
    bool clockGiven = false;  // the command named a clock ("wtime", "btime", "winc" or "binc")

    // No clock given: the search stops only on its own limits or "stop".
    bool usesTimeManagement() const { return clockGiven; }
    // The search ends by itself, without "stop".
    bool bounded() const { return !infinite && (depth || nodes || mate || movetime || perft || clockGiven); }
    // The deepest iteration: the depth limit, or where a mate search gives up; 0 for none.
    Depth depthBound() const {
        const Depth matePlies = mate + (mate - 1);  // n moves of ours, n - 1 replies
        const Depth mateDepth = mate ? MateSearchDepthPerPly * matePlies : 0;
        return depth && mateDepth ? std::min(depth, mateDepth) : std::max(depth, mateDepth);
    }
};
