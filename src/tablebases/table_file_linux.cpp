// Tablebase files on Linux: opened with open(), mapped read-only with mmap(); directories told
// apart by device and inode.
#include "tablebases/table_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/fatal_error.h"
#include "platform/file_paths.h"

namespace Tablebases {

void MappedFile::unmap() {
    if (bytes)
        munmap(const_cast<std::uint8_t*>(bytes), length);
    bytes = nullptr;
    length = 0;
}

std::optional<DirectoryIdentity> directoryIdentity(const std::string& directory) {
    struct stat info;
    if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return DirectoryIdentity{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
}

TBFile::TBFile(const std::vector<std::string>& directories, const std::string& name) {
    for (const std::string& directory : directories) {
        std::string candidate = directory + PathSeparator + name;
        // Without waiting: opening a pipe of that name would wait for a writer, and a regular
        // file ignores the flag.
        const int descriptor = open(candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (descriptor < 0)
            continue;
        struct stat info;
        // A directory or a pipe of that name is not a table.
        if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
            handle = descriptor;
            path = std::move(candidate);
            return;
        }
        close(descriptor);
    }
}

TBFile::~TBFile() {
    if (isOpen())
        close(int(handle));
}

std::uint64_t TBFile::size() const {
    struct stat info;
    return isOpen() && fstat(int(handle), &info) == 0 ? std::uint64_t(info.st_size) : 0;
}

MappedFile TBFile::mapWhole() {
    const std::size_t length = size();
    void* address = mmap(nullptr, length, PROT_READ, MAP_SHARED, int(handle), 0);
    const int error = errno;
    close(int(handle));
    handle = NoHandle;
    if (address == MAP_FAILED)
        exitWithError(("mmap() failed, name = " + path + ", error = " + std::to_string(error)).c_str());
    madvise(address, length, MADV_RANDOM);
    return MappedFile(static_cast<const std::uint8_t*>(address), length);
}

}  // namespace Tablebases
