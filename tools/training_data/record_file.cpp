// Appending records with plain writes.
#include "record_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Training {

RecordFile::~RecordFile() { close(); }

std::string RecordFile::open(const std::string& path) {
    // O_APPEND puts each write at the file's current end, so earlier records stay.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return fd < 0 ? "cannot open " + path + ": " + std::strerror(errno) : "";
}

bool RecordFile::append(const std::string& record) {
    const char* data = record.data();
    std::size_t size = record.size();
    // A write may take only part: with 60 of 100 bytes taken, the next pass sends 40.
    while (size) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A zero return sets no errno, so the caller gets one here.
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

bool RecordFile::close() {
    if (fd < 0)
        return true;
    const int closed = ::close(fd);
    // Cleared even on failure, so the destructor cannot close a reused descriptor number.
    fd = -1;
    return closed == 0;
}

}  // namespace Training
