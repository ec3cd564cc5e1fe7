// Aligned blocks from the C heap, the same on every system.
#include "platform/large_page_memory.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

constexpr std::size_t MinimumAlignment = 16;

}  // namespace

// The heap block's start is kept in the 8 bytes just below the aligned address, which lies at
// least `a` bytes into the block, so no system-specific aligned allocator is needed.
void* allocateAligned(std::size_t alignment, std::size_t size) {
    if (alignment == 0 || (alignment & (alignment - 1))) {
        errno = EINVAL;
        return nullptr;
    }
    if (size == 0)
        return nullptr;
    const std::size_t a = alignment < MinimumAlignment ? MinimumAlignment : alignment;
    if (size > std::numeric_limits<std::size_t>::max() - a)
        return nullptr;
    void* block = std::malloc(size + a);
    if (!block)
        return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    void** memory = reinterpret_cast<void**>((start + a) & ~std::uintptr_t(a - 1));
    memory[-1] = block;
    return memory;
}

void freeAligned(void* memory) {
    if (memory)
        std::free(static_cast<void**>(memory)[-1]);
}
