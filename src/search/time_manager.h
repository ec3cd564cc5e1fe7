// How long the current move may take when the interface gives a clock: an optimum at which
// iterative deepening stops and a maximum at which the search is cut off. With "nodestime"
// set, time is counted in nodes so games play the same on any machine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/types.h"
#include "platform/clock.h"
#include "search/search_limits.h"
#include "search/search_options.h"

// What one completed iteration of the main thread tells the time manager.
struct IterationResult {
    Value bestValue;           // the iteration's last line (the best one without MultiPV)
    Value firstMoveScore;      // the best line's
    Value previousMoveScore;   // the best score of the previous move's search
    Value earlierScore;        // the score of the iteration four back
    Depth lastBestMoveChange;  // the iteration at which the best move last changed
    Depth completedDepth;
    double previousReduction;  // the previous move's timeReduction
    double bestMoveChanges;    // summed over the threads, halved every iteration
    std::size_t threadCount;
    std::size_t rootMoveCount;
};

// How the iteration's result scales the optimum time.
struct IterationBudget {
    double totalTime;      // milliseconds (or nodes) the move may take
    double timeReduction;  // how much less a long-held best move needs, kept for the next move
    // The best line is a mate proven well within the depth searched: deeper iterations would
    // only repeat it, so the search has its answer.
    bool mateProven;
};

// A mate counts as proven once the completed depth is this many times the mate's length in plies.
constexpr int MateProvenDepthPerPly = 2;

// The main thread reads the clock once per this many nodes; a node limit is checked about
// this many times over its length.
constexpr int ClockCheckNodes = 1024;
constexpr int NodeLimitChecks = 1024;
// A search with a clock stops this close to the maximum.
constexpr TimePoint MaximumMarginMs = 10;

class TimeManager {
public:
    // Called at the start of every search. In nodes-as-time mode it turns the limits' time
    // and increment of `us` into node counts and sets their nodesPerMillisecond.
    void init(SearchLimits& limits, Color us, int ply, const SearchOptions& options);

    TimePoint optimum() const { return targetTime; }
    TimePoint maximum() const { return hardLimit; }

    // The optimum scaled by how much the score fell, how long the best move has held and how
    // often it changed.
    IterationBudget budgetAfter(const IterationResult& r) const;
    // Past this share of the budget the next iteration would not finish: it repeats the depth.
    static constexpr double DeepenShare = 0.58;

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
