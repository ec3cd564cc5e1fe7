// Reading a network file: every field is checked and nothing past the stream's end is read.
#pragma once

#include <istream>
#include <string>

#include "nnue/network_parameters.h"

namespace Eval::NNUE {

// Reads a complete network file into fresh memory. On success `into` receives it (its previous
// parameters are released) and the result is empty; on any failure `into` is left as it was
// and the result says what is wrong and where, e.g. "wrong layer hash 0x... at offset 21004816,
// expected 0x63337156". The stream must be able to seek: its length is checked against the
// header before the parameters are read.
std::string loadNetwork(std::istream& stream, Network& into);

}  // namespace Eval::NNUE
