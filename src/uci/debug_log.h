// The debug log: a copy of every line read from standard input (prefixed ">> ") and written
// to standard output (prefixed "<< "), in the order they passed.
#pragma once

#include <string>

// Logs to the named file (replacing its content) from now on, in place of a log already open;
// an empty name ends logging. Returns why the file cannot be the log (it is not a regular
// file, or cannot be opened), and then the log stays as it was; empty on success. An open log
// is closed when the program exits.
std::string startDebugLog(const std::string& fileName);
