// The network evaluation: loading and checking the network file, and the raw network value.
#pragma once

#include <memory>
#include <string>

#include "board/position.h"
#include "nnue/network_parameters.h"
#include "nnue/network_reporter.h"
#include "nnue/record_stack.h"

namespace Eval::NNUE {

constexpr const char* DefaultNetworkName = "nn-62ef826d1a6d.nnue";

// Which evaluation an engine uses and the network it holds. The weights never change once
// loaded, so engines that copy the choice share one network's memory.
struct NetworkChoice {
    bool useNetwork = false;          // mirrors the "Use NNUE" option
    std::string loadedName = "None";  // the EvalFile value whose network is held, "None" when none is
    // The last network loaded, kept when a later load fails; read without locks by every search thread.
    std::shared_ptr<const Network> weights;
    // Kept apart from the name, so that an EvalFile literally called "None" is not taken as held.
    bool held = false;
    std::string loadFailure;  // why the last network asked for is not held

    bool holds(const std::string& name) const { return held && loadedName == name; }
    // The network the evaluation asks, or null for the classical evaluation alone.
    const Network* inUse() const { return useNetwork && held ? weights.get() : nullptr; }
};

// Sets useNetwork from the option and, when it is on, loads the named network (embedded data
// for the default name, then the working directory, then the program's directory) unless it
// is already held.
void init(NetworkChoice& choice, bool useNnue, const std::string& evalFile);

// Before every search and `eval`: when a needed network is missing, reports why and returns
// false (the caller cannot evaluate); otherwise reports which evaluation is in use.
bool verifyNetwork(const NetworkChoice& choice, bool useNnue, const std::string& evalFile, NetworkReporter& reporter);

struct RefreshCache;
struct AccumulatorRecord;

// The network's raw output for the side to move (no scaling, no tempo); brings the position's
// accumulators up to date itself, in the records of the line the position is the end of and
// with the calling thread's cache.
Value evaluate(const Network& network, const Position& pos, RecordStack<AccumulatorRecord>& accumulators,
               RefreshCache& cache);

}  // namespace Eval::NNUE
