// What the network check reports to the layer that runs it: the evaluation in use, or why the
// network that is needed is not held.
#pragma once

#include <string>

namespace Eval::NNUE {

class NetworkReporter {
public:
    virtual ~NetworkReporter() = default;

    // `network` tells the network named `evalFile` evaluates; otherwise the classical evaluation.
    virtual void onEvaluationInUse(bool network, const std::string& evalFile) = 0;
    // The network named `evalFile` is needed but not held, for the reason `why`: the search or
    // evaluation that asked cannot run. What follows is for the layer that asked to decide.
    virtual void onNetworkMissing(const std::string& evalFile, const std::string& why) = 0;
};

}  // namespace Eval::NNUE
