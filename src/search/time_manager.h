// How long the current move may take when the interface gives a clock: an optimum at which
// iterative deepening stops and a maximum at which the search is cut off. With "nodestime"
// set, time is counted in nodes so games play the same on any machine.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "platform/clock.h"
#include "search/search_limits.h"
#include "search/search_options.h"

class TimeManager {
public:
    // Called at the start of every search. In nodes-as-time mode it turns the limits' time
    // and increment of `us` into node counts and sets their nodesPerMillisecond.
    void init(SearchLimits& limits, Color us, int ply, const SearchOptions& options);

    TimePoint optimum() const { return targetTime; }
    TimePoint maximum() const { return hardLimit; }

    // Milliseconds since the search started, or the nodes searched in nodes-as-time mode.
    TimePoint elapsed(std::uint64_t totalNodes) const {
        return nodesPerMillisecond ? TimePoint(totalNodes) : now() - startTime;
    }

    // Nodes left on the clock in nodes-as-time mode; 0 until the first search of a game sets
    // it. Reset by clearSearch; after each such search the main thread adds inc - nodes.
    std::int64_t availableNodes = 0;

private:
    TimePoint startTime = 0;
    TimePoint targetTime = 0;
    TimePoint hardLimit = 0;
    std::int64_t nodesPerMillisecond = 0;
};

extern TimeManager Time;
