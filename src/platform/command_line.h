// Where the program was started from: recorded once at start-up, read-only afterwards (the
// network loader looks for files in both directories).
#pragma once

#include <string>

namespace CommandLine {

extern std::string programPath;
extern std::string currentDirectory;  // empty if it could not be read
extern std::string programDirectory;  // always ends with a path separator

// The program's directory is the one the system names for the running program; only where it
// names none is it taken from argv[0] (a program found through PATH has no directory there).
void record(int argc, char* argv[]);

// The directory of a program started as `path` from `workingDirectory`, ending with a separator.
std::string directoryOf(const std::string& path, const std::string& workingDirectory);

// The running program's file as the system names it (/proc/self/exe, GetModuleFileNameW);
// empty when it cannot tell.
std::string executablePath();

}  // namespace CommandLine
