// The network evaluation: loading and checking the network file, and the raw network value.
#pragma once

#include <string>

#include "board/position.h"
#include "nnue/network_reporter.h"
#include "nnue/record_stack.h"

namespace Eval::NNUE {

constexpr const char* DefaultNetworkName = "nn-62ef826d1a6d.nnue";

// Mirrors the "Use NNUE" option: whether the evaluation asks the network at all.
extern bool useNetwork;

// The EvalFile value whose network is held, "None" when none is.
extern std::string loadedNetworkName;

// Sets useNetwork from the option and, when it is on, loads the named network (embedded data
// for the default name, then the working directory, then the program's directory) unless it
// is already held.
void init(bool useNnue, const std::string& evalFile);

// Before every search and `eval`: when a needed network is missing, reports why and ends the
// program; otherwise reports which evaluation is in use.
void verifyNetwork(bool useNnue, const std::string& evalFile, NetworkReporter& reporter);

struct RefreshCache;
struct AccumulatorRecord;

// Raw network output for the side to move (no scaling, no tempo); brings the position's
// accumulators up to date itself, in the records of the line the position is the end of and
// with the calling thread's cache. Needs a held network (verifyNetwork guarantees it).
Value evaluate(const Position& pos, RecordStack<AccumulatorRecord>& accumulators, RefreshCache& cache);

}  // namespace Eval::NNUE
