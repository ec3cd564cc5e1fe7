// The placement rule for search threads and the parsing of topology text, the same on every
// system.
#include "platform/processor_groups.h"

#include <cstdlib>
#include <sstream>

// Works out which node each thread index belongs to and turns cpu-list text into processor
// numbers, keeping no state between calls.
std::vector<int> nodePlacement(int nodes, int cores, int threads) {
    std::vector<int> placement;
    if (nodes <= 0)
        return placement;
    for (int n = 0; n < nodes; ++n)
        placement.insert(placement.end(), cores / nodes, n);
    // With 2 nodes, 4 cores and 8 threads, 0,0,1,1 is followed by 0,1,0,1.
    for (int t = 0; t < threads - cores; ++t)
        placement.push_back(t % nodes);
    return placement;
}

std::vector<int> parseCpuList(const std::string& text) {
    std::vector<int> cpus;
    std::stringstream ranges(text);
    std::string range;
    while (std::getline(ranges, range, ',')) {
        if (range.empty())
            continue;
        std::size_t dash = range.find('-');
        // atoi stops at the dash, so "10-11" gives 10 here and 11 below; a lone "8" becomes a
        // range of one.
        int first = std::atoi(range.c_str());
        int last = dash == std::string::npos ? first : std::atoi(range.c_str() + dash + 1);
        for (int cpu = first; cpu <= last; ++cpu)
            cpus.push_back(cpu);
    }
    return cpus;
}
