// Tablebase files on Windows: opened with CreateFileA, mapped read-only with a file mapping
// and a view of all of it; directories told apart by volume and file index.
#include "tablebases/table_file.h"

#include <windows.h>

#include <string>

#include "platform/fatal_error.h"
#include "platform/file_paths.h"

namespace Tablebases {

namespace {

HANDLE fileHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

void MappedFile::unmap() {
    if (bytes)
        UnmapViewOfFile(bytes);
    bytes = nullptr;
    length = 0;
}

std::optional<DirectoryIdentity> directoryIdentity(const std::string& directory) {
    // A directory opens only with FILE_FLAG_BACKUP_SEMANTICS; nothing is read or written.
    HANDLE handle = CreateFileA(directory.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(handle);
    if (!known)
        return std::nullopt;
    return DirectoryIdentity{info.dwVolumeSerialNumber, std::uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

TBFile::TBFile(const std::vector<std::string>& directories, const std::string& name) {
    for (const std::string& directory : directories) {
        std::string candidate = directory + PathSeparator + name;
        // A directory of that name does not open: that would need FILE_FLAG_BACKUP_SEMANTICS.
        HANDLE file = CreateFileA(candidate.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_RANDOM_ACCESS, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle = reinterpret_cast<std::intptr_t>(file);
            path = std::move(candidate);
            return;
        }
    }
}

TBFile::~TBFile() {
    if (isOpen())
        CloseHandle(fileHandle(handle));
}

std::uint64_t TBFile::size() const {
    if (!isOpen())
        return 0;
    DWORD high = 0;
    SetLastError(NO_ERROR);  // a size whose low half is all ones is told from a failure by this
    const DWORD low = GetFileSize(fileHandle(handle), &high);
    return low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR ? 0 : std::uint64_t(high) << 32 | low;
}

MappedFile TBFile::mapWhole() {
    const std::uint64_t length = size();
    HANDLE mapping = CreateFileMappingA(fileHandle(handle), nullptr, PAGE_READONLY, DWORD(length >> 32),
                                        DWORD(length), nullptr);
    CloseHandle(fileHandle(handle));
    handle = NoHandle;
    if (!mapping)
        exitWithError("CreateFileMapping() failed");
    const void* address = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    const DWORD error = GetLastError();
    // The view keeps the mapping alive until it is unmapped, so its handle is not needed.
    CloseHandle(mapping);
    if (!address)
        exitWithError(("MapViewOfFile() failed, name = " + path + ", error = " + std::to_string(error)).c_str());
    return MappedFile(static_cast<const std::uint8_t*>(address), std::size_t(length));
}

}  // namespace Tablebases
