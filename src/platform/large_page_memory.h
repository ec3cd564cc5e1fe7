// Memory for the very large tables (transposition table, network feature weights): large pages
// where the system grants them (transparent huge pages on Linux, locked large pages on Windows
// when the account may lock memory), ordinary pages otherwise. Large pages only reduce
// translation misses; callers must not depend on getting them.
#pragma once

#include <cstddef>

// At least `size` bytes, 64-byte aligned (page aligned when pages are mapped for it), not
// cleared; null when no memory is left at all.
void* allocateLargePages(std::size_t size);

// Accepts null. A failure to release the memory ends the program with a message on stderr.
void freeLargePages(void* memory);

// `alignment` must be a power of two (else errno = EINVAL and null); size 0 gives null.
void* allocateAligned(std::size_t alignment, std::size_t size);
void freeAligned(void* memory);
