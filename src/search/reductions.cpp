// The late-move reduction table.
#include "search/reductions.h"

#include <cmath>

void ReductionTable::build(std::size_t threadCount) {
    // Set apart because the logarithm of 0 is not finite; entry 1 also becomes 0, as ln(1) is 0.
    entries[0] = 0;
    for (int i = 1; i < ReductionTableSize; ++i)
        entries[i] = int((ReductionTableBase + ReductionTableThreadWeight * std::log(double(threadCount))) *
                         std::log(i + std::log(i) / ReductionTableLogDivisor));
}
