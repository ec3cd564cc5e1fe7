// Reading and checking a network file into fresh parameters.
#include "nnue/network_file.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/large_page_memory.h"

namespace Eval::NNUE {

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

// "0x7AF32F16"
std::string hexWord(std::uint32_t word) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(word));
    return text;
}

std::string offsetText(std::istream& in) { return std::to_string(std::streamoff(in.tellg())); }

// Why the word at the read position is not the one expected, or empty text when it is.
std::string wordRefusal(std::istream& in, const char* what, std::uint32_t expected) {
    const std::string offset = offsetText(in);
    std::uint32_t word;
    if (!readWord(in, word))
        return std::string("unreadable at offset ") + offset;
    if (word != expected)
        return std::string("wrong ") + what + " " + hexWord(word) + " at offset " + offset + ", expected " +
               hexWord(expected);
    return "";
}

// Bytes after the description: every hash word and parameter array as the file holds them.
constexpr std::streamoff FileBodySize =
    4 + sizeof(FeatureTransformer::biases) + sizeof(FeatureTransformer::weights) + 4 + sizeof(LayerStack::biases1) +
    HiddenSize * TransformedSize + sizeof(LayerStack::biases3) + sizeof(LayerStack::weights3) +
    sizeof(LayerStack::bias5) + sizeof(LayerStack::weights5);
constexpr std::streamoff HeaderSize = 12;

// Bytes from the read position to the end, or -1 when the stream cannot tell.
std::streamoff bytesLeft(std::istream& in) {
    const std::streampos here = in.tellg();
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    in.seekg(here);
    return here < 0 || end < 0 || !in ? -1 : std::streamoff(end - here);
}

std::string readHeader(std::istream& in) {
    const std::streamoff size = bytesLeft(in);
    if (size < 0)
        return "unreadable: its size cannot be told";
    if (size < HeaderSize)
        return "wrong size: " + std::to_string(size) + " bytes, less than the " + std::to_string(HeaderSize) +
               "-byte header";
    std::uint32_t descriptionLength;
    if (std::string why = wordRefusal(in, "version", NetworkVersion); !why.empty())
        return why;
    if (std::string why = wordRefusal(in, "network hash", NetworkHash); !why.empty())
        return why;
    if (!readWord(in, descriptionLength))
        return "unreadable at offset 8";
    // The file must be exactly as long as its header says before anything large is read; the
    // description is not used and is skipped without reading it, whatever its length.
    const std::streamoff expected = HeaderSize + std::streamoff(descriptionLength) + FileBodySize;
    if (size != expected)
        return "wrong size: " + std::to_string(size) + " bytes, where its description length of " +
               std::to_string(descriptionLength) + " bytes asks for " + std::to_string(expected);
    in.seekg(std::streamoff(descriptionLength), std::ios::cur);
    return in ? "" : "unreadable after the header";
}

std::string readFeatureTransformer(std::istream& in, FeatureTransformer& ft) {
    if (std::string why = wordRefusal(in, "feature transformer hash", FeatureTransformerHash); !why.empty())
        return why;
    const std::string offset = offsetText(in);
    if (!readArray(in, ft.biases, HalfDimensions) || !readArray(in, ft.weights, std::size(ft.weights)))
        return "unreadable in the feature transformer, which starts at offset " + offset;
    return "";
}

std::string readLayerStack(std::istream& in, LayerStack& ls) {
    if (std::string why = wordRefusal(in, "layer hash", LayerStackHash); !why.empty())
        return why;
    const std::string offset = offsetText(in);
    std::int8_t weights1[HiddenSize][TransformedSize];  // output-major in the file
    if (!readArray(in, ls.biases1, HiddenSize) || !readArray(in, &weights1[0][0], HiddenSize * TransformedSize))
        return "unreadable in the layers, which start at offset " + offset;
    for (int i = 0; i < HiddenSize; ++i)
        for (int j = 0; j < TransformedSize; ++j)
            ls.weights1[j / InputGroupSize][i][j % InputGroupSize] = weights1[i][j];
    if (!readArray(in, ls.biases3, HiddenSize) || !readArray(in, &ls.weights3[0][0], HiddenSize * HiddenSize) ||
        !readArray(in, &ls.bias5, 1) || !readArray(in, ls.weights5, HiddenSize))
        return "unreadable in the layers, which start at offset " + offset;
    return "";
}

}  // namespace

std::string loadNetwork(std::istream& stream, Network& into) {
    Network fresh = allocateNetwork();
    if (!fresh.featureTransformer || !fresh.layerStack)
        return "no memory for its parameters";
    if (std::string why = readHeader(stream); !why.empty())
        return why;
    if (std::string why = readFeatureTransformer(stream, *fresh.featureTransformer); !why.empty())
        return why;
    if (std::string why = readLayerStack(stream, *fresh.layerStack); !why.empty())
        return why;
    static std::atomic<std::uint64_t> loads{0};  // engines on several threads may load at once
    fresh.id = ++loads;
    into = std::move(fresh);
    return "";
}

}  // namespace Eval::NNUE
