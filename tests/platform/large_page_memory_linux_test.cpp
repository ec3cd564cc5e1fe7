// The fallback of the Linux large-page allocation to the C heap.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/large_page_memory.h"

namespace {

// With the address space too tight for the huge-page path (the block plus two huge pages),
// ordinary memory is used instead and released cleanly.
TEST(AllocateLargePages, FallsBackToOrdinaryMemory) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's own mappings do not fit under an address-space limit";
#endif
    EXPECT_EXIT(
        {
            const std::size_t size = std::size_t(1) << 20;
            long pages = 0;
            FILE* statm = std::fopen("/proc/self/statm", "r");
            if (!statm || std::fscanf(statm, "%ld", &pages) != 1)
                std::exit(2);
            std::fclose(statm);
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + size + (std::size_t(1) << 19);
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                std::exit(3);
            void* p = allocateLargePages(size);
            if (!p || reinterpret_cast<std::uintptr_t>(p) % 64)
                std::exit(4);
            std::memset(p, 1, size);
            freeLargePages(p);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
