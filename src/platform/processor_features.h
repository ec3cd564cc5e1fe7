// The instruction sets a build needs and a processor has, and the start-up decision between
// them. The decision runs before any other code of the program, so it and the detection live
// in a unit compiled for the oldest processor of the architecture, which shares no inline
// code with the rest.
#pragma once

#include <cstddef>
#include <cstdint>

// One bit per instruction set that some target needs.
enum ProcessorFeature : std::uint32_t {
    FeatureSse3 = 1u << 0,
    FeatureSsse3 = 1u << 1,
    FeatureSse41 = 1u << 2,
    FeatureSse42 = 1u << 3,
    FeaturePopcnt = 1u << 4,
    FeatureCx16 = 1u << 5,
    FeatureLahf = 1u << 6,
    FeatureAvx = 1u << 7,
    FeatureAvx2 = 1u << 8,
    FeatureBmi1 = 1u << 9,
    FeatureBmi2 = 1u << 10,
    FeatureF16c = 1u << 11,
    FeatureFma = 1u << 12,
    FeatureLzcnt = 1u << 13,
    FeatureMovbe = 1u << 14,
    FeatureAvx512F = 1u << 15,
    FeatureAvx512Bw = 1u << 16,
    FeatureAvx512Cd = 1u << 17,
    FeatureAvx512Dq = 1u << 18,
    FeatureAvx512Vl = 1u << 19,
    FeatureAvx512Vnni = 1u << 20,
    FeatureDotProd = 1u << 21,
};

// The x86 levels the targets are built for, each with all of the one before.
constexpr std::uint32_t X86V2Features = FeatureSse3 | FeatureSsse3 | FeatureSse41 | FeatureSse42 | FeaturePopcnt |
                                        FeatureCx16 | FeatureLahf;
constexpr std::uint32_t X86V3Features = X86V2Features | FeatureAvx | FeatureAvx2 | FeatureBmi1 | FeatureBmi2 |
                                        FeatureF16c | FeatureFma | FeatureLzcnt | FeatureMovbe;
constexpr std::uint32_t X86Avx512Features = X86V3Features | FeatureAvx512F | FeatureAvx512Bw | FeatureAvx512Cd |
                                            FeatureAvx512Dq | FeatureAvx512Vl;

// What the build was compiled to use beyond the architecture's baseline (SSE2 on x86-64,
// NEON on AArch64), from the compiler's own macros.
extern const std::uint32_t BuildFeatures;

// What this processor offers, with the operating system's support for the wider registers.
std::uint32_t processorFeatures();

// When `present` lacks some of `needed`, writes into `line` (NUL-terminated, cut to `size`)
// the one line that says what the build for `target` needs, what the processor has and which
// target fits it, and returns true; otherwise returns false and leaves `line` alone.
bool refusalLine(std::uint32_t needed, std::uint32_t present, const char* target, char* line, std::size_t size);
