// Move-path counting for checking the board code.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"

// Deeper counts would never finish, and every level keeps a move list and a state record on
// the search thread's stack.
constexpr Depth MaxPerftDepth = MaxPly;

// Prints one line per root move ("e2e4: 20") in generation order, then the total, and returns
// the total. A depth outside 1..MaxPerftDepth is refused with a message and counts nothing.
// Once `stop` is set the count ends at once: the move being counted gets no line, and a
// message with the incomplete total replaces the total's lines.
std::uint64_t rootPerft(Position& pos, Depth depth, const std::atomic<bool>& stop);
