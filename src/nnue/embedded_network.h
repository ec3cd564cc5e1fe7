// The default network, linked into the program as a complete network file.
#pragma once

#include <string_view>

namespace Eval::NNUE {

std::string_view embeddedNetwork();

}  // namespace Eval::NNUE
