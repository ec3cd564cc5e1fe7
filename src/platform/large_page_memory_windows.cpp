// Large pages on Windows: VirtualAlloc with MEM_LARGE_PAGES under the lock-memory privilege,
// ordinary committed pages when the privilege or the pages are refused.
#include "platform/large_page_memory.h"

#include <windows.h>

#include <cstdio>
#include <limits>

#include "platform/fatal_error.h"
#include "platform/large_page_privilege_windows.h"

void* allocateLargePagesWith(LargePageSystem& system, std::size_t size) {
    const std::size_t pageSize = system.largePageMinimum();
    if (pageSize == 0 || size > std::numeric_limits<std::size_t>::max() - pageSize)
        return system.allocateOrdinaryPages(size);

    // Step 1: the privilege, which a process holds only when an administrator granted it.
    if (!system.openProcessToken())
        return system.allocateOrdinaryPages(size);
    if (!system.lookUpLockMemoryPrivilege() || !system.enableLockMemoryPrivilege()) {
        system.closeToken();
        return system.allocateOrdinaryPages(size);
    }

    // Step 2: whole large pages, then the privilege goes back to what it was.
    void* memory = system.allocateLargePages((size + pageSize - 1) & ~(pageSize - 1));
    system.restorePrivilege();
    system.closeToken();
    return memory ? memory : system.allocateOrdinaryPages(size);
}

namespace {

class WindowsLargePages final : public LargePageSystem {
public:
    std::size_t largePageMinimum() override { return GetLargePageMinimum(); }

    bool openProcessToken() override {
        return OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token);
    }

    bool lookUpLockMemoryPrivilege() override {
        return LookupPrivilegeValueA(nullptr, "SeLockMemoryPrivilege", &privilege);
    }

    bool enableLockMemoryPrivilege() override {
        TOKEN_PRIVILEGES wanted{};
        wanted.PrivilegeCount = 1;
        wanted.Privileges[0].Luid = privilege;
        wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        DWORD previousLength = 0;
        // Success with ERROR_NOT_ALL_ASSIGNED means the account does not hold the privilege.
        return AdjustTokenPrivileges(token, FALSE, &wanted, sizeof(previous), &previous, &previousLength) &&
               GetLastError() == ERROR_SUCCESS;
    }

    void* allocateLargePages(std::size_t size) override {
        return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE);
    }

    void restorePrivilege() override { AdjustTokenPrivileges(token, FALSE, &previous, 0, nullptr, nullptr); }

    void closeToken() override { CloseHandle(token); }

    void* allocateOrdinaryPages(std::size_t size) override {
        return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    }

private:
    HANDLE token = nullptr;
    LUID privilege{};
    TOKEN_PRIVILEGES previous{};
};

}  // namespace

void* allocateLargePages(std::size_t size) {
    WindowsLargePages system;
    return allocateLargePagesWith(system, size);
}

void freeLargePages(void* memory) {
    if (!memory)
        return;
    if (!VirtualFree(memory, 0, MEM_RELEASE)) {
        char line[64];
        std::snprintf(line, sizeof line, "Failed to free transposition table. Error code: 0x%lx", GetLastError());
        exitWithError(line);
    }
}
