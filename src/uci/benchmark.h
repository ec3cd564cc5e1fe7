// The `bench` command: a fixed list of searches whose total node count fingerprints the
// search and whose speed is the engine's speed figure.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "board/position.h"
#include "platform/clock.h"
#include "uci/option_table.h"

// Built-in entries: FENs (optionally followed by moves) and `setoption` lines run as given.
extern const char* const BenchPositions[50];

// The commands of one benchmark run for the words after "bench": hash size, threads, limit
// value, position source ("default", "current" or a file name), limit type and evaluation type.
// A word that is not allowed (or a file that cannot be read) leaves the list empty and `refused`
// telling which word and what is allowed; the hash size and thread count are allowed what the
// `options` allow.
std::vector<std::string> buildBenchList(const Position& current, const OptionTable& options, std::istream& words,
                                        std::string& refused);

// True for the list's lines that run a search or an evaluation: the ones the progress counts.
bool isBenchSearchLine(const std::string& line);

// The closing lines of a run that took `elapsed` milliseconds and searched `nodes` nodes.
std::string benchSummary(TimePoint elapsed, std::uint64_t nodes);
