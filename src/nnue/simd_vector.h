// The vector registers the network code works in and the few integer operations it needs, for
// each instruction set a build can target: AVX-512BW (with VNNI where built in), AVX2, SSSE3,
// the portable SSE2, and NEON (with the dot-product instructions where built in). The layers
// are written once over these operations; every set gives the same bits.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#else
#error "the network code needs SSE2 or NEON"
#endif

namespace Eval::NNUE {

// The input layer works on groups of inputs that fill one 32-bit word: quads of 8-bit values
// where the processor multiplies unsigned by signed bytes (SSSE3 and later, NEON, which sees
// the inputs of at most 127 as signed), pairs of 16-bit values with SSE2 alone (widening the
// weights once at load spares a sign extension per weight and evaluation).
#if defined(__SSSE3__) || defined(__ARM_NEON)
using InputLayerWeight = std::int8_t;
using TransformedValue = std::uint8_t;
#else
using InputLayerWeight = std::int16_t;
using TransformedValue = std::int16_t;
#endif

// `Vector` is the widest register: accumulator rows, the transform and the input layer.
// `LayerVector` holds one 32-value row of the small layers (32 bytes in, 8-bit weights).
// `Quad` holds four 32-bit sums.
#if defined(__AVX512BW__)
using Vector = __m512i;
using LayerVector = __m256i;
using Quad = __m128i;
#elif defined(__AVX2__)
using Vector = __m256i;
using LayerVector = __m256i;
using Quad = __m128i;
#elif defined(__SSE2__)
using Vector = __m128i;
using LayerVector = __m128i;
using Quad = __m128i;
#else
using Vector = int32x4_t;
using LayerVector = int32x4_t;
using Quad = int32x4_t;
#endif
constexpr int VectorBytes = int(sizeof(Vector));
constexpr int LayerVectorBytes = int(sizeof(LayerVector));

namespace Simd {

// --- Loads and stores, all from 64-byte aligned memory ------------------------------------

#if defined(__AVX512BW__)
inline Vector load(const void* p) { return _mm512_load_si512(p); }
inline void store(void* p, Vector v) { _mm512_store_si512(p, v); }
#endif
#if defined(__AVX2__)
inline __m256i load256(const void* p) { return _mm256_load_si256(static_cast<const __m256i*>(p)); }
inline void store256(void* p, __m256i v) { _mm256_store_si256(static_cast<__m256i*>(p), v); }
#endif
#if defined(__AVX2__) && !defined(__AVX512BW__)
inline Vector load(const void* p) { return load256(p); }
inline void store(void* p, Vector v) { store256(p, v); }
#endif
#if defined(__SSE2__)
inline Quad loadQuad(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }
inline void storeQuad(void* p, Quad v) { _mm_store_si128(static_cast<__m128i*>(p), v); }
#else
inline Quad loadQuad(const void* p) { return vld1q_s32(static_cast<const std::int32_t*>(p)); }
inline void storeQuad(void* p, Quad v) { vst1q_s32(static_cast<std::int32_t*>(p), v); }
#endif
#if !defined(__AVX2__)
inline Vector load(const void* p) { return loadQuad(p); }
inline void store(void* p, Vector v) { storeQuad(p, v); }
#endif

#if defined(__AVX2__)
inline LayerVector loadLayer(const void* p) { return load256(p); }
#else
inline LayerVector loadLayer(const void* p) { return load(p); }
#endif

// --- Accumulator rows: 16-bit lanes, wrapping --------------------------------------------

#if defined(__AVX512BW__)
inline Vector addInt16(Vector a, Vector b) { return _mm512_add_epi16(a, b); }
inline Vector subInt16(Vector a, Vector b) { return _mm512_sub_epi16(a, b); }
#elif defined(__AVX2__)
inline Vector addInt16(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
inline Vector subInt16(Vector a, Vector b) { return _mm256_sub_epi16(a, b); }
#elif defined(__SSE2__)
inline Vector addInt16(Vector a, Vector b) { return _mm_add_epi16(a, b); }
inline Vector subInt16(Vector a, Vector b) { return _mm_sub_epi16(a, b); }
#else
inline Vector addInt16(Vector a, Vector b) {
    return vreinterpretq_s32_s16(vaddq_s16(vreinterpretq_s16_s32(a), vreinterpretq_s16_s32(b)));
}
inline Vector subInt16(Vector a, Vector b) {
    return vreinterpretq_s32_s16(vsubq_s16(vreinterpretq_s16_s32(a), vreinterpretq_s16_s32(b)));
}
#endif

// --- Transform: accumulator sums clamped to 0..127 ----------------------------------------

// One vector of inputs from the 16-bit sums that fill SumsPerInputVector vectors, in order.
constexpr int SumsPerInputVector = int(sizeof(std::int16_t) / sizeof(TransformedValue));
constexpr int SumsPerVector = VectorBytes / int(sizeof(std::int16_t));

#if defined(__AVX512BW__)
// Negatives go to zero first; the signed pack then saturates at 127. The pack works per
// 128-bit lane, so the 64-bit blocks are put back in order afterwards (the masked form of the
// permute: g++ 12 warns about the undefined register the plain one starts from).
inline Vector clampedInputs(const std::int16_t* sums) {
    Vector packed = _mm512_packs_epi16(_mm512_max_epi16(load(sums), _mm512_setzero_si512()),
                                       _mm512_max_epi16(load(sums + SumsPerVector), _mm512_setzero_si512()));
    return _mm512_maskz_permutexvar_epi64(0xFF, _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), packed);
}
#elif defined(__AVX2__)
inline Vector clampedInputs(const std::int16_t* sums) {
    Vector packed = _mm256_packs_epi16(_mm256_max_epi16(load(sums), _mm256_setzero_si256()),
                                       _mm256_max_epi16(load(sums + SumsPerVector), _mm256_setzero_si256()));
    return _mm256_permute4x64_epi64(packed, 0xD8);
}
#elif defined(__SSSE3__)
inline Vector clampedInputs(const std::int16_t* sums) {
    return _mm_packs_epi16(_mm_max_epi16(load(sums), _mm_setzero_si128()),
                           _mm_max_epi16(load(sums + SumsPerVector), _mm_setzero_si128()));
}
#elif defined(__SSE2__)
inline Vector clampedInputs(const std::int16_t* sums) {
    return _mm_min_epi16(_mm_max_epi16(load(sums), _mm_setzero_si128()), _mm_set1_epi16(127));
}
#else
inline Vector clampedInputs(const std::int16_t* sums) {
    int16x8_t low = vmaxq_s16(vld1q_s16(sums), vdupq_n_s16(0));
    int16x8_t high = vmaxq_s16(vld1q_s16(sums + SumsPerVector), vdupq_n_s16(0));
    return vreinterpretq_s32_s8(vcombine_s8(vqmovn_s16(low), vqmovn_s16(high)));
}
#endif

// --- Input layer: one group of inputs broadcast against every output ----------------------

inline std::int32_t groupWord(const TransformedValue* group) {
    std::int32_t word;
    std::memcpy(&word, group, sizeof(word));
    return word;
}

// Bit g is set where 32-bit group g of the vector is not zero.
#if defined(__AVX512BW__)
inline Vector zeroVector() { return _mm512_setzero_si512(); }
inline Vector broadcastGroup(std::int32_t word) { return _mm512_set1_epi32(word); }
inline Vector addInt32(Vector a, Vector b) { return _mm512_add_epi32(a, b); }
inline unsigned nonZeroGroups(Vector v) { return _mm512_test_epi32_mask(v, v); }
#elif defined(__AVX2__)
inline Vector zeroVector() { return _mm256_setzero_si256(); }
inline Vector broadcastGroup(std::int32_t word) { return _mm256_set1_epi32(word); }
inline Vector addInt32(Vector a, Vector b) { return _mm256_add_epi32(a, b); }
inline unsigned nonZeroGroups(Vector v) {
    Vector zeroGroups = _mm256_cmpeq_epi32(v, _mm256_setzero_si256());
    return ~unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(zeroGroups))) & 0xFF;
}
#elif defined(__SSE2__)
inline Vector zeroVector() { return _mm_setzero_si128(); }
inline Vector broadcastGroup(std::int32_t word) { return _mm_set1_epi32(word); }
inline Vector addInt32(Vector a, Vector b) { return _mm_add_epi32(a, b); }
inline unsigned nonZeroGroups(Vector v) {
    Vector zeroGroups = _mm_cmpeq_epi32(v, _mm_setzero_si128());
    return ~unsigned(_mm_movemask_ps(_mm_castsi128_ps(zeroGroups))) & 0xF;
}
#else
inline Vector zeroVector() { return vdupq_n_s32(0); }
inline Vector broadcastGroup(std::int32_t word) { return vdupq_n_s32(word); }
inline Vector addInt32(Vector a, Vector b) { return vaddq_s32(a, b); }
inline unsigned nonZeroGroups(Vector v) {
    const uint32x4_t bits = {1, 2, 4, 8};
    return vaddvq_u32(vandq_u32(vtstq_s32(v, v), bits));
}
#endif

// sum += the products of unsigned bytes u (0..127) with signed bytes s. Where the inputs are
// bytes (SSSE3 and later, NEON) each 32-bit lane gets exactly the four products of its own
// bytes, which the input layer relies on; the SSE2 form only serves sums over whole rows.
// Inputs of at most 127 keep the pairwise 16-bit sums of maddubs below saturation, so every
// form is exact.
#if defined(__AVX512VNNI__) && defined(__AVX512VL__)
inline __m512i dotAddBytes(__m512i sum, __m512i u, __m512i s) { return _mm512_dpbusd_epi32(sum, u, s); }
inline __m256i dotAddBytes(__m256i sum, __m256i u, __m256i s) { return _mm256_dpbusd_epi32(sum, u, s); }
#else
#if defined(__AVX512BW__)
inline __m512i dotAddBytes(__m512i sum, __m512i u, __m512i s) {
    return _mm512_add_epi32(sum, _mm512_madd_epi16(_mm512_maddubs_epi16(u, s), _mm512_set1_epi16(1)));
}
#endif
#if defined(__AVX2__)
inline __m256i dotAddBytes(__m256i sum, __m256i u, __m256i s) {
    return _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_maddubs_epi16(u, s), _mm256_set1_epi16(1)));
}
#endif
#endif
#if defined(__SSSE3__) && !defined(__AVX2__)
inline __m128i dotAddBytes(__m128i sum, __m128i u, __m128i s) {
    return _mm_add_epi32(sum, _mm_madd_epi16(_mm_maddubs_epi16(u, s), _mm_set1_epi16(1)));
}
#elif defined(__SSE2__) && !defined(__AVX2__)
// Widened to 16 bits; a lane gets the products of two byte pairs, eight bytes apart.
inline __m128i dotAddBytes(__m128i sum, __m128i u, __m128i s) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i sign = _mm_cmpgt_epi8(zero, s);
    sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi8(u, zero), _mm_unpacklo_epi8(s, sign)));
    return _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpackhi_epi8(u, zero), _mm_unpackhi_epi8(s, sign)));
}
#elif defined(__ARM_FEATURE_DOTPROD)
inline int32x4_t dotAddBytes(int32x4_t sum, int32x4_t u, int32x4_t s) {
    return vdotq_s32(sum, vreinterpretq_s8_s32(u), vreinterpretq_s8_s32(s));
}
#elif defined(__ARM_NEON)
// Products of bytes as 16 bits, summed in pairs and then in pairs of pairs.
inline int32x4_t dotAddBytes(int32x4_t sum, int32x4_t u, int32x4_t s) {
    int8x16_t a = vreinterpretq_s8_s32(u), b = vreinterpretq_s8_s32(s);
    int32x4_t low = vpaddlq_s16(vmull_s8(vget_low_s8(a), vget_low_s8(b)));
    int32x4_t high = vpaddlq_s16(vmull_high_s8(a, b));
    return vaddq_s32(sum, vpaddq_s32(low, high));
}
#endif

// sum += the products of one group of inputs with their weights, output by output.
#if defined(__SSSE3__) || defined(__ARM_NEON)
inline Vector groupDotAdd(Vector sum, Vector group, Vector weights) { return dotAddBytes(sum, group, weights); }
#else
inline Vector groupDotAdd(Vector sum, Vector group, Vector weights) {
    return _mm_add_epi32(sum, _mm_madd_epi16(group, weights));
}
#endif

// --- Small layers: sums of rows, clipped activations --------------------------------------

#if defined(__AVX2__)
inline LayerVector zeroLayer() { return _mm256_setzero_si256(); }
// Lane totals of four rows' partial sums.
inline Quad rowSums(LayerVector s0, LayerVector s1, LayerVector s2, LayerVector s3) {
    __m256i s = _mm256_hadd_epi32(_mm256_hadd_epi32(s0, s1), _mm256_hadd_epi32(s2, s3));
    return _mm_add_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
}
inline std::int32_t rowSum(LayerVector s) {
    __m128i x = _mm_add_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0x4E));
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0xB1));
    return _mm_cvtsi128_si32(x);
}
inline Quad addQuads(Quad a, Quad b) { return _mm_add_epi32(a, b); }
// 32 sums become 32 bytes clamp(sum >> shift, 0, 127). Saturating the sums to 16 bits before
// the shift changes nothing after the clamp.
template <int Shift>
inline LayerVector clippedBytes(const std::int32_t* sums) {
    __m256i a = _mm256_srai_epi16(_mm256_packs_epi32(load256(sums), load256(sums + 8)), Shift);
    __m256i b = _mm256_srai_epi16(_mm256_packs_epi32(load256(sums + 16), load256(sums + 24)), Shift);
    __m256i packed = _mm256_packs_epi16(_mm256_max_epi16(a, _mm256_setzero_si256()),
                                        _mm256_max_epi16(b, _mm256_setzero_si256()));
    // The per-lane packs leave groups of four values interleaved.
    return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}
inline void storeLayer(void* p, LayerVector v) { store256(p, v); }
#elif defined(__SSE2__)
inline LayerVector zeroLayer() { return _mm_setzero_si128(); }
inline Quad rowSums(LayerVector s0, LayerVector s1, LayerVector s2, LayerVector s3) {
    __m128i s01 = _mm_add_epi32(_mm_unpacklo_epi32(s0, s1), _mm_unpackhi_epi32(s0, s1));
    __m128i s23 = _mm_add_epi32(_mm_unpacklo_epi32(s2, s3), _mm_unpackhi_epi32(s2, s3));
    return _mm_add_epi32(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23));
}
inline std::int32_t rowSum(LayerVector x) {
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0x4E));
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0xB1));
    return _mm_cvtsi128_si32(x);
}
inline Quad addQuads(Quad a, Quad b) { return _mm_add_epi32(a, b); }
// 16 sums become 16 bytes clamp(sum >> shift, 0, 127).
template <int Shift>
inline LayerVector clippedBytes(const std::int32_t* sums) {
    __m128i a = _mm_srai_epi16(_mm_packs_epi32(loadQuad(sums), loadQuad(sums + 4)), Shift);
    __m128i b = _mm_srai_epi16(_mm_packs_epi32(loadQuad(sums + 8), loadQuad(sums + 12)), Shift);
    return _mm_packs_epi16(_mm_max_epi16(a, _mm_setzero_si128()), _mm_max_epi16(b, _mm_setzero_si128()));
}
inline void storeLayer(void* p, LayerVector v) { storeQuad(p, v); }
#else
inline LayerVector zeroLayer() { return vdupq_n_s32(0); }
inline Quad rowSums(LayerVector s0, LayerVector s1, LayerVector s2, LayerVector s3) {
    return vpaddq_s32(vpaddq_s32(s0, s1), vpaddq_s32(s2, s3));
}
inline std::int32_t rowSum(LayerVector s) { return vaddvq_s32(s); }
inline Quad addQuads(Quad a, Quad b) { return vaddq_s32(a, b); }
// 16 sums become 16 bytes clamp(sum >> shift, 0, 127).
template <int Shift>
inline LayerVector clippedBytes(const std::int32_t* sums) {
    int16x8_t a = vcombine_s16(vqmovn_s32(vld1q_s32(sums)), vqmovn_s32(vld1q_s32(sums + 4)));
    int16x8_t b = vcombine_s16(vqmovn_s32(vld1q_s32(sums + 8)), vqmovn_s32(vld1q_s32(sums + 12)));
    a = vmaxq_s16(vshrq_n_s16(a, Shift), vdupq_n_s16(0));
    b = vmaxq_s16(vshrq_n_s16(b, Shift), vdupq_n_s16(0));
    return vreinterpretq_s32_s8(vcombine_s8(vqmovn_s16(a), vqmovn_s16(b)));
}
inline void storeLayer(void* p, LayerVector v) { storeQuad(p, v); }
#endif

}  // namespace Simd

}  // namespace Eval::NNUE
