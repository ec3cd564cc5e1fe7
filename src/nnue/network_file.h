// Reading a network file: every field is checked and nothing past the stream's end is read.
#pragma once

#include <istream>

#include "nnue/network_parameters.h"

namespace Eval::NNUE {

// Reads a complete network file into fresh memory. On success `into` receives it (its previous
// parameters are released); on any failure `into` is left as it was. The stream must be able
// to seek: its length is checked against the header before the parameters are read.
bool loadNetwork(std::istream& stream, Network& into);

}  // namespace Eval::NNUE
