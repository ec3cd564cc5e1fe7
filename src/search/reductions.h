// Late-move reductions by depth and move number, shared by an engine's threads and rebuilt
// whenever their number changes (more threads search more broadly, so they reduce more).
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

class ReductionTable {
public:
    explicit ReductionTable(std::size_t threadCount = 1) { build(threadCount); }
    void build(std::size_t threadCount);

    int operator[](int i) const {
        assert(i >= 0 && i < ReductionTableSize);
        return entries[i];
    }

    Depth reduction(bool improving, Depth depth, int moveNumber) const {
        assert(depth >= 0 && depth < ReductionTableSize && moveNumber >= 0 && moveNumber < ReductionTableSize);
        int r = entries[depth] * entries[moveNumber];
        return (r + ReductionRounding) / ReductionScale + (!improving && r > ReductionNotImprovingBound);
    }

private:
    int entries[ReductionTableSize];
};
