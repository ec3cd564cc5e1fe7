// The engine's option table and the actions its options trigger.
#pragma once

#include "search/search_options.h"
#include "uci/option_table.h"

class Engine;

// Adds every option with its default, in listing order; no action runs. The on-change actions
// are wired here, and only here; they act on `engine`, which must outlive the table's use.
void fillOptions(OptionTable& table, Engine& engine);

// The values a search reads, taken from the table when `go` is given.
SearchOptions searchOptions(const OptionTable& table);
