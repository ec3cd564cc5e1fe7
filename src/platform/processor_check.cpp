// Start-up check that the processor has the instruction sets the build was compiled for, so
// that a build copied to an older machine says which one to use instead of dying with an
// illegal instruction. Compiled for the architecture's baseline and run before every other
// constructor; it calls no code of the rest of the program.
#include <cstdio>
#include <cstdlib>

#include "platform/processor_features.h"

#if defined(__x86_64__)
#include <cpuid.h>
#elif defined(__aarch64__) && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace {

struct FeatureName {
    std::uint32_t feature;
    const char* name;
};

constexpr FeatureName FeatureNames[] = {
    {FeatureSse3, "SSE3"},         {FeatureSsse3, "SSSE3"},       {FeatureSse41, "SSE4.1"},
    {FeatureSse42, "SSE4.2"},      {FeaturePopcnt, "POPCNT"},     {FeatureCx16, "CMPXCHG16B"},
    {FeatureLahf, "LAHF-SAHF"},    {FeatureAvx, "AVX"},           {FeatureAvx2, "AVX2"},
    {FeatureBmi1, "BMI1"},         {FeatureBmi2, "BMI2"},         {FeatureF16c, "F16C"},
    {FeatureFma, "FMA"},           {FeatureLzcnt, "LZCNT"},       {FeatureMovbe, "MOVBE"},
    {FeatureAvx512F, "AVX512F"},   {FeatureAvx512Bw, "AVX512BW"}, {FeatureAvx512Cd, "AVX512CD"},
    {FeatureAvx512Dq, "AVX512DQ"}, {FeatureAvx512Vl, "AVX512VL"}, {FeatureAvx512Vnni, "AVX512VNNI"},
    {FeatureDotProd, "DOTPROD"},
};

struct Target {
    const char* name;
    std::uint32_t needs;
};

// The named targets of this architecture, oldest processors first.
#if defined(__aarch64__)
constexpr const char* Baseline = "NEON";
constexpr Target Targets[] = {{"armv8", 0}, {"armv8-dotprod", FeatureDotProd}};
#else
constexpr const char* Baseline = "SSE2";
constexpr Target Targets[] = {{"x86-64", 0},
                              {"x86-64-v2", X86V2Features},
                              {"x86-64-v3", X86V3Features},
                              {"x86-64-avx512", X86Avx512Features},
                              {"x86-64-avx512-vnni", X86Avx512Features | FeatureAvx512Vnni}};
#endif

// Appends to a fixed buffer, cutting what does not fit.
struct LineWriter {
    char* line;
    std::size_t size;
    std::size_t length = 0;

    void add(const char* text) {
        if (!size)
            return;
        for (; *text && length + 1 < size; ++text)
            line[length++] = *text;
        line[length] = '\0';
    }
    void addFeatures(std::uint32_t features) {
        add(Baseline);
        for (const FeatureName& f : FeatureNames)
            if (features & f.feature) {
                add(" ");
                add(f.name);
            }
    }
};

// Run before the constructors of every other unit (101 is the first priority programs may use).
__attribute__((constructor(101))) void refuseMissingInstructionSets() {
    char line[512];
    if (refusalLine(BuildFeatures, processorFeatures(), CORVATINE_TARGET, line, sizeof line)) {
        std::fputs(line, stderr);
        std::fputc('\n', stderr);
        std::exit(1);
    }
}

}  // namespace

#if defined(__x86_64__)
std::uint32_t processorFeatures() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return 0;
    auto bit = [](unsigned reg, int n) { return (reg >> n) & 1u; };
    std::uint32_t features = 0;
    auto add = [&](bool present, std::uint32_t feature) { features |= present ? feature : 0; };
    add(bit(c, 0), FeatureSse3);
    add(bit(c, 9), FeatureSsse3);
    add(bit(c, 19), FeatureSse41);
    add(bit(c, 20), FeatureSse42);
    add(bit(c, 23), FeaturePopcnt);
    add(bit(c, 13), FeatureCx16);
    add(bit(c, 22), FeatureMovbe);
    add(bit(c, 29), FeatureF16c);

    // The wider registers are usable only where the system saves them on a task switch.
    bool savesYmm = false, savesZmm = false;
    if (bit(c, 27)) {  // OSXSAVE
        unsigned low, high;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        savesYmm = (low & 0x6) == 0x6;
        savesZmm = (low & 0xE6) == 0xE6;
    }
    add(savesYmm && bit(c, 28), FeatureAvx);
    add(savesYmm && bit(c, 12), FeatureFma);

    if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
        add(bit(b, 3), FeatureBmi1);
        add(bit(b, 8), FeatureBmi2);
        add(savesYmm && bit(b, 5), FeatureAvx2);
        add(savesZmm && bit(b, 16), FeatureAvx512F);
        add(savesZmm && bit(b, 17), FeatureAvx512Dq);
        add(savesZmm && bit(b, 28), FeatureAvx512Cd);
        add(savesZmm && bit(b, 30), FeatureAvx512Bw);
        add(savesZmm && bit(b, 31), FeatureAvx512Vl);
        add(savesZmm && bit(c, 11), FeatureAvx512Vnni);
    }
    if (__get_cpuid(0x80000001, &a, &b, &c, &d)) {
        add(bit(c, 0), FeatureLahf);
        add(bit(c, 5), FeatureLzcnt);
    }
    return features;
}
#elif defined(__aarch64__) && defined(__linux__)
std::uint32_t processorFeatures() { return getauxval(AT_HWCAP) & HWCAP_ASIMDDP ? std::uint32_t(FeatureDotProd) : 0u; }
#else
std::uint32_t processorFeatures() { return 0; }  // no way to ask: the baseline only
#endif

bool refusalLine(std::uint32_t needed, std::uint32_t present, const char* target, char* line, std::size_t size) {
    const std::uint32_t missing = needed & ~present;
    if (!missing)
        return false;
    const char* fitting = Targets[0].name;
    for (const Target& t : Targets)
        if ((t.needs & ~present) == 0)
            fitting = t.name;

    LineWriter out{line, size};
    out.add("This Corvatine build for ");
    out.add(target);
    out.add(" needs");
    for (const FeatureName& f : FeatureNames)
        if (missing & f.feature) {
            out.add(" ");
            out.add(f.name);
        }
    out.add(", which this processor lacks (it has ");
    out.addFeatures(present);
    out.add("): use a build for ");
    out.add(fitting);
    out.add(" instead.");
    return true;
}
