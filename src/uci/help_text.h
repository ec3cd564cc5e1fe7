// The summary printed by `help` and `corvatine --help`, from which the manual page is made.
#pragma once

#include <string>

#include "uci/option_table.h"

// The commands, the console commands and the options of the table, one per line.
std::string helpText(const OptionTable& options);
