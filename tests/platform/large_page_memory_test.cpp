/*
 * Allocates, fills and frees blocks through both allocators, and checks that impossible requests
 * give null. Each block goes back through the free function that belongs to its allocator.
 */
#include "platform/large_page_memory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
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
            // Writing the full size touches every byte that was asked for, not just the first.
            std::memset(p, 0xA5, size);
            freeAligned(p);
        }
    freeAligned(nullptr);
}

TEST(AllocateAligned, RefusesBadAlignmentAndEmptyBlocks) {
    // Zero and numbers that are not powers of two; 48 is a multiple of 16 and must still be
    // refused.
    for (std::size_t alignment : {0, 3, 48, 100}) {
        // Cleared each time, or the EINVAL of the previous round would satisfy the check.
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
    // Leaves 3 MiB of room, so rounding that adds more than this still wraps to a small size.
    EXPECT_EQ(allocateLargePages(std::numeric_limits<std::size_t>::max() - (std::size_t(3) << 20)), nullptr);
}

}  // namespace
