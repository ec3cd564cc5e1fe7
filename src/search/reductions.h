// Late-move reductions by depth and move number, shared by all threads and rebuilt whenever
// the number of threads changes (more threads search more broadly, so they reduce more).
#pragma once

#include <cstddef>

#include "board/types.h"

extern int ReductionTable[256];

void buildReductionTable(std::size_t threadCount);

inline Depth reduction(bool improving, Depth depth, int moveNumber) {
    int r = ReductionTable[depth] * ReductionTable[moveNumber];
    return (r + 503) / 1024 + (!improving && r > 915);
}
