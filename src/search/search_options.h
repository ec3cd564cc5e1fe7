// The option values a search reads, taken from the option table when `go` is given (the
// search layer does not see the table itself).
#pragma once

#include <string>

#include "nnue/nnue.h"

// The defaults of the options, as the option table gives them.
constexpr int FullStrengthLevel = 20;  // "Skill Level" at full strength, its default and maximum
// "UCI_Elo": the range GUIs offer, its lowest rating the default.
constexpr int MinElo = 1350;
constexpr int MaxElo = 2850;
constexpr int DefaultElo = MinElo;
constexpr int DefaultContempt = 24;  // centipawns
constexpr int DefaultMoveOverhead = 10;  // milliseconds
constexpr int DefaultSlowMover = 100;  // percent
constexpr int DefaultSyzygyProbeLimit = 7;  // pieces

struct SearchOptions {
    int multiPv = 1;
    int skillLevel = FullStrengthLevel;
    bool limitStrength = false;
    int elo = DefaultElo;
    int contempt = DefaultContempt;
    std::string analysisContempt = "Both";  // compared without regard to case
    bool analyseMode = false;
    int moveOverhead = DefaultMoveOverhead;
    int slowMover = DefaultSlowMover;
    int nodestime = 0;
    bool ponder = false;
    bool showWdl = false;
    int syzygyProbeDepth = 1;
    bool syzygy50MoveRule = true;
    int syzygyProbeLimit = DefaultSyzygyProbeLimit;
    bool useNnue = true;
    std::string evalFile = Eval::NNUE::DefaultNetworkName;
};
