// The `bench` command: a fixed list of searches whose total node count fingerprints the
// search and whose speed is the engine's speed figure.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "board/position.h"

// Built-in entries: FENs (optionally followed by moves) and `setoption` lines run as given.
extern const char* const BenchPositions[50];

// The commands of one benchmark run for the words after "bench": hash size, threads, limit
// value, position source ("default", "current" or a file name), limit type and evaluation type.
std::vector<std::string> buildBenchList(const Position& current, std::istream& words);

// Runs the list through the command loop's handlers on its position and state list; progress
// and totals go to standard error.
void runBenchmark(Position& pos, std::istream& words, PositionStateListPtr& states);
