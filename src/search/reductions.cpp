// The late-move reduction table.
#include "search/reductions.h"

#include <cmath>

int ReductionTable[ReductionTableSize];

void buildReductionTable(std::size_t threadCount) {
    ReductionTable[0] = 0;
    for (int i = 1; i < ReductionTableSize; ++i)
        ReductionTable[i] = int((ReductionTableBase + ReductionTableThreadWeight * std::log(double(threadCount))) *
                                std::log(i + std::log(i) / ReductionTableLogDivisor));
}
