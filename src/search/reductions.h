// Late-move reductions by depth and move number, shared by all threads and rebuilt whenever
// the number of threads changes (more threads search more broadly, so they reduce more).
#pragma once

#include <cassert>
#include <cstddef>

#include "board/types.h"

// Entries for depths and move numbers 0..255.
constexpr int ReductionTableSize = 256;
// Entry i = (base + threadWeight * ln(threads)) * ln(i + ln(i) / logDivisor).
constexpr double ReductionTableBase = 21.3;
constexpr double ReductionTableThreadWeight = 2;
constexpr double ReductionTableLogDivisor = 4;
// The product of two entries counts in 1/1024 plies, rounded from `ReductionRounding`; above
// `ReductionNotImprovingBound` a node that is not improving reduces one ply more.
constexpr int ReductionScale = 1024;
constexpr int ReductionRounding = 503;
constexpr int ReductionNotImprovingBound = 915;

extern int ReductionTable[ReductionTableSize];

void buildReductionTable(std::size_t threadCount);

inline Depth reduction(bool improving, Depth depth, int moveNumber) {
    assert(depth >= 0 && depth < ReductionTableSize && moveNumber >= 0 && moveNumber < ReductionTableSize);
    int r = ReductionTable[depth] * ReductionTable[moveNumber];
    return (r + ReductionRounding) / ReductionScale + (!improving && r > ReductionNotImprovingBound);
}
