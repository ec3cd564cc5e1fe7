// One self-play game between two engine processes, refereed move by move.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "adjudication.h"
#include "platform/clock.h"

enum class Protocol { Uci, Xboard };

// One side's engine: the binary, how to talk to it and the options it gets after the common ones.
struct EngineSetup {
    std::string path;
    std::vector<std::pair<std::string, std::string>> options;  // setoption (UCI) or option (xboard)
    std::string name;  // label in messages beside the colour; empty for none
    std::vector<std::string> arguments;  // on its command line
    Protocol protocol = Protocol::Uci;
    // Not Corvatine: held only to what its protocol promises (legal moves, the clock, no crash
    // or hang), not to Corvatine's own output checks. An xboard engine is always foreign.
    bool foreign = false;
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
    int depth = 0;  // of that score; 0 when unknown
};

struct GameRecord {
    GameEnd end;                // Ongoing when a fault stopped the game first; a resignation ends it too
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

// How the game counts: the outcome on the board (a resignation included), or for a game that a
// fault stopped before its end a loss for the engine whose fault came first, as a tournament
// scores a crash or a time loss. A fault after the end leaves the result on the board.
GameOutcome scoredOutcome(const GameRecord& record);
