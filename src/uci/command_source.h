// Where the command loop's lines come from: its input, and in a cluster run rank 0's input on
// every rank, in the order rank 0 read it.
#pragma once

#include <iosfwd>
#include <string>

// The next command line; false at the end of the input.
bool nextCommandLine(std::istream& in, std::string& line);
