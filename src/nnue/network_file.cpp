// Reading and checking a network file into the network in use.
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

// Bytes after the description: every hash word and parameter array as the file holds them.
constexpr std::streamoff FileBodySize =
    4 + sizeof(FeatureTransformer::biases) + sizeof(FeatureTransformer::weights) + 4 + sizeof(LayerStack::biases1) +
    HiddenSize * TransformedSize + sizeof(LayerStack::biases3) + sizeof(LayerStack::weights3) +
    sizeof(LayerStack::bias5) + sizeof(LayerStack::weights5);

// Bytes from the read position to the end, or -1 when the stream cannot tell.
std::streamoff bytesLeft(std::istream& in) {
    const std::streampos here = in.tellg();
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    in.seekg(here);
    return here < 0 || end < 0 || !in ? -1 : std::streamoff(end - here);
}

bool readHeader(std::istream& in) {
    std::uint32_t version, hash, descriptionLength;
    if (!readWord(in, version) || version != NetworkVersion || !readWord(in, hash) || hash != NetworkHash ||
        !readWord(in, descriptionLength))
        return false;
    // The file must be exactly as long as its header says before anything large is read; the
    // description is not used and is skipped without reading it, whatever its length.
    if (bytesLeft(in) != std::streamoff(descriptionLength) + FileBodySize)
        return false;
    in.seekg(std::streamoff(descriptionLength), std::ios::cur);
    return bool(in);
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
    static std::uint64_t loads = 0;
    fresh.id = ++loads;
    into = std::move(fresh);
    return true;
}

}  // namespace Eval::NNUE
