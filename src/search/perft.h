// Move-path counting for checking the board code.
#pragma once

#include <cstdint>

#include "board/position.h"

// Prints one line per root move ("e2e4: 20") in generation order and returns the total.
std::uint64_t rootPerft(Position& pos, Depth depth);
