// A network file's parameters in the order and layout of the file itself, with the writer and
// a reader; shared by the tools that make networks (the trainer, the placeholder generator).
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "nnue/network_parameters.h"

namespace NetworkFile {

constexpr const char* Description =
    "Features=HalfKP(Friend)[41024->256x2],Network=AffineTransform[1<-32](ClippedReLU[32](AffineTransform"
    "[32<-32](ClippedReLU[32](AffineTransform[32<-512](InputSlice[512(0:512)])))))";

using Eval::NNUE::FeatureCount;
using Eval::NNUE::HalfDimensions;
using Eval::NNUE::HiddenSize;
using Eval::NNUE::TransformedSize;

struct NetworkImage {
    std::vector<std::int16_t> featureBiases = std::vector<std::int16_t>(HalfDimensions);
    std::vector<std::int16_t> featureWeights = std::vector<std::int16_t>(std::size_t(FeatureCount) * HalfDimensions);
    std::vector<std::int32_t> biases1 = std::vector<std::int32_t>(HiddenSize);
    std::vector<std::int8_t> weights1 = std::vector<std::int8_t>(HiddenSize * TransformedSize);  // output-major
    std::vector<std::int32_t> biases3 = std::vector<std::int32_t>(HiddenSize);
    std::vector<std::int8_t> weights3 = std::vector<std::int8_t>(HiddenSize * HiddenSize);
    std::int32_t bias5 = 0;
    std::vector<std::int8_t> weights5 = std::vector<std::int8_t>(HiddenSize);
};

// The complete file, with the version, the hashes and the description above.
bool writeNetwork(const NetworkImage& image, std::ostream& out);

// Reads a complete file; false (image unspecified) when a field is wrong or missing, or bytes
// follow the last layer.
bool readNetwork(std::istream& in, NetworkImage& image);

}  // namespace NetworkFile
