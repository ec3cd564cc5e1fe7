// Initialisation, clipping, quantisation and the integer reference forward pass.
#include "float_network.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace Training {

namespace {

// Floor shifts in the integer layers lose half a step on average; half a step in the bias
// makes them round instead.
constexpr std::int32_t ShiftRounding = 32;
// A bias is added to products of a weight in 64ths and an input in 127ths, so it carries both
// scales: 1.0 becomes 8128, and 8128 >> 6 is 127, a full activation.
constexpr float HiddenBiasQuant = HiddenWeightQuant * FeatureQuant;  // 8128
// 16 * 600 = 9600, so a float output of 1.0 is 9600 in the file and 600 after the final division
// by 16.
constexpr float OutputQuant = 16.0f * OutputValues;                 // file units per float output

// Clamping happens in double, which holds the 32-bit limits exactly, and before the cast, because
// converting an out-of-range value is undefined.
template <typename T>
T quantiseTo(float v, float scale) {
    const double q = std::round(double(v) * scale);
    return T(std::clamp<double>(q, double(std::numeric_limits<T>::min()), double(std::numeric_limits<T>::max())));
}

// The range is symmetric and leaves -128 unused: 2.0 at scale 64 would be 128 and is stored as
// 127.
std::int8_t quantiseWeight8(float v, float scale) { return std::int8_t(std::clamp(std::lround(v * scale), -127L, 127L)); }

void fillUniform(std::vector<float>& v, float limit, std::mt19937_64& rng) {
    std::uniform_real_distribution<float> d(-limit, limit);
    for (float& x : v)
        x = d(rng);
}

}  // namespace

void initialiseNetwork(FloatNetwork& net, std::uint64_t seed) {
    // One generator feeds all the fills in turn, so reordering them or changing a block's size
    // gives a different network for the same seed.
    std::mt19937_64 rng(seed);
    // About thirty active rows per accumulator: their sum starts with a spread near 0.3.
    fillUniform(net.featureWeights, 0.05f, rng);
    // Forward passes use feature row plus factor row, so a zero factor lets the random rows stand
    // alone at first.
    std::fill(net.factorWeights.begin(), net.factorWeights.end(), 0.0f);
    // A bias of 0.25 moves the sums off zero into the 0..1 range, where the clamp lets gradients
    // through.
    std::fill(net.featureBiases.begin(), net.featureBiases.end(), 0.25f);
    fillUniform(net.weights1, 1.0f / std::sqrt(float(Inputs)), rng);
    std::fill(net.biases1.begin(), net.biases1.end(), 0.25f);
    fillUniform(net.weights2, 1.0f / std::sqrt(float(Hidden)), rng);
    std::fill(net.biases2.begin(), net.biases2.end(), 0.25f);
    fillUniform(net.weights3, 1.0f / std::sqrt(float(Hidden)), rng);
    net.bias3[0] = 0.0f;
}

// The feature biases stay, as roundSmallLayers writes them. A network released this way cannot be
// given to quantise, which indexes both freed blocks.
void releaseFeatureBlocks(FloatNetwork& net) {
    // Moving an empty vector in frees the storage, which clear() would keep.
    net.featureWeights = std::vector<float>();
    net.factorWeights = std::vector<float>();
}

// At these limits quantiseWeight8 gives exactly 127, for instance 1.984375 * 64, so clipped
// weights are rounded but not cut off on export. Feature weights and biases are left to
// quantiseTo's own clamp.
void clipToQuantisedRange(FloatNetwork& net) {
    for (float& w : net.weights1)
        w = std::clamp(w, -MaxHiddenWeight, MaxHiddenWeight);
    for (float& w : net.weights2)
        w = std::clamp(w, -MaxHiddenWeight, MaxHiddenWeight);
    for (float& w : net.weights3)
        w = std::clamp(w, -MaxOutputWeight, MaxOutputWeight);
}

NetworkFile::NetworkImage quantise(const FloatNetwork& net) {
    NetworkFile::NetworkImage image;
    for (int j = 0; j < Half; ++j)
        image.featureBiases[j] = quantiseTo<std::int16_t>(net.featureBiases[j], FeatureQuant);
    for (std::size_t f = 0; f < std::size_t(Features); ++f) {
        const float* w = &net.featureWeights[f * Half];
        // The file has no factor, so each row absorbs its own: row 1000 takes factor row 1000 -
        // 641 = 359. The sum is rounded once, not each part.
        const float* factor = &net.factorWeights[(f % FactorRows) * Half];
        for (int j = 0; j < Half; ++j)
            image.featureWeights[f * Half + j] = quantiseTo<std::int16_t>(w[j] + factor[j], FeatureQuant);
    }
    for (int i = 0; i < Hidden; ++i) {
        // The image numbers its layers differently: biases2 and weights2 here are biases3 and
        // weights3 there, and the output layer is 5.
        image.biases1[i] = quantiseTo<std::int32_t>(net.biases1[i], HiddenBiasQuant) + ShiftRounding;
        image.biases3[i] = quantiseTo<std::int32_t>(net.biases2[i], HiddenBiasQuant) + ShiftRounding;
        // The activation it multiplies already carries 127, so the weight takes only the remaining
        // 9600 / 127, about 75.6.
        image.weights5[i] = quantiseWeight8(net.weights3[i], OutputQuant / FeatureQuant);
    }
    for (int k = 0; k < Hidden * Inputs; ++k)
        image.weights1[k] = quantiseWeight8(net.weights1[k], HiddenWeightQuant);
    for (int k = 0; k < Hidden * Hidden; ++k)
        image.weights3[k] = quantiseWeight8(net.weights2[k], HiddenWeightQuant);
    image.bias5 = quantiseTo<std::int32_t>(net.bias3[0], OutputQuant);
    return image;
}

FloatNetwork dequantise(const NetworkFile::NetworkImage& image) {
    FloatNetwork net;
    for (int j = 0; j < Half; ++j)
        net.featureBiases[j] = float(image.featureBiases[j]) / FeatureQuant;
    // These rows already contain the factor, which stays at its initial zero so that it is not
    // counted twice.
    for (std::size_t k = 0; k < image.featureWeights.size(); ++k)
        net.featureWeights[k] = float(image.featureWeights[k]) / FeatureQuant;
    for (int i = 0; i < Hidden; ++i) {
        // Taking the shift rounding off again keeps repeated conversions from drifting: 0.25 is
        // stored as 2032 + 32 = 2064 and comes back as 2032 / 8128.
        net.biases1[i] = float(image.biases1[i] - ShiftRounding) / HiddenBiasQuant;
        net.biases2[i] = float(image.biases3[i] - ShiftRounding) / HiddenBiasQuant;
        net.weights3[i] = float(image.weights5[i]) * FeatureQuant / OutputQuant;
    }
    for (int k = 0; k < Hidden * Inputs; ++k)
        net.weights1[k] = float(image.weights1[k]) / HiddenWeightQuant;
    for (int k = 0; k < Hidden * Hidden; ++k)
        net.weights2[k] = float(image.weights3[k]) / HiddenWeightQuant;
    net.bias3[0] = float(image.bias5) / OutputQuant;
    return net;
}

int quantisedEvaluate(const NetworkFile::NetworkImage& image, const FeatureLists& features) {
    std::uint8_t input[Inputs];
    for (int side = 0; side < 2; ++side)
        for (int j = 0; j < Half; ++j) {
            std::int32_t sum = image.featureBiases[j];
            for (int k = 0; k < features.count[side]; ++k)
                sum += image.featureWeights[std::size_t(features.index[side][k]) * Half + j];
            // The wrap comes before the clamp, so a sum of 32768 turns into -32768 and ends as 0,
            // not 127.
            input[side * Half + j] = std::uint8_t(std::clamp<int>(std::int16_t(sum), 0, 127));  // 16-bit wrap
        }
    std::uint8_t hidden1[Hidden], hidden2[Hidden];
    for (int i = 0; i < Hidden; ++i) {
        // At most 512 products of up to 128 * 127 add about 8.3 million, well within 32 bits.
        std::int32_t sum = image.biases1[i];
        for (int j = 0; j < Inputs; ++j)
            sum += image.weights1[i * Inputs + j] * input[j];
        // The shift floors, and the 32 inside the bias makes it round: 100 alone gives 1, while
        // 132 >> 6 gives 2.
        hidden1[i] = std::uint8_t(std::clamp(sum >> 6, 0, 127));
    }
    for (int i = 0; i < Hidden; ++i) {
        std::int32_t sum = image.biases3[i];
        for (int j = 0; j < Hidden; ++j)
            sum += image.weights3[i * Hidden + j] * hidden1[j];
        hidden2[i] = std::uint8_t(std::clamp(sum >> 6, 0, 127));
    }
    std::int32_t out = image.bias5;
    for (int j = 0; j < Hidden; ++j)
        out += image.weights5[j] * hidden2[j];
    // Division truncates towards zero where a shift would floor: -17 / 16 is -1, but -17 >> 4 is
    // -2. roundedOutput has to divide the same way.
    return out / 16;
}

// Meant for the sum of a row and its factor, which quantise also rounds as one value.
float roundedFeatureWeight(float v) { return float(quantiseTo<std::int16_t>(v, FeatureQuant)) / FeatureQuant; }

void roundSmallLayers(const FloatNetwork& from, FloatNetwork& to) {
    for (int j = 0; j < Half; ++j)
        to.featureBiases[j] = roundedFeatureWeight(from.featureBiases[j]);
    for (int i = 0; i < Hidden; ++i) {
        // The shift rounding is left out here because roundedActivation adds it; including it in
        // both would count it twice.
        to.biases1[i] = float(quantiseTo<std::int32_t>(from.biases1[i], HiddenBiasQuant)) / HiddenBiasQuant;
        to.biases2[i] = float(quantiseTo<std::int32_t>(from.biases2[i], HiddenBiasQuant)) / HiddenBiasQuant;
        to.weights3[i] = float(quantiseWeight8(from.weights3[i], OutputQuant / FeatureQuant)) * FeatureQuant / OutputQuant;
    }
    for (int k = 0; k < Hidden * Inputs; ++k)
        to.weights1[k] = float(quantiseWeight8(from.weights1[k], HiddenWeightQuant)) / HiddenWeightQuant;
    for (int k = 0; k < Hidden * Hidden; ++k)
        to.weights2[k] = float(quantiseWeight8(from.weights2[k], HiddenWeightQuant)) / HiddenWeightQuant;
    to.bias3[0] = float(quantiseTo<std::int32_t>(from.bias3[0], OutputQuant)) / OutputQuant;
}

// The sums of rounded parameters and activations are whole numbers of file units up to the
// float error, so rounding them to those units first makes the integer steps below exact.
float roundedInput(float accumulator) {
    return float(std::clamp(std::lround(accumulator * FeatureQuant), 0L, 127L)) / FeatureQuant;
}

float roundedActivation(float sum) {
    // A sum of 0.5 is 4064 units, 4096 with the rounding term, and 4096 >> 6 = 64, so the result
    // is 64 / 127.
    const long units = std::lround(double(sum) * HiddenBiasQuant) + ShiftRounding;
    return float(std::clamp(units >> 6, 0L, 127L)) / FeatureQuant;
}

// The quotient is taken in whole numbers before the conversion to float: a sum of -0.001 rounds to
// -10 units, and -10 / 16 is 0.
float roundedOutput(float sum) { return float(std::lround(double(sum) * OutputQuant) / 16); }

}  // namespace Training
