// A match between two engine setups: game pairs from one opening each, colours reversed
// within the pair, scored from the first engine's view with an Elo estimate.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "game.h"

struct MatchSetup {
    std::string modeName;  // for the header
    GameConfig game;       // limits, hash, threads, variant; its engines and seed are set per game
    EngineSetup first, second;  // each named
    int pairs = 1;
    std::vector<std::string> openings;  // start FENs, one per pair in turn; empty: game.startFen or random plies
    std::uint64_t seed = 1;            // pair p's opening is drawn from mixSeed(seed, p)
    int concurrency = 1;
    int progressEvery = 10;  // a progress line after every so many finished games
    bool showMoves = false;  // a line per game with its moves
    std::ostream* log = nullptr;  // the game log (see logLine), if any
    std::string pgnPath;          // every game appended as PGN, if set
    std::string event = "?";      // its Event tag
};

// Plays the match and prints progress and the summary; the exit status: 1 when any game had a fault.
int playMatch(const MatchSetup& setup);
