// The running program's own file on Linux, as the kernel knows it.
#include "platform/command_line.h"

#include <unistd.h>

#include <vector>

namespace CommandLine {

std::string executablePath() {
    std::vector<char> buffer(4096);
    while (true) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return "";
        if (std::size_t(length) < buffer.size())
            return std::string(buffer.data(), std::size_t(length));
        buffer.resize(buffer.size() * 2);  // the name may have been cut: try again with more room
    }
}

}  // namespace CommandLine
