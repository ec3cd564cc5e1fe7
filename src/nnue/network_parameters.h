// The network's dimensions, its file's fixed fields and the parameters of a loaded network.
#pragma once

#include <cstdint>
#include <memory>

#include "board/position.h"
#include "nnue/simd_vector.h"

namespace Eval::NNUE {

constexpr int HalfDimensions = 256;  // accumulator values per perspective
constexpr int FeatureCount = 41024;  // 64 king squares x 641 slots
constexpr int TransformedSize = 2 * HalfDimensions;
constexpr int HiddenSize = 32;

constexpr std::uint32_t NetworkVersion = 0x7AF32F16;
constexpr std::uint32_t FeatureTransformerHash = 0x5D69D7B8;
constexpr std::uint32_t LayerStackHash = 0x63337156;
constexpr std::uint32_t NetworkHash = FeatureTransformerHash ^ LayerStackHash;

constexpr int WeightScaleBits = 6;  // right shift of every clipped activation
constexpr int OutputScale = 16;     // last layer's sum per Value unit

constexpr int CacheLineSize = 64;

// The first layer's sums for both perspectives, kept for every position of a search line.
struct alignas(CacheLineSize) Accumulator {
    alignas(CacheLineSize) std::int16_t values[ColorCount][HalfDimensions];
};

struct FeatureTransformer {
    alignas(CacheLineSize) std::int16_t biases[HalfDimensions];
    alignas(CacheLineSize) std::int16_t weights[FeatureCount * HalfDimensions];  // feature-major rows
};

// The input layer's weights are held by group of inputs (the group size and the types are
// the instruction set's, see simd_vector.h): weights1[g][i][k] joins input
// g * InputGroupSize + k to output i, so one group's weights for every output are adjacent and
// a group of zero inputs, frequent after the clamp, is skipped whole.
constexpr int InputGroupSize = 4 / int(sizeof(InputLayerWeight));
constexpr int InputGroups = TransformedSize / InputGroupSize;

struct LayerStack {
    alignas(CacheLineSize) std::int32_t biases1[HiddenSize];
    alignas(CacheLineSize) InputLayerWeight weights1[InputGroups][HiddenSize][InputGroupSize];
    alignas(CacheLineSize) std::int32_t biases3[HiddenSize];
    alignas(CacheLineSize) std::int8_t weights3[HiddenSize][HiddenSize];
    alignas(CacheLineSize) std::int32_t bias5;
    alignas(CacheLineSize) std::int8_t weights5[HiddenSize];
};

static_assert(sizeof(FeatureTransformer) == 21004800);

// The feature transformer lives in large pages where the system grants them: its weight rows
// are read at random, where translation misses would dominate.
struct LargePageFree {
    void operator()(void* p) const;
};
struct AlignedFree {
    void operator()(void* p) const;
};

struct Network {
    std::unique_ptr<FeatureTransformer, LargePageFree> featureTransformer;
    std::unique_ptr<LayerStack, AlignedFree> layerStack;
    std::uint64_t id = 0;  // distinct for every load, so caches can tell networks apart
};

}  // namespace Eval::NNUE
