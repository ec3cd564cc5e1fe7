// The running program's own file on Windows, as the system knows it.
#include "platform/command_line.h"

#include <windows.h>

#include <vector>

namespace CommandLine {

std::string executablePath() {
    std::vector<wchar_t> wide(MAX_PATH);
    while (true) {
        const DWORD length = GetModuleFileNameW(nullptr, wide.data(), DWORD(wide.size()));
        if (length == 0)
            return "";
        if (length < wide.size()) {
            // The file functions this program uses take names in the ANSI code page; a name it
            // cannot hold is not used (the path from the command line stands instead).
            BOOL lossy = FALSE;
            const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(length), nullptr, 0, nullptr, &lossy);
            if (bytes <= 0 || lossy)
                return "";
            std::string narrow(std::size_t(bytes), '\0');
            WideCharToMultiByte(CP_ACP, 0, wide.data(), int(length), narrow.data(), bytes, nullptr, nullptr);
            return narrow;
        }
        wide.resize(wide.size() * 2);  // cut at the buffer's end: try again with more room
    }
}

}  // namespace CommandLine
