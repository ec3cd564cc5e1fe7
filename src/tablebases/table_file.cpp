// The path list and the mapped-file handle, the same on every system.
#include "tablebases/table_file.h"

#include <cstring>
#include <utility>

#include "platform/file_paths.h"

namespace Tablebases {

// Cuts the path list into directories at every separator, and moves a mapped view from one handle
// to another so that a single handle is left to unmap it.
std::vector<std::string> splitPathList(const std::string& paths) {
    std::vector<std::string> directories;
    if (paths == "<empty>")
        return directories;
    std::string piece;
    // The appended separator ends the last piece too, which would otherwise be lost.
    for (char c : paths + PathListSeparators[0]) {
        if (!std::strchr(PathListSeparators, c)) {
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
        // The old view goes first: once its pointer is overwritten nothing could unmap it.
        unmap();
        bytes = std::exchange(other.bytes, nullptr);
        length = std::exchange(other.length, 0);
    }
    return *this;
}

}  // namespace Tablebases
