// One self-play game between two engine processes, refereed move by move.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "adjudication.h"
#include "platform/clock.h"

struct GameConfig {
    std::string enginePath;
    bool chess960 = false;
    int threads = 1;
    int hashMebibytes = 16;
    TimePoint baseTime = 0;  // clock per side in milliseconds; 0 plays fixed nodes instead
    TimePoint increment = 0;
    std::int64_t nodes = 0;
    bool ponder = false;
    int randomPlies = 4;     // random opening plies, so that games differ
    std::string startFen;    // set: every game starts here, without random plies
    std::vector<std::pair<std::string, std::string>> options;  // sent to both engines before the game
    std::uint64_t seed = 1;
    TimePoint tolerance = 300;     // clock overrun still accepted
    TimePoint hangTimeout = 30000; // silence beyond any limit that counts as a hang
    bool verbose = false;
};

struct GameRecord {
    GameEnd end;
    std::vector<std::string> faults;  // empty for a sound game
    int plies = 0;
    int peakHalfmoveClock = 0;  // plies without a capture or pawn move, the longest stretch
    TimePoint worstOverrun = 0;  // largest time used beyond the clock (within the tolerance)
    std::string startFen;
    std::string moves;
    std::vector<std::string> transcript;  // the last lines exchanged, for faults
};

GameRecord playGame(const GameConfig& config);
