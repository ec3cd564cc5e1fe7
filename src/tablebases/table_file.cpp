// The path list and the mapped-file handle, the same on every system.
#include "tablebases/table_file.h"

#include <cstring>
#include <set>
#include <unordered_set>
#include <utility>

#include "platform/file_paths.h"

namespace Tablebases {

std::vector<std::string> splitPathList(const std::string& paths) {
    std::vector<std::string> directories;
    if (paths == "<empty>")
        return directories;
    std::unordered_set<std::string> seen;
    std::string piece;
    // The appended separator ends the last piece like the others; without it "a;b" would give only
    // "a".
    for (char c : paths + PathListSeparators[0]) {
        if (!std::strchr(PathListSeparators, c)) {
            piece += c;
            continue;
        }
        // Pieces are compared as text, so "/tb" and "/tb/" both pass here; tableDirectories drops
        // the second by its identity.
        if (!piece.empty() && seen.insert(piece).second)
            directories.push_back(piece);
        piece.clear();
    }
    return directories;
}

std::vector<std::string> tableDirectories(const std::string& paths) {
    std::vector<std::string> directories;
    // Keyed by identity rather than name, so the first spelling given is the one kept.
    std::set<DirectoryIdentity> seen;
    for (std::string& directory : splitPathList(paths))
        if (const std::optional<DirectoryIdentity> identity = directoryIdentity(directory);
            identity && seen.insert(*identity).second)
            directories.push_back(std::move(directory));
    return directories;
}

// Emptying the source leaves one owner; otherwise both destructors would unmap the same bytes.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : bytes(std::exchange(other.bytes, nullptr)), length(std::exchange(other.length, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    // On self-assignment, unmap() would release the very mapping to be kept.
    if (this != &other) {
        unmap();
        bytes = std::exchange(other.bytes, nullptr);
        length = std::exchange(other.length, 0);
    }
    return *this;
}

}  // namespace Tablebases
