// Records the program's path, the working directory and the program's directory at start-up.
#include "platform/command_line.h"

#include <unistd.h>  // getcwd: the C runtime's narrow-character query on Windows too

#include <vector>

#include "platform/file_paths.h"

namespace CommandLine {

std::string programPath;
std::string currentDirectory;
std::string programDirectory;

void record(int argc, char* argv[]) {
    programPath = argc > 0 && argv[0] ? argv[0] : "";

    std::vector<char> buffer(40000);
    currentDirectory = getcwd(buffer.data(), int(buffer.size())) ? buffer.data() : "";

    // Both separators are accepted when cutting, so paths written either way work.
    const std::string here = std::string(".") + PathSeparator;
    std::size_t cut = programPath.find_last_of("\\/");
    programDirectory = cut == std::string::npos ? here : programPath.substr(0, cut + 1);

    // A program started by a bare or relative name is found again from the working directory
    // (kept relative when the working directory is unknown).
    bool relative = programDirectory.rfind("./", 0) == 0 || programDirectory.rfind(".\\", 0) == 0;
    if (relative && !currentDirectory.empty())
        programDirectory = currentDirectory + programDirectory.substr(1);
}

}  // namespace CommandLine
