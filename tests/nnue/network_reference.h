// Plain scalar forms of every network step, written from the network's definition without the
// engine's feature tables or vector code, and the random networks the comparisons run on.
#pragma once

#include <cstdint>
#include <string>

#include "board/bitboard.h"
#include "board/position.h"
#include "nnue/accumulator.h"
#include "nnue/network_parameters.h"
#include "nnue/refresh_cache.h"

namespace NetworkReference {

using namespace Eval::NNUE;

int featureIndex(Color perspective, Square s, Piece pc, Square ownKing);

// Biases plus the rows of every non-king piece, in 16-bit wrap-around arithmetic.
void accumulator(const Position& pos, Color perspective, std::int16_t out[HalfDimensions]);

void transform(const std::int16_t us[HalfDimensions], const std::int16_t them[HalfDimensions],
               std::uint8_t out[TransformedSize]);
template <typename Weight, typename Input>
void affine(const std::int32_t* biases, const Weight* weights, const Input* input, int inputSize, int outputSize,
            std::int32_t* out) {
    for (int i = 0; i < outputSize; ++i) {
        std::uint32_t sum = std::uint32_t(biases[i]);
        for (int j = 0; j < inputSize; ++j)
            sum += std::uint32_t(int(weights[i * inputSize + j]) * int(input[j]));
        out[i] = std::int32_t(sum);
    }
}
// Layer 1, reading its weights through the grouped layout.
template <typename Input>
void inputLayer(const LayerStack& layers, const Input* input, std::int32_t out[HiddenSize]) {
    static std::int32_t weights[HiddenSize][TransformedSize];
    for (int i = 0; i < HiddenSize; ++i)
        for (int j = 0; j < TransformedSize; ++j)
            weights[i][j] = layers.weights1[j / InputGroupSize][i][j % InputGroupSize];
    affine(layers.biases1, &weights[0][0], input, TransformedSize, HiddenSize, out);
}
void clippedRelu(const std::int32_t* input, int size, std::uint8_t* out);
std::int64_t outputSum(const LayerStack& layers, const std::uint8_t input[HiddenSize]);

// The whole network on the position, from scratch.
Value evaluate(const Position& pos);

// Fills every parameter with random values; input-layer weights stay small so that the sums
// cross the clipping bounds both ways instead of always saturating.
void randomize(Network& net, RandomGenerator& rng);

// The network the tests evaluate with: the embedded one (network_environment.cpp loads it),
// or a random one within the scope of a ScopedRandomNetwork.
Network& testNetwork();

// Replaces the test network by a random one for the scope's lifetime.
class ScopedRandomNetwork {
public:
    explicit ScopedRandomNetwork(std::uint64_t seed);
    ~ScopedRandomNetwork();
    ScopedRandomNetwork(const ScopedRandomNetwork&) = delete;
    ScopedRandomNetwork& operator=(const ScopedRandomNetwork&) = delete;

private:
    Network saved;
};

// The records behind the tests' network evaluations, all made on the main thread: the refresh
// cache and the accumulators of the line being evaluated.
struct TestRecords {
    RefreshCache cache;
    AccumulatorStack accumulators;
};
TestRecords& testRecords();

// The engine's network value of a position on its own: the test records' line starts at it.
Value engineValue(const Position& pos);

// The embedded network's bytes as a string, for loader tests that alter them.
std::string embeddedBytes();

// The same position turned by 180 degrees with the colours swapped (castling rights dropped).
std::string rotatedFen(const std::string& fen);

}  // namespace NetworkReference
