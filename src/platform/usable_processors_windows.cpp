// The usable processors on Windows: the process's affinity mask within its processor group.
#include "platform/usable_processors.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <thread>

int usableProcessorCount() {
    // A process whose threads run in several processor groups is given zero masks: then the
    // machine's count stands.
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return std::popcount(std::uint64_t(process));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}
