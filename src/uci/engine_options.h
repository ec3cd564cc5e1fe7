// The engine's option table and the actions its options trigger.
#pragma once

#include "search/search_options.h"
#include "uci/option_table.h"

extern OptionTable Options;

// Adds every option with its default, in listing order; no action runs. The on-change actions
// are wired here, and only here.
void fillOptions(OptionTable& table);

// The values a search reads, taken from the table when `go` is given.
SearchOptions searchOptions(const OptionTable& table);
