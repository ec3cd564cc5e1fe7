// The debug log: a copy of every command line read (prefixed ">> ") and every line written to
// standard output (prefixed "<< "), each line whole, in the order they passed.
#pragma once

#include <string>

// Logs to the named file (replacing its content) from now on, in place of a log already open;
// an empty name ends logging. Returns why the file cannot be the log (it is not a regular
// file, or cannot be opened), and then the log stays as it was; empty on success. An open log
// is closed when the program exits.
std::string startDebugLog(const std::string& fileName);

// A line the command loop has read, as it was read; nothing while no log is open.
void logInputLine(const std::string& line);
