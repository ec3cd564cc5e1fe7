// Records the program's path, the working directory and the program's directory at start-up.
#include "platform/command_line.h"

#include <unistd.h>  // getcwd: the C runtime's narrow-character query on Windows too

#include <vector>

#include "platform/file_paths.h"

namespace CommandLine {

std::string programPath;
std::string currentDirectory;
std::string programDirectory;

std::string directoryOf(const std::string& path, const std::string& workingDirectory) {
    // Both separators are accepted when cutting, so paths written either way work.
    const std::string here = std::string(".") + PathSeparator;
    std::size_t cut = path.find_last_of("\\/");
    std::string directory = cut == std::string::npos ? here : path.substr(0, cut + 1);

    // A program started by a bare or relative name is found again from the working directory
    // (kept relative when the working directory is unknown).
    bool relative = directory.rfind("./", 0) == 0 || directory.rfind(".\\", 0) == 0;
    if (relative && !workingDirectory.empty())
        directory = workingDirectory + directory.substr(1);
    return directory;
}

void record(int argc, char* argv[]) {
    programPath = argc > 0 && argv[0] ? argv[0] : "";

    std::vector<char> buffer(40000);
    currentDirectory = getcwd(buffer.data(), int(buffer.size())) ? buffer.data() : "";

    const std::string executable = executablePath();
    programDirectory = directoryOf(executable.empty() ? programPath : executable, currentDirectory);
}

}  // namespace CommandLine
