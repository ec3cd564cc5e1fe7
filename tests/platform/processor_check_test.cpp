#include <gtest/gtest.h>

#include <string>

#include "platform/processor_features.h"

namespace {

constexpr std::uint32_t V2 = X86V2Features, V3 = X86V3Features, Avx512 = X86Avx512Features;

std::string refusal(std::uint32_t needed, std::uint32_t present, const char* target) {
    char line[512] = "untouched";
    return refusalLine(needed, present, target, line, sizeof line) ? line : std::string("none: ") + line;
}

TEST(ProcessorCheck, RefusalNamesWhatIsMissingWhatIsThereAndTheTargetThatFits) {
#if defined(__aarch64__)
    EXPECT_EQ(refusal(FeatureDotProd, 0, "armv8-dotprod"),
              "This Corvatine build for armv8-dotprod needs DOTPROD, which this processor lacks (it has NEON): "
              "use a build for armv8 instead.");
    EXPECT_EQ(refusal(FeatureDotProd, FeatureDotProd, "armv8-dotprod"), "none: untouched");
#else
    const struct {
        std::uint32_t needed, present;
        const char* target;
        std::string line;  // empty: the build runs
    } cases[] = {
        {Avx512, V3, "x86-64-avx512",
         "This Corvatine build for x86-64-avx512 needs AVX512F AVX512BW AVX512CD AVX512DQ AVX512VL, which this "
         "processor lacks (it has SSE2 SSE3 SSSE3 SSE4.1 SSE4.2 POPCNT CMPXCHG16B LAHF-SAHF AVX AVX2 BMI1 BMI2 "
         "F16C FMA LZCNT MOVBE): use a build for x86-64-v3 instead."},
        // AVX-512 without VNNI: the plain AVX-512 target fits.
        {Avx512 | FeatureAvx512Vnni, Avx512, "x86-64-avx512-vnni",
         "This Corvatine build for x86-64-avx512-vnni needs AVX512VNNI, which this processor lacks (it has SSE2 "
         "SSE3 SSSE3 SSE4.1 SSE4.2 POPCNT CMPXCHG16B LAHF-SAHF AVX AVX2 BMI1 BMI2 F16C FMA LZCNT MOVBE AVX512F "
         "AVX512BW AVX512CD AVX512DQ AVX512VL): use a build for x86-64-avx512 instead."},
        // One feature short of a level falls back to the level below.
        {V3, V3 & ~FeatureMovbe, "x86-64-v3",
         "This Corvatine build for x86-64-v3 needs MOVBE, which this processor lacks (it has SSE2 SSE3 SSSE3 "
         "SSE4.1 SSE4.2 POPCNT CMPXCHG16B LAHF-SAHF AVX AVX2 BMI1 BMI2 F16C FMA LZCNT): use a build for "
         "x86-64-v2 instead."},
        {V2, FeatureSse3, "x86-64-v2",
         "This Corvatine build for x86-64-v2 needs SSSE3 SSE4.1 SSE4.2 POPCNT CMPXCHG16B LAHF-SAHF, which this "
         "processor lacks (it has SSE2 SSE3): use a build for x86-64 instead."},
        // Extra features never refuse, and the portable build needs nothing beyond SSE2.
        {V3, Avx512 | FeatureAvx512Vnni, "x86-64-v3", ""},
        {Avx512, Avx512, "native", ""},
        {0, 0, "x86-64", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.needed, c.present, c.target), c.line.empty() ? "none: untouched" : c.line) << c.target;
#endif
}

// A line longer than the buffer is cut, never written past its end.
TEST(ProcessorCheck, RefusalIsCutToTheBuffer) {
    char line[24];
    line[sizeof line - 1] = 'x';
    ASSERT_TRUE(refusalLine(~0u, 0, "some-target", line, sizeof line - 1));
    EXPECT_EQ(std::string(line), "This Corvatine build f");  // 22 characters and the end mark
    EXPECT_EQ(line[sizeof line - 1], 'x');
}

// The build must run where its own tests run; a build needing what the processor lacks
// would have stopped before main.
TEST(ProcessorCheck, ThisProcessorHasWhatThisBuildNeeds) {
    EXPECT_EQ(BuildFeatures & ~processorFeatures(), 0u);
}

}  // namespace
