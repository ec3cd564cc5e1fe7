// The first layer's sums of every position of a line of play, brought up to date lazily: from
// an earlier computed record when few pieces changed since, from scratch otherwise.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "nnue/network_parameters.h"
#include "nnue/record_stack.h"
#include "nnue/refresh_cache.h"

namespace Eval::NNUE {

// One position's accumulator; its values for a perspective are valid only once that
// perspective is marked computed.
struct AccumulatorRecord {
    Accumulator accumulator;
    std::uint8_t computedMarks;

    bool isComputed(Color perspective) const { return computedMarks & (1 << perspective); }
    void markComputed(Color perspective) { computedMarks |= std::uint8_t(1 << perspective); }
    void forget() { computedMarks = 0; }
};

using AccumulatorStack = RecordStack<AccumulatorRecord>;

// Makes the accumulator of the position (the top of its line's stack) valid for the
// perspective, refreshing through the thread's cache where that is cheaper than an update.
void updateAccumulator(const Network& network, const Position& pos, AccumulatorStack& stack, Color perspective,
                       RefreshCache& cache);

}  // namespace Eval::NNUE
