// Runs whole searches through the thread pool, as the command loop does, and collects what
// they print. The pool is created once for the search tests (see search_runner.cpp).
#pragma once

#include <string>
#include <vector>

#include "board/position.h"
#include "search/search_limits.h"
#include "search/search_options.h"

// The game: a FEN, then moves in coordinate notation.
struct GameSetup {
    std::string fen;
    std::vector<std::string> moves;
};

// Limits of a search to the given depth.
SearchLimits depthLimit(int depth);

// Options for the tests: the classical evaluation, so no network is needed.
SearchOptions testOptions();

// Starts the search of `game` on the pool, timed from now, and returns at once; output goes
// to stdout.
void startSearch(const GameSetup& game, const SearchLimits& limits, const SearchOptions& options = testOptions(),
                 bool ponder = false);

// Starts a search, waits for it to finish and returns its output lines.
std::vector<std::string> searchLines(const GameSetup& game, const SearchLimits& limits,
                                     const SearchOptions& options = testOptions());

std::vector<std::string> splitLines(const std::string& text);

// The lines that begin with `prefix`.
std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, const std::string& prefix);

// The word after `key` in a line ("" when absent), e.g. wordAfter(line, "nodes").
std::string wordAfter(const std::string& line, const std::string& key);

// Clears the table and histories so that a search repeats exactly.
void clearSearch();
