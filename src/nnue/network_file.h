// Reading a network file: every field is checked and nothing past the stream's end is read.
#pragma once

#include <istream>

#include "nnue/network_parameters.h"

namespace Eval::NNUE {

// Reads a complete network file into fresh memory. On success `into` receives it (its previous
// parameters are released); on any failure `into` is left as it was.
bool loadNetwork(std::istream& stream, Network& into);

}  // namespace Eval::NNUE
