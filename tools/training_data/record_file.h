// The file that training records are appended to, one whole record per write: a run stopped at
// any moment leaves whole records, and a failed write is seen at once, not at a late flush. The
// tools check that the path names a regular file before any work (CommandLine::outputFile).
#pragma once

#include <string>

namespace Training {

class RecordFile {
public:
    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens `path` for appending, creating it; empty on success, else why not.
    std::string open(const std::string& path);
    // False, with errno set, when the record could not be written whole.
    bool append(const std::string& record);
    // False, with errno set, when closing reports a failed write.
    bool close();

private:
    int fd = -1;
};

}  // namespace Training
