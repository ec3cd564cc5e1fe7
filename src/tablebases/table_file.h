// Finding tablebase files on the path list and mapping them read-only into memory; each
// system opens and maps them its own way (table_file_linux.cpp, table_file_windows.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Tablebases {

// The directories of a path list: ";" separates them, on Linux ":" too (on Windows a colon
// belongs to a drive letter); empty pieces and "<empty>" name none, and a piece given again
// counts once.
std::vector<std::string> splitPathList(const std::string& paths);

// Where a directory lives on its file system (device and inode, or volume and file index):
// two names of one directory ("/tb", "/tb/", a link) have the same.
struct DirectoryIdentity {
    std::uint64_t device;
    std::uint64_t file;
    bool operator<(const DirectoryIdentity& other) const {
        return device != other.device ? device < other.device : file < other.file;
    }
};

// The identity of a directory, or nothing when the name is not an existing directory.
std::optional<DirectoryIdentity> directoryIdentity(const std::string& directory);

// The directories of a path list that exist, each directory once under the name it is first
// given: every table lookup tries each of them.
std::vector<std::string> tableDirectories(const std::string& paths);

// A read-only mapping of a whole file; unmapped when destroyed.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const std::uint8_t* data, std::size_t size) : bytes(data), length(size) {}
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() { unmap(); }

    const std::uint8_t* data() const { return bytes; }
    std::size_t size() const { return length; }
    void unmap();

private:
    const std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
};

// A tablebase file opened from the first directory of the list that holds it.
class TBFile {
public:
    TBFile(const std::vector<std::string>& directories, const std::string& name);
    TBFile(const TBFile&) = delete;
    TBFile& operator=(const TBFile&) = delete;
    ~TBFile();

    bool isOpen() const { return handle != NoHandle; }
    const std::string& fullName() const { return path; }
    std::uint64_t size() const;
    // Maps the whole open file (ends the program when the system refuses) and closes it.
    MappedFile mapWhole();

private:
    // The system's file descriptor or handle; -1 is "none" on both Linux and Windows.
    static constexpr std::intptr_t NoHandle = -1;
    std::intptr_t handle = NoHandle;
    std::string path;
};

}  // namespace Tablebases
