// The bytes of the default network linked into the program.
#include "nnue/embedded_network.h"

#include <cstdint>

// Defined by embedded_network.S.
extern "C" const char CorvatineEmbeddedNetwork[];
extern "C" const std::uint64_t CorvatineEmbeddedNetworkSize;

namespace Eval::NNUE {

std::string_view embeddedNetwork() {
    return {CorvatineEmbeddedNetwork, std::size_t(CorvatineEmbeddedNetworkSize)};
}

}  // namespace Eval::NNUE
