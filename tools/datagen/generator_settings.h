// What a data-generation run plays: search limit, openings, adjudication and evaluation.
// A run is fully described by these settings and its seed.
#pragma once

#include <cstdint>
#include <string>

struct GeneratorSettings {
    std::uint64_t seed = 1;
    std::int64_t games = 1000;
    int workers = 0;             // 0: one per core
    std::int64_t nodes = 6000;   // per move; 0 leaves only the depth limit
    int depth = 0;               // per move; 0 leaves only the node limit
    int hashMebibytes = 16;
    int minRandomPlies = 6;
    int maxRandomPlies = 10;
    int chess960Percent = 0;     // share of games started from a random Chess960 array
    int startBound = 300;        // centipawns: starts whose first search scores beyond it are dropped
    int resignScore = 2000;      // centipawns held by both sides' searches for resignPlies plies
    int resignPlies = 6;
    int drawScore = 8;           // centipawns within which drawPlies consecutive scores draw...
    int drawPlies = 12;
    int drawFromPly = 80;        // ... once the game is this long
    int plyCap = 400;            // a game this long is a draw
    std::string networkFile;     // empty: the classical evaluation
    std::string syzygyPath = "<empty>";
};
