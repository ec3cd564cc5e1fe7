// The network's layers after the accumulator, and its value for a position.
#include "nnue/inference.h"

#include <algorithm>

#include "nnue/accumulator.h"
#include "nnue/nnue.h"
#include "nnue/simd_vector.h"

namespace Eval::NNUE {

namespace {

// Lane-wise partial sums for each of `Rows` consecutive weight rows of 8-bit weights, sharing
// the input loads; a lane total is the row's dot product.
template <int InputSize, int Rows>
inline void partialDots(const std::int8_t* weights, const std::uint8_t* input, LayerVector sums[Rows]) {
    for (int r = 0; r < Rows; ++r)
        sums[r] = Simd::zeroLayer();
    for (int j = 0; j < InputSize; j += LayerVectorBytes) {
        LayerVector x = Simd::loadLayer(input + j);
        for (int r = 0; r < Rows; ++r)
            sums[r] = Simd::dotAddBytes(sums[r], x, Simd::loadLayer(weights + r * InputSize + j));
    }
}

}  // namespace

void transformAccumulator(const Accumulator& accumulator, Color us, TransformedValue output[TransformedSize]) {
    const Color perspectives[2] = {us, ~us};
    constexpr int InputsPerVector = VectorBytes / int(sizeof(TransformedValue));
    for (int half = 0; half < 2; ++half) {
        const std::int16_t* sums = accumulator.values[perspectives[half]];
        TransformedValue* out = output + half * HalfDimensions;
        for (int i = 0; i < HalfDimensions; i += InputsPerVector)
            Simd::store(out + i, Simd::clampedInputs(sums + i));
    }
}

void inputLayer(const LayerStack& layers, const TransformedValue input[TransformedSize],
                std::int32_t output[HiddenSize]) {
    // The sums start from the biases; each group of inputs that is not all zero adds its
    // weights for every output, one vector of outputs at a time.
    constexpr int OutputVectors = HiddenSize * 4 / VectorBytes;
    constexpr int GroupsPerVector = VectorBytes / 4;
    constexpr int InputsPerVector = VectorBytes / int(sizeof(TransformedValue));
    Vector sums[OutputVectors];
    for (int k = 0; k < OutputVectors; ++k)
        sums[k] = Simd::load(layers.biases1 + k * VectorBytes / 4);
    // The groups are taken 64 at a time: the mask of those that are not zero first, built
    // without a branch, then one loop over its bits, whose exit alone is mispredicted.
    constexpr int VectorsPerMask = 64 / GroupsPerVector;
    for (int w = 0; w < InputGroups / 64; ++w) {
        std::uint64_t nonZero = 0;
        for (int j = 0; j < VectorsPerMask; ++j)
            nonZero |= std::uint64_t(Simd::nonZeroGroups(Simd::load(input + (w * VectorsPerMask + j) * InputsPerVector)))
                       << (j * GroupsPerVector);
        for (; nonZero; nonZero &= nonZero - 1) {
            int g = w * 64 + __builtin_ctzll(nonZero);
            Vector x = Simd::broadcastGroup(Simd::groupWord(input + g * InputGroupSize));
            const InputLayerWeight* weights = &layers.weights1[g][0][0];
            for (int k = 0; k < OutputVectors; ++k)
                sums[k] = Simd::groupDotAdd(sums[k], x, Simd::load(weights + k * VectorBytes / sizeof(*weights)));
        }
    }
    for (int k = 0; k < OutputVectors; ++k)
        Simd::store(output + k * VectorBytes / 4, sums[k]);
}

void hiddenLayer(const LayerStack& layers, const std::uint8_t input[HiddenSize], std::int32_t output[HiddenSize]) {
    // Rows are summed in blocks that share one pass over the input, then reduced four at a time.
    constexpr int BlockRows = 8;
    for (int i = 0; i < HiddenSize; i += BlockRows) {
        LayerVector partial[BlockRows];
        partialDots<HiddenSize, BlockRows>(&layers.weights3[i][0], input, partial);
        for (int k = 0; k < BlockRows; k += 4) {
            Quad sums = Simd::rowSums(partial[k], partial[k + 1], partial[k + 2], partial[k + 3]);
            Simd::storeQuad(output + i + k, Simd::addQuads(sums, Simd::loadQuad(layers.biases3 + i + k)));
        }
    }
}

void clippedRelu(const std::int32_t input[HiddenSize], std::uint8_t output[HiddenSize]) {
    for (int i = 0; i < HiddenSize; i += LayerVectorBytes)
        Simd::storeLayer(output + i, Simd::clippedBytes<WeightScaleBits>(input + i));
}

std::int64_t outputSum(const LayerStack& layers, const std::uint8_t input[HiddenSize]) {
    LayerVector partial[1];
    partialDots<HiddenSize, 1>(layers.weights5, input, partial);
    // 32 products of at most 127 x 128 each never leave 32 bits; the bias, any 32-bit value,
    // is added in 64 so that a large one cannot wrap around to the other sign.
    return std::int64_t(Simd::rowSum(partial[0])) + layers.bias5;
}

Value evaluate(const Network& network, const Position& pos, AccumulatorStack& accumulators, RefreshCache& cache) {
    updateAccumulator(network, pos, accumulators, White, cache);
    updateAccumulator(network, pos, accumulators, Black, cache);

    const LayerStack& layers = *network.layerStack;
    alignas(CacheLineSize) TransformedValue transformed[TransformedSize];
    alignas(CacheLineSize) std::int32_t hidden1[HiddenSize];
    alignas(CacheLineSize) std::uint8_t clipped1[HiddenSize];
    alignas(CacheLineSize) std::int32_t hidden2[HiddenSize];
    alignas(CacheLineSize) std::uint8_t clipped2[HiddenSize];

    transformAccumulator(accumulators[accumulators.current(pos)].accumulator, pos.sideToMove(), transformed);
    inputLayer(layers, transformed, hidden1);
    clippedRelu(hidden1, clipped1);
    hiddenLayer(layers, clipped1, hidden2);
    clippedRelu(hidden2, clipped2);
    // Truncates toward zero. Any network, however extreme its biases, stays in the range the
    // evaluation's scaling and the search assume.
    return Value(std::clamp<std::int64_t>(outputSum(layers, clipped2) / OutputScale, -EvalLimit, EvalLimit));
}

}  // namespace Eval::NNUE
