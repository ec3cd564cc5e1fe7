// The first layer's sums kept in every position state and brought up to date lazily: from an
// earlier computed state when few pieces changed since, from scratch otherwise.
#pragma once

#include <new>
#include <type_traits>

#include "board/position.h"
#include "nnue/network_parameters.h"
#include "nnue/refresh_cache.h"

namespace Eval::NNUE {

static_assert(sizeof(Accumulator) <= sizeof(EvaluationRoom::network) &&
              alignof(Accumulator) <= alignof(EvaluationRoom) && std::is_trivially_copyable_v<Accumulator>);

// The accumulator held in a state's room; its values for a perspective are valid only once
// that perspective is marked computed.
inline Accumulator& accumulatorOf(PositionState& st) {
    return *std::launder(reinterpret_cast<Accumulator*>(st.evaluationRoom.network));
}
inline bool isComputed(const PositionState& st, Color perspective) {
    return st.evaluationRoom.networkMarks & (1 << perspective);
}
inline void markComputed(PositionState& st, Color perspective) {
    st.evaluationRoom.networkMarks |= std::uint8_t(1 << perspective);
}

// Makes the current state's accumulator valid for the perspective, refreshing through the
// thread's cache where that is cheaper than an update. Needs a held network.
void updateAccumulator(const Position& pos, Color perspective, RefreshCache& cache);

}  // namespace Eval::NNUE
