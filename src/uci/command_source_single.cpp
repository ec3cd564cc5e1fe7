// One engine reads its own input.
#include "uci/command_source.h"

#include <istream>

bool nextCommandLine(std::istream& in, std::string& line) { return bool(std::getline(in, line)); }
