// Large pages on Linux: transparent huge pages asked for with madvise, the C heap when no
// mapping is possible.
#include "platform/large_page_memory.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/fatal_error.h"

namespace {

constexpr std::size_t HugePageSize = std::size_t(1) << 21;
constexpr std::size_t HeapAlignment = 64;

// Stored just below every block handed out, so that freeing knows how it was obtained.
struct BlockHeader {
    void* base;
    std::size_t mappedLength;  // 0 for a block from the C heap
};

void* finishBlock(void* base, std::size_t mappedLength, char* memory) {
    BlockHeader* header = reinterpret_cast<BlockHeader*>(memory) - 1;
    header->base = base;
    header->mappedLength = mappedLength;
    return memory;
}

}  // namespace

void* allocateLargePages(std::size_t size) {
    if (size > std::numeric_limits<std::size_t>::max() - 2 * HugePageSize)
        return nullptr;  // the rounding below would wrap around
    // One spare huge page in front: the block starts at a huge-page boundary and the header
    // lives in the page before it.
    std::size_t rounded = (size + HugePageSize - 1) & ~(HugePageSize - 1);
    std::size_t length = rounded + HugePageSize;
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base != MAP_FAILED) {
        auto start = reinterpret_cast<std::uintptr_t>(base) + HugePageSize;
        char* memory = reinterpret_cast<char*>(start & ~std::uintptr_t(HugePageSize - 1));
        madvise(memory, rounded, MADV_HUGEPAGE);  // refused where huge pages are unavailable
        return finishBlock(base, length, memory);
    }
    void* heap = std::malloc(size + HeapAlignment);
    if (!heap)
        return nullptr;
    auto start = reinterpret_cast<std::uintptr_t>(heap) + HeapAlignment;
    return finishBlock(heap, 0, reinterpret_cast<char*>(start & ~std::uintptr_t(HeapAlignment - 1)));
}

void freeLargePages(void* memory) {
    if (!memory)
        return;
    const BlockHeader header = *(static_cast<BlockHeader*>(memory) - 1);
    if (!header.mappedLength) {
        std::free(header.base);
        return;
    }
    if (munmap(header.base, header.mappedLength) != 0) {
        char line[64];
        std::snprintf(line, sizeof line, "Failed to free transposition table. Error code: 0x%x", unsigned(errno));
        exitWithError(line);
    }
}
