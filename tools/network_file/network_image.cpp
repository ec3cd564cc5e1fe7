// Writing and reading network files field by field, little-endian.
#include "network_image.h"

namespace NetworkFile {

namespace {

using namespace Eval::NNUE;

// Widening to 32 bits sign-extends negative values, and only the low sizeof(T) bytes go out: an
// int16_t of -2 becomes FE FF. T can be at most four bytes wide.
template <typename T>
void put(std::ostream& out, T v) {
    const auto bits = std::uint32_t(v);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.put(char((bits >> (8 * i)) & 0xFF));
}

template <typename T>
void putAll(std::ostream& out, const std::vector<T>& values) {
    for (T v : values)
        put(out, v);
}

// Leaves v untouched when the stream ends inside the value.
template <typename T>
bool get(std::istream& in, T& v) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof())
            return false;
        bits |= std::uint32_t(c) << (8 * i);
    }
    // Narrowing restores the sign: FE FF read as int16_t gives 0xFFFE, which is -2.
    v = T(bits);
    return true;
}

// The file stores no element counts, so the vector's size on entry decides how many values are
// consumed.
template <typename T>
bool getAll(std::istream& in, std::vector<T>& values) {
    for (T& v : values)
        if (!get(in, v))
            return false;
    return true;
}

bool expect(std::istream& in, std::uint32_t required) {
    std::uint32_t v = 0;
    return get(in, v) && v == required;
}

}  // namespace

bool writeNetwork(const NetworkImage& image, std::ostream& out) {
    const std::string description = Description;
    put(out, NetworkVersion);
    put(out, NetworkHash);
    put(out, std::uint32_t(description.size()));
    out.write(description.data(), std::streamsize(description.size()));
    put(out, FeatureTransformerHash);
    putAll(out, image.featureBiases);
    putAll(out, image.featureWeights);
    put(out, LayerStackHash);
    putAll(out, image.biases1);
    putAll(out, image.weights1);
    putAll(out, image.biases3);
    putAll(out, image.weights3);
    put(out, image.bias5);
    putAll(out, image.weights5);
    // Stream errors stick, so this one test covers every write above; buffered bytes can still
    // fail when the caller closes the file.
    return bool(out);
}

bool readNetwork(std::istream& in, NetworkImage& image) {
    std::uint32_t descriptionLength = 0;
    if (!expect(in, NetworkVersion) || !expect(in, NetworkHash) || !get(in, descriptionLength))
        return false;
    // Reaching the end early sets only eofbit, which leaves the stream true, so gcount is what
    // catches a truncated description. Its text is not compared.
    if (!in.ignore(std::streamsize(descriptionLength)) || in.gcount() != std::streamsize(descriptionLength))
        return false;
    // The && chain runs left to right, so its order must match the writes in writeNetwork.
    return expect(in, FeatureTransformerHash) && getAll(in, image.featureBiases) &&
           getAll(in, image.featureWeights) && expect(in, LayerStackHash) && getAll(in, image.biases1) &&
           getAll(in, image.weights1) && getAll(in, image.biases3) && getAll(in, image.weights3) &&
           get(in, image.bias5) && getAll(in, image.weights5) && in.peek() == std::char_traits<char>::eof();
}

}  // namespace NetworkFile
