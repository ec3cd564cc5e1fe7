#include "nnue/network_file.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/large_page_memory.h"

namespace Eval::NNUE {

Network network;

void LargePageFree::operator()(void* p) const { freeLargePages(p); }
void AlignedFree::operator()(void* p) const { freeAligned(p); }

namespace {

// Zero-filled parameter memory, or empty pointers when it cannot be had.
Network allocateNetwork() {
    Network net;
    net.featureTransformer.reset(static_cast<FeatureTransformer*>(allocateLargePages(sizeof(FeatureTransformer))));
    net.layerStack.reset(static_cast<LayerStack*>(allocateAligned(CacheLineSize, sizeof(LayerStack))));
    if (net.featureTransformer)
        std::memset(static_cast<void*>(net.featureTransformer.get()), 0, sizeof(FeatureTransformer));
    if (net.layerStack)
        std::memset(static_cast<void*>(net.layerStack.get()), 0, sizeof(LayerStack));
    return net;
}

// Whole arrays are read straight into memory, which holds the file's byte order only here.
static_assert(std::endian::native == std::endian::little, "network files are little-endian");

template <typename T>
bool readArray(std::istream& in, T* values, std::size_t count) {
    auto bytes = std::streamsize(count * sizeof(T));
    in.read(reinterpret_cast<char*>(values), bytes);
    return in && in.gcount() == bytes;
}

bool readWord(std::istream& in, std::uint32_t& word) {
    unsigned char b[4];
    if (!readArray(in, b, 4))
        return false;
    word = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    return true;
}

bool expectWord(std::istream& in, std::uint32_t expected) {
    std::uint32_t word;
    return readWord(in, word) && word == expected;
}

bool readHeader(std::istream& in) {
    std::uint32_t version, hash, descriptionLength;
    if (!readWord(in, version) || version != NetworkVersion || !readWord(in, hash) ||
        !readWord(in, descriptionLength))
        return false;
    // The description is not used: skip it without holding it, whatever length the file claims.
    in.ignore(std::streamsize(descriptionLength));
    return in.gcount() == std::streamsize(descriptionLength) && hash == NetworkHash;
}

bool readFeatureTransformer(std::istream& in, FeatureTransformer& ft) {
    return expectWord(in, FeatureTransformerHash) && readArray(in, ft.biases, HalfDimensions) &&
           readArray(in, ft.weights, std::size(ft.weights));
}

bool readLayerStack(std::istream& in, LayerStack& ls) {
    std::int8_t weights1[HiddenSize][TransformedSize];  // output-major in the file
    if (!expectWord(in, LayerStackHash) || !readArray(in, ls.biases1, HiddenSize) ||
        !readArray(in, &weights1[0][0], HiddenSize * TransformedSize))
        return false;
    for (int i = 0; i < HiddenSize; ++i)
        for (int j = 0; j < TransformedSize; ++j)
            ls.weights1[j / InputGroupSize][i][j % InputGroupSize] = weights1[i][j];
    return readArray(in, ls.biases3, HiddenSize) && readArray(in, &ls.weights3[0][0], HiddenSize * HiddenSize) &&
           readArray(in, &ls.bias5, 1) && readArray(in, ls.weights5, HiddenSize);
}

}  // namespace

bool loadNetwork(std::istream& stream, Network& into) {
    Network fresh = allocateNetwork();
    if (!fresh.featureTransformer || !fresh.layerStack)
        return false;
    if (!readHeader(stream) || !readFeatureTransformer(stream, *fresh.featureTransformer) ||
        !readLayerStack(stream, *fresh.layerStack))
        return false;
    if (stream.peek() != std::char_traits<char>::eof())
        return false;  // bytes after the last field
    into = std::move(fresh);
    return true;
}

}  // namespace Eval::NNUE
