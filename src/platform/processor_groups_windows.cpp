// Thread placement on Windows: processor groups and NUMA nodes through three Kernel32
// functions looked up at run time, so the program still starts on systems that lack them.
#include "platform/processor_groups.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/processor_groups_windows.h"

namespace {

using GetLogicalProcessorInformationExFunction =
    BOOL(WINAPI*)(LOGICAL_PROCESSOR_RELATIONSHIP, PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, PDWORD);
using GetNumaNodeProcessorMaskExFunction = BOOL(WINAPI*)(USHORT, PGROUP_AFFINITY);
using SetThreadGroupAffinityFunction = BOOL(WINAPI*)(HANDLE, const GROUP_AFFINITY*, PGROUP_AFFINITY);

// Null when this version of Windows does not have the function.
template <typename Function>
Function kernelFunction(const char* name) {
    HMODULE kernel = GetModuleHandleA("Kernel32.dll");
    FARPROC address = kernel ? GetProcAddress(kernel, name) : nullptr;
    // The detour through a plain function type keeps the compiler from warning about the cast.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

std::vector<int> readPlacement() {
    auto getInformation = kernelFunction<GetLogicalProcessorInformationExFunction>("GetLogicalProcessorInformationEx");
    if (!getInformation)
        return {};
    // The first call only learns the length: success there would mean there is nothing to read.
    DWORD length = 0;
    if (getInformation(RelationAll, nullptr, &length) || length == 0)
        return {};
    std::vector<unsigned char> buffer(length);
    if (!getInformation(RelationAll, reinterpret_cast<PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX>(buffer.data()),
                        &length))
        return {};
    return placementFromProcessorRecords(buffer.data(), length);
}

}  // namespace

std::vector<int> placementFromProcessorRecords(const void* records, std::size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(records);
    constexpr std::size_t HeaderSize = offsetof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, Processor);
    int nodes = 0, cores = 0, threads = 0;
    // Each record gives its own size; a record that does not fit in the buffer ends the walk.
    for (std::size_t offset = 0; length - offset >= HeaderSize;) {
        SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX record{};
        std::memcpy(&record, bytes + offset, HeaderSize);
        if (record.Size <= HeaderSize || record.Size > length - offset)
            break;
        std::memcpy(&record, bytes + offset, std::min<std::size_t>(record.Size, sizeof record));
        if (record.Relationship == RelationNumaNode)
            ++nodes;
        else if (record.Relationship == RelationProcessorCore) {
            ++cores;
            threads += record.Processor.Flags == LTP_PC_SMT ? 2 : 1;
        }
        offset += record.Size;
    }
    return nodePlacement(nodes, cores, threads);
}

int nodeForThread(std::uint64_t index) {
    static const std::vector<int> placement = readPlacement();
    return index < placement.size() ? placement[index] : -1;
}

void bindThreadToNode(std::uint64_t index) {
    const int node = nodeForThread(index);
    if (node < 0)
        return;
    auto getNodeMask = kernelFunction<GetNumaNodeProcessorMaskExFunction>("GetNumaNodeProcessorMaskEx");
    auto setGroupAffinity = kernelFunction<SetThreadGroupAffinityFunction>("SetThreadGroupAffinity");
    if (!getNodeMask || !setGroupAffinity)
        return;
    GROUP_AFFINITY affinity;
    if (getNodeMask(USHORT(node), &affinity))
        setGroupAffinity(GetCurrentThread(), &affinity, nullptr);
}
