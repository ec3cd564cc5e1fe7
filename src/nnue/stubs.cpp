// TEMPORARY stand-ins so that other subsystems link before the network code exists.
// The network work deletes this file.
#include "nnue/nnue.h"

namespace Eval::NNUE {
std::string loadedNetworkName;
void init(bool, const std::string&) {}
void verifyNetwork(bool, const std::string&) {}
Value evaluate(const Position&) { return DrawValue; }
}  // namespace Eval::NNUE
