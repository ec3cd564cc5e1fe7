#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "platform/processor_features.h"

namespace {

// An emulated processor that lacks something this build needs, or null where there is none
// (the portable builds run everywhere; qemu emulates no AVX-512 at all, so its own model
// "max" has AVX2 and no AVX-512).
const char* weakerProcessor() {
#if defined(__aarch64__)
    if (BuildFeatures & FeatureDotProd)
        return "cortex-a53";
#else
    if (BuildFeatures & FeatureAvx512F)
        return "max";
    if (BuildFeatures & FeatureAvx)
        return "Nehalem";
    if (BuildFeatures & FeatureSsse3)
        return "qemu64";
#endif
    return nullptr;
}

TEST(ProcessorRefusal, BuildStartedOnAnOlderProcessorSaysWhichTargetFitsAndExits) {
    const char* processor = weakerProcessor();
    if (!processor)
        GTEST_SKIP() << "the " << CORVATINE_TARGET << " build runs on every processor of its architecture";
#if defined(__aarch64__)
    const std::string emulator;  // the tests' engine command already runs under qemu-aarch64
#else
    const std::string emulator = "qemu-x86_64 ";
    if (std::system("command -v qemu-x86_64 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "qemu-x86_64 (Debian's qemu-user) is not installed";
#endif
    const std::string command =
        "QEMU_CPU=" + std::string(processor) + " " + emulator + "'" + CORVATINE_BINARY + "' 2>&1 </dev/null";
    FILE* engine = popen(command.c_str(), "r");
    ASSERT_NE(engine, nullptr);
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, engine)) > 0;)
        output.append(buffer, n);
    const int status = pclose(engine);

    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    // One line, before anything else is printed.
    EXPECT_EQ(output.rfind(std::string("This Corvatine build for ") + CORVATINE_TARGET + " needs ", 0), 0u) << output;
    EXPECT_NE(output.find(", which this processor lacks (it has "), std::string::npos) << output;
    EXPECT_NE(output.find("): use a build for "), std::string::npos) << output;
    EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
}

}  // namespace
