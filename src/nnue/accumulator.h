// The first layer's sums kept in every position state and brought up to date lazily: from an
// earlier computed state when few pieces changed since, from scratch otherwise.
#pragma once

#include "board/position.h"

namespace Eval::NNUE {

// Makes the current state's accumulator valid for the perspective. Needs a held network.
void updateAccumulator(const Position& pos, Color perspective);

}  // namespace Eval::NNUE
