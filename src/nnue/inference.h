// The network's layers after the accumulator, in integer arithmetic that gives the same bits
// in every build. Each layer is exposed so that it can be checked on its own.
#pragma once

#include <cstdint>

#include "nnue/network_parameters.h"

namespace Eval::NNUE {

// Both perspectives' sums clamped to 0..127, the side to move's half first.
void transformAccumulator(const Accumulator& accumulator, Color us, TransformedValue output[TransformedSize]);

// output[i] = bias[i] + sum of weight[i][j] * input[j] for layers 1 and 3, with 32-bit
// wrap-around. Inputs are at most 127; buffers are 64-byte aligned.
void inputLayer(const LayerStack& layers, const TransformedValue input[TransformedSize],
                std::int32_t output[HiddenSize]);
void hiddenLayer(const LayerStack& layers, const std::uint8_t input[HiddenSize], std::int32_t output[HiddenSize]);

// output[i] = clamp(input[i] >> WeightScaleBits, 0, 127).
void clippedRelu(const std::int32_t input[HiddenSize], std::uint8_t output[HiddenSize]);

// bias5 + sum of weights5[j] * input[j], in 64 bits: it cannot wrap around.
std::int64_t outputSum(const LayerStack& layers, const std::uint8_t input[HiddenSize]);

}  // namespace Eval::NNUE
