#include "tablebases/table_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/fatal_error.h"

namespace Tablebases {

std::vector<std::string> splitPathList(const std::string& paths) {
    std::vector<std::string> directories;
    if (paths == "<empty>")
        return directories;
    std::string piece;
    for (char c : paths + ';') {
        if (c != ';' && c != ':') {
            piece += c;
            continue;
        }
        if (!piece.empty())
            directories.push_back(piece);
        piece.clear();
    }
    return directories;
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : bytes(std::exchange(other.bytes, nullptr)), length(std::exchange(other.length, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        unmap();
        bytes = std::exchange(other.bytes, nullptr);
        length = std::exchange(other.length, 0);
    }
    return *this;
}

void MappedFile::unmap() {
    if (bytes)
        munmap(const_cast<std::uint8_t*>(bytes), length);
    bytes = nullptr;
    length = 0;
}

TBFile::TBFile(const std::vector<std::string>& directories, const std::string& name) {
    for (const std::string& directory : directories) {
        std::string candidate = directory + "/" + name;
        // Without waiting: opening a pipe of that name would wait for a writer, and a regular
        // file ignores the flag.
        descriptor = open(candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (descriptor >= 0) {
            struct stat info;
            // A directory or a pipe of that name is not a table.
            if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
                path = std::move(candidate);
                return;
            }
            close(descriptor);
            descriptor = -1;
        }
    }
}

TBFile::~TBFile() {
    if (descriptor >= 0)
        close(descriptor);
}

std::uint64_t TBFile::size() const {
    struct stat info;
    return descriptor >= 0 && fstat(descriptor, &info) == 0 ? std::uint64_t(info.st_size) : 0;
}

MappedFile TBFile::mapWhole() {
    const std::size_t length = size();
    void* address = mmap(nullptr, length, PROT_READ, MAP_SHARED, descriptor, 0);
    const int error = errno;
    close(descriptor);
    descriptor = -1;
    if (address == MAP_FAILED)
        exitWithError(("mmap() failed, name = " + path + ", error = " + std::to_string(error)).c_str());
    madvise(address, length, MADV_RANDOM);
    return MappedFile(static_cast<const std::uint8_t*>(address), length);
}

}  // namespace Tablebases
