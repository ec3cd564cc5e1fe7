// The vector register the network code works in: 256 bits where AVX2 is built in, the
// portable 128 bits of SSE2 otherwise.
#pragma once

#if defined(__AVX2__)
#include <immintrin.h>
#else
#include <emmintrin.h>
#endif

namespace Eval::NNUE {

#if defined(__AVX2__)
using Vector = __m256i;
#else
using Vector = __m128i;
#endif
constexpr int VectorBytes = int(sizeof(Vector));

}  // namespace Eval::NNUE
