// The network as the trainer holds it: floating-point parameters in the units of the engine's
// integer network, with the shared piece-square factor beside the HalfKP weights; conversion
// to and from the network file, and the engine's exact integer forward pass.
#pragma once

#include <cstdint>
#include <vector>

#include "network_image.h"
#include "training_position.h"

namespace Training {

constexpr int Half = Eval::NNUE::HalfDimensions;   // 256
constexpr int Hidden = Eval::NNUE::HiddenSize;     // 32
constexpr int Inputs = 2 * Half;                   // 512
constexpr int Features = Eval::NNUE::FeatureCount; // 41024
constexpr int FactorRows = 641;                    // piece-square slots, shared by all king squares

// Quantisation: an accumulator unit of 1.0 is 127 in the file; hidden weights carry 64 per
// unit (the activations' shift); the float output times OutputValues is the raw network value.
constexpr float FeatureQuant = 127.0f;
constexpr float HiddenWeightQuant = 64.0f;
constexpr float OutputValues = 600.0f;
constexpr float MaxHiddenWeight = 127.0f / HiddenWeightQuant;
constexpr float MaxOutputWeight = 127.0f * FeatureQuant / (16.0f * OutputValues);

struct FloatNetwork {
    std::vector<float> featureWeights = std::vector<float>(std::size_t(Features) * Half);
    std::vector<float> factorWeights = std::vector<float>(std::size_t(FactorRows) * Half);
    std::vector<float> featureBiases = std::vector<float>(Half);
    std::vector<float> weights1 = std::vector<float>(Hidden * Inputs);  // output-major
    std::vector<float> biases1 = std::vector<float>(Hidden);
    std::vector<float> weights2 = std::vector<float>(Hidden * Hidden);
    std::vector<float> biases2 = std::vector<float>(Hidden);
    std::vector<float> weights3 = std::vector<float>(Hidden);
    std::vector<float> bias3 = std::vector<float>(1);

    // Every parameter block, in a fixed order (checkpoints, the optimiser).
    std::vector<std::vector<float>*> blocks() {
        return {&featureWeights, &factorWeights, &featureBiases, &weights1, &biases1,
                &weights2,       &biases2,       &weights3,      &bias3};
    }
};

void initialiseNetwork(FloatNetwork& net, std::uint64_t seed);

// Frees the feature weights and the factor (their memory too) of a network of which only the
// small layers are used.
void releaseFeatureBlocks(FloatNetwork& net);

// Keeps the hidden and output weights within what the 8-bit file fields hold.
void clipToQuantisedRange(FloatNetwork& net);

NetworkFile::NetworkImage quantise(const FloatNetwork& net);
// The float network of a file, with the factor at zero; quantise(dequantise(x)) == x.
FloatNetwork dequantise(const NetworkFile::NetworkImage& image);

// The engine's raw network value for the position (integer arithmetic, bit-exact).
int quantisedEvaluate(const NetworkFile::NetworkImage& image, const FeatureLists& features);

// The float network as the exported file holds it, for training that sees the rounding: a
// feature row's or the feature biases' value, the biases and weights of the small layers (into
// `to`, whose feature blocks are left alone), and the integer layers' outputs: the clamped
// first-layer input from its accumulator, a hidden unit from its sum, the raw value from the
// output's sum. With these a float forward pass computes exactly the engine's value.
float roundedFeatureWeight(float v);
void roundSmallLayers(const FloatNetwork& from, FloatNetwork& to);
float roundedInput(float accumulator);
float roundedActivation(float sum);
float roundedOutput(float sum);

}  // namespace Training
