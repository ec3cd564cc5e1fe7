#include "platform/large_page_memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(AllocateAligned, GivesWritableBlocksAtTheAlignment) {
    for (std::size_t alignment : {1, 2, 8, 16, 64, 4096})
        for (std::size_t size : {1, 63, 64, 100000}) {
            void* p = allocateAligned(alignment, size);
            ASSERT_NE(p, nullptr) << alignment << " " << size;
            EXPECT_EQ(address(p) % alignment, 0u) << alignment << " " << size;
            std::memset(p, 0xA5, size);
            freeAligned(p);
        }
    freeAligned(nullptr);
}

TEST(AllocateAligned, RefusesBadAlignmentAndEmptyBlocks) {
    for (std::size_t alignment : {0, 3, 48, 100}) {
        errno = 0;
        EXPECT_EQ(allocateAligned(alignment, 64), nullptr) << alignment;
        EXPECT_EQ(errno, EINVAL) << alignment;
    }
    EXPECT_EQ(allocateAligned(64, 0), nullptr);
}

TEST(AllocateLargePages, GivesWritableAlignedBlocks) {
    for (std::size_t size : {std::size_t(1), std::size_t(1) << 20, (std::size_t(3) << 20) + 5}) {
        void* p = allocateLargePages(size);
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(address(p) % 64, 0u) << size;
        std::memset(p, 0x5A, size);
        freeLargePages(p);
    }
    freeLargePages(nullptr);
}

TEST(AllocateLargePages, SizesWhoseRoundingWouldWrapGiveNull) {
    EXPECT_EQ(allocateLargePages(std::numeric_limits<std::size_t>::max()), nullptr);
    EXPECT_EQ(allocateLargePages(std::numeric_limits<std::size_t>::max() - (std::size_t(3) << 20)), nullptr);
}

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
            if (!p || address(p) % 64)
                std::exit(4);
            std::memset(p, 1, size);
            freeLargePages(p);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
