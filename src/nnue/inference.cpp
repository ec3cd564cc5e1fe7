#include "nnue/inference.h"

#include <cstring>

#include "nnue/accumulator.h"
#include "nnue/nnue.h"
#include "nnue/simd_vector.h"

namespace Eval::NNUE {

namespace {

#if defined(__AVX2__)

// Eight lanes of partial sums for each of `Rows` consecutive weight rows, sharing the input
// loads. Inputs of at most 127 keep the pairwise 16-bit products of maddubs below saturation,
// so the sums are exact.
template <int InputSize, int Rows>
inline void partialDots(const std::int8_t* weights, const std::uint8_t* input, Vector sums[Rows]) {
    const Vector ones = _mm256_set1_epi16(1);
    for (int r = 0; r < Rows; ++r)
        sums[r] = _mm256_setzero_si256();
    for (int j = 0; j < InputSize; j += VectorBytes) {
        Vector x = _mm256_load_si256(reinterpret_cast<const Vector*>(input + j));
        for (int r = 0; r < Rows; ++r) {
            Vector w = _mm256_load_si256(reinterpret_cast<const Vector*>(weights + r * InputSize + j));
            sums[r] = _mm256_add_epi32(sums[r], _mm256_madd_epi16(_mm256_maddubs_epi16(x, w), ones));
        }
    }
}

inline __m128i reduce4(Vector s0, Vector s1, Vector s2, Vector s3) {
    Vector s = _mm256_hadd_epi32(_mm256_hadd_epi32(s0, s1), _mm256_hadd_epi32(s2, s3));
    return _mm_add_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
}

inline std::int32_t reduce1(Vector s) {
    __m128i x = _mm_add_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0x4E));
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0xB1));
    return _mm_cvtsi128_si32(x);
}

#else

// Four lanes of partial sums for each of `Rows` consecutive weight rows, on 16-bit widened
// values; the widened inputs are shared by the rows.
template <int InputSize, int Rows>
inline void partialDots(const std::int8_t* weights, const std::uint8_t* input, Vector sums[Rows]) {
    const Vector zero = _mm_setzero_si128();
    for (int r = 0; r < Rows; ++r)
        sums[r] = zero;
    for (int j = 0; j < InputSize; j += VectorBytes) {
        Vector x = _mm_load_si128(reinterpret_cast<const Vector*>(input + j));
        Vector xLow = _mm_unpacklo_epi8(x, zero), xHigh = _mm_unpackhi_epi8(x, zero);
        for (int r = 0; r < Rows; ++r) {
            Vector w = _mm_load_si128(reinterpret_cast<const Vector*>(weights + r * InputSize + j));
            Vector sign = _mm_cmpgt_epi8(zero, w);  // sign extension to 16 bits
            sums[r] = _mm_add_epi32(sums[r], _mm_madd_epi16(xLow, _mm_unpacklo_epi8(w, sign)));
            sums[r] = _mm_add_epi32(sums[r], _mm_madd_epi16(xHigh, _mm_unpackhi_epi8(w, sign)));
        }
    }
}

inline __m128i reduce4(Vector s0, Vector s1, Vector s2, Vector s3) {
    Vector s01 = _mm_add_epi32(_mm_unpacklo_epi32(s0, s1), _mm_unpackhi_epi32(s0, s1));
    Vector s23 = _mm_add_epi32(_mm_unpacklo_epi32(s2, s3), _mm_unpackhi_epi32(s2, s3));
    return _mm_add_epi32(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23));
}

inline std::int32_t reduce1(Vector x) {
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0x4E));
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0xB1));
    return _mm_cvtsi128_si32(x);
}

#endif

}  // namespace

void transformAccumulator(const Accumulator& accumulator, Color us, TransformedValue output[TransformedSize]) {
    const Color perspectives[2] = {us, ~us};
    for (int half = 0; half < 2; ++half) {
        auto in = reinterpret_cast<const Vector*>(accumulator.values[perspectives[half]]);
        auto out = reinterpret_cast<Vector*>(output + half * HalfDimensions);
#if defined(__AVX2__)
        // Negatives go to zero first; the signed pack then saturates at 127.
        for (int i = 0; i < HalfDimensions / VectorBytes; ++i) {
            Vector a = _mm256_max_epi16(in[2 * i], _mm256_setzero_si256());
            Vector b = _mm256_max_epi16(in[2 * i + 1], _mm256_setzero_si256());
            out[i] = _mm256_permute4x64_epi64(_mm256_packs_epi16(a, b), 0xD8);  // undo the per-lane pack
        }
#else
        for (int i = 0; i < HalfDimensions * 2 / VectorBytes; ++i)
            out[i] = _mm_min_epi16(_mm_max_epi16(in[i], _mm_setzero_si128()), _mm_set1_epi16(127));
#endif
    }
}

void inputLayer(const LayerStack& layers, const TransformedValue input[TransformedSize],
                std::int32_t output[HiddenSize]) {
    // The sums start from the biases; each group of inputs that is not all zero adds its
    // weights for every output, one vector of outputs at a time.
    constexpr int OutputVectors = HiddenSize * 4 / VectorBytes;
    constexpr int GroupsPerVector = VectorBytes / 4;
    constexpr int InputVectors = TransformedSize * int(sizeof(TransformedValue)) / VectorBytes;
    Vector sums[OutputVectors];
    for (int k = 0; k < OutputVectors; ++k)
        sums[k] = reinterpret_cast<const Vector*>(layers.biases1)[k];
    auto in = reinterpret_cast<const Vector*>(input);
#if defined(__AVX2__)
    const Vector ones = _mm256_set1_epi16(1);
#endif
    for (int v = 0; v < InputVectors; ++v) {
#if defined(__AVX2__)
        Vector zeroGroups = _mm256_cmpeq_epi32(in[v], _mm256_setzero_si256());
        unsigned nonZero = ~unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(zeroGroups)));
#else
        Vector zeroGroups = _mm_cmpeq_epi32(in[v], _mm_setzero_si128());
        unsigned nonZero = ~unsigned(_mm_movemask_ps(_mm_castsi128_ps(zeroGroups)));
#endif
        for (nonZero &= (1u << GroupsPerVector) - 1; nonZero; nonZero &= nonZero - 1) {
            int g = v * GroupsPerVector + __builtin_ctz(nonZero);
            std::int32_t group;
            std::memcpy(&group, input + g * InputGroupSize, sizeof(group));
            auto weights = reinterpret_cast<const Vector*>(layers.weights1[g]);
#if defined(__AVX2__)
            // Inputs of at most 127 keep maddubs' pairwise 16-bit sums below saturation.
            Vector x = _mm256_set1_epi32(group);
            for (int k = 0; k < OutputVectors; ++k)
                sums[k] = _mm256_add_epi32(sums[k], _mm256_madd_epi16(_mm256_maddubs_epi16(x, weights[k]), ones));
#else
            Vector x = _mm_set1_epi32(group);
            for (int k = 0; k < OutputVectors; ++k)
                sums[k] = _mm_add_epi32(sums[k], _mm_madd_epi16(x, weights[k]));
#endif
        }
    }
    for (int k = 0; k < OutputVectors; ++k)
        reinterpret_cast<Vector*>(output)[k] = sums[k];
}

void hiddenLayer(const LayerStack& layers, const std::uint8_t input[HiddenSize], std::int32_t output[HiddenSize]) {
    // Rows are summed in blocks that share one pass over the input, then reduced four at a time.
    constexpr int BlockRows = 8;
    for (int i = 0; i < HiddenSize; i += BlockRows) {
        Vector partial[BlockRows];
        partialDots<HiddenSize, BlockRows>(&layers.weights3[i][0], input, partial);
        for (int k = 0; k < BlockRows; k += 4) {
            __m128i sums = reduce4(partial[k], partial[k + 1], partial[k + 2], partial[k + 3]);
            sums = _mm_add_epi32(sums, _mm_load_si128(reinterpret_cast<const __m128i*>(layers.biases3 + i + k)));
            _mm_store_si128(reinterpret_cast<__m128i*>(output + i + k), sums);
        }
    }
}

void clippedRelu(const std::int32_t input[HiddenSize], std::uint8_t output[HiddenSize]) {
    // Saturating the sums to 16 bits before the shift changes nothing after the clamp.
#if defined(__AVX2__)
    auto in = reinterpret_cast<const Vector*>(input);
    Vector a = _mm256_srai_epi16(_mm256_packs_epi32(in[0], in[1]), WeightScaleBits);
    Vector b = _mm256_srai_epi16(_mm256_packs_epi32(in[2], in[3]), WeightScaleBits);
    Vector packed = _mm256_packs_epi16(_mm256_max_epi16(a, _mm256_setzero_si256()),
                                       _mm256_max_epi16(b, _mm256_setzero_si256()));
    // The per-lane packs leave groups of four values interleaved.
    *reinterpret_cast<Vector*>(output) =
        _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
#else
    auto in = reinterpret_cast<const Vector*>(input);
    auto out = reinterpret_cast<Vector*>(output);
    for (int i = 0; i < HiddenSize / 16; ++i) {
        Vector a = _mm_srai_epi16(_mm_packs_epi32(in[4 * i], in[4 * i + 1]), WeightScaleBits);
        Vector b = _mm_srai_epi16(_mm_packs_epi32(in[4 * i + 2], in[4 * i + 3]), WeightScaleBits);
        out[i] = _mm_packs_epi16(_mm_max_epi16(a, _mm_setzero_si128()), _mm_max_epi16(b, _mm_setzero_si128()));
    }
#endif
}

std::int32_t outputSum(const LayerStack& layers, const std::uint8_t input[HiddenSize]) {
    Vector partial[1];
    partialDots<HiddenSize, 1>(layers.weights5, input, partial);
    std::uint32_t sum = std::uint32_t(reduce1(partial[0]));
    return std::int32_t(sum + std::uint32_t(layers.bias5));  // wrap-around, like the vector sums
}

Value evaluate(const Position& pos) {
    updateAccumulator(pos, White);
    updateAccumulator(pos, Black);

    const LayerStack& layers = *network.layerStack;
    alignas(CacheLineSize) TransformedValue transformed[TransformedSize];
    alignas(CacheLineSize) std::int32_t hidden1[HiddenSize];
    alignas(CacheLineSize) std::uint8_t clipped1[HiddenSize];
    alignas(CacheLineSize) std::int32_t hidden2[HiddenSize];
    alignas(CacheLineSize) std::uint8_t clipped2[HiddenSize];

    transformAccumulator(accumulatorOf(*pos.currentState()), pos.sideToMove(), transformed);
    inputLayer(layers, transformed, hidden1);
    clippedRelu(hidden1, clipped1);
    hiddenLayer(layers, clipped1, hidden2);
    clippedRelu(hidden2, clipped2);
    return Value(outputSum(layers, clipped2) / OutputScale);  // truncates toward zero
}

}  // namespace Eval::NNUE
