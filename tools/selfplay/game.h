// One self-play game between two engine processes, refereed move by move.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "adjudication.h"
#include "platform/clock.h"

// One side's engine: the binary and the options it gets after the common ones.
struct EngineSetup {
    std::string path;
    std::vector<std::pair<std::string, std::string>> options;  // sent as setoption before the game
    std::string name;  // label in messages beside the colour; empty for none
};

struct GameConfig {
    EngineSetup engines[ColorCount];  // white's and black's
    bool chess960 = false;
    int threads = 1;
    int hashMebibytes = 16;
    TimePoint baseTime = 0;  // clock per side in milliseconds; 0 plays fixed nodes instead
    TimePoint increment = 0;
    std::int64_t nodes = 0;
    bool ponder = false;
    int randomPlies = 4;     // random opening plies, so that games differ
    std::string startFen;    // set: every game starts here, without random plies
    std::uint64_t seed = 1;
    TimePoint tolerance = 300;     // clock overrun still accepted
    TimePoint hangTimeout = 30000; // silence beyond any limit that counts as a hang
    bool verbose = false;
};

enum class FaultKind { IllegalMove, Protocol, TimeLoss, Crash, Hang };
constexpr int FaultKindCount = 5;

struct Fault {
    Color side;  // whose engine
    FaultKind kind;
    std::string text;
};

// A move an engine chose, with the score of its last "info ... score" for that search, from
// the mover's view: centipawns as printed, "m<n>" for a mate in n (negative when mated), "?"
// when it reported none. An exact score is preferred over a bound.
struct PlayedMove {
    std::string move;
    std::string score;
};

struct GameRecord {
    GameEnd end;                // Ongoing when a fault stopped the game first
    std::vector<Fault> faults;  // empty for a sound game
    int plies = 0;
    int peakHalfmoveClock = 0;  // plies without a capture or pawn move, the longest stretch
    TimePoint worstOverrun = 0;  // largest time used beyond the clock (within the tolerance)
    std::string startFen;
    std::string moves;           // every move from startFen, the random opening plies first
    std::string openingFen;      // the position after the random opening plies
    std::vector<PlayedMove> played;  // the engines' moves from openingFen
    std::vector<std::string> transcript;  // the last lines exchanged, for faults
};

GameRecord playGame(const GameConfig& config);
