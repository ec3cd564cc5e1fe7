#include "search/reductions.h"

#include <cmath>

int ReductionTable[256];

void buildReductionTable(std::size_t threadCount) {
    ReductionTable[0] = 0;
    for (int i = 1; i < 256; ++i)
        ReductionTable[i] = int((21.3 + 2 * std::log(double(threadCount))) * std::log(i + std::log(i) / 4));
}
