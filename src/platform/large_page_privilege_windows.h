// The decisions behind a large-page allocation on Windows, kept apart from the system calls so
// that their order can be tested with scripted answers.
#pragma once

#include <cstddef>

// One member per system call the allocation depends on.
class LargePageSystem {
public:
    virtual ~LargePageSystem() = default;
    virtual std::size_t largePageMinimum() = 0;  // 0 when the system has no large pages
    virtual bool openProcessToken() = 0;
    virtual bool lookUpLockMemoryPrivilege() = 0;
    // True only when the privilege was really granted, not merely when the call succeeded.
    virtual bool enableLockMemoryPrivilege() = 0;
    virtual void* allocateLargePages(std::size_t size) = 0;
    virtual void restorePrivilege() = 0;
    virtual void closeToken() = 0;
    virtual void* allocateOrdinaryPages(std::size_t size) = 0;
};

// Large pages when the system has them and the process may lock memory, holding the privilege
// only for the allocation itself; ordinary pages otherwise, without a word.
void* allocateLargePagesWith(LargePageSystem& system, std::size_t size);
