// Where the program was started from: recorded once at start-up, read-only afterwards (the
// network loader looks for files in both directories).
#pragma once

#include <string>

namespace CommandLine {

extern std::string programPath;
extern std::string currentDirectory;  // empty if it could not be read
extern std::string programDirectory;  // always ends with a path separator

void record(int argc, char* argv[]);

}  // namespace CommandLine
