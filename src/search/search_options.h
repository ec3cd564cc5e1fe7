// The option values a search reads, taken from the option table when `go` is given (the
// search layer does not see the table itself).
#pragma once

#include <string>

#include "nnue/nnue.h"

struct SearchOptions {
    int multiPv = 1;
    int skillLevel = 20;
    bool limitStrength = false;
    int elo = 1350;
    int contempt = 24;
    std::string analysisContempt = "Both";  // compared without regard to case
    bool analyseMode = false;
    int moveOverhead = 10;
    int slowMover = 100;
    int nodestime = 0;
    bool ponder = false;
    bool showWdl = false;
    int syzygyProbeDepth = 1;
    bool syzygy50MoveRule = true;
    int syzygyProbeLimit = 7;
    bool useNnue = true;
    std::string evalFile = Eval::NNUE::DefaultNetworkName;
};
