// The instruction sets this build was compiled for. Only a constant lives here: this unit is
// compiled for the target, and the start-up check that reads it for the baseline.
#include "platform/processor_features.h"

extern const std::uint32_t BuildFeatures = 0
#if defined(__SSE3__)
    | FeatureSse3
#endif
#if defined(__SSSE3__)
    | FeatureSsse3
#endif
#if defined(__SSE4_1__)
    | FeatureSse41
#endif
#if defined(__SSE4_2__)
    | FeatureSse42
#endif
#if defined(__POPCNT__)
    | FeaturePopcnt
#endif
#if defined(__x86_64__) && defined(__GCC_HAVE_SYNC_COMPARE_AND_SWAP_16)
    | FeatureCx16
#endif
#if defined(__LAHF_SAHF__)
    | FeatureLahf
#endif
#if defined(__AVX__)
    | FeatureAvx
#endif
#if defined(__AVX2__)
    | FeatureAvx2
#endif
#if defined(__BMI__)
    | FeatureBmi1
#endif
#if defined(__BMI2__)
    | FeatureBmi2
#endif
#if defined(__F16C__)
    | FeatureF16c
#endif
#if defined(__FMA__)
    | FeatureFma
#endif
#if defined(__LZCNT__)
    | FeatureLzcnt
#endif
#if defined(__MOVBE__)
    | FeatureMovbe
#endif
#if defined(__AVX512F__)
    | FeatureAvx512F
#endif
#if defined(__AVX512BW__)
    | FeatureAvx512Bw
#endif
#if defined(__AVX512CD__)
    | FeatureAvx512Cd
#endif
#if defined(__AVX512DQ__)
    | FeatureAvx512Dq
#endif
#if defined(__AVX512VL__)
    | FeatureAvx512Vl
#endif
#if defined(__AVX512VNNI__)
    | FeatureAvx512Vnni
#endif
#if defined(__ARM_FEATURE_DOTPROD)
    | FeatureDotProd
#endif
    ;
