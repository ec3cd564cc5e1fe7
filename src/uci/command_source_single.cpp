// One engine reads its own input.
#include "uci/command_source.h"

#include "uci/input_text.h"

bool nextCommandLine(std::istream& in, std::string& line) { return readCommandLine(in, line); }
