// The debug log: a copy of every line read from standard input (prefixed ">> ") and written
// to standard output (prefixed "<< "), in the order they passed.
#pragma once

#include <string>

// Starts logging to the named file (replacing its content) when no log is open; an empty name
// closes an open log. A name while a log is open changes nothing. A file that cannot be opened
// is reported in an "info string" line and logging stays off. An open log is closed when the
// program exits.
void startDebugLog(const std::string& fileName);
