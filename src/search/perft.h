// Move-path counting for checking the board code.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "search/search_listener.h"

// Deeper counts would never finish, and every level keeps a move list and a state record on
// the search thread's stack.
constexpr Depth MaxPerftDepth = MaxPly;

// Reports one count per root move in generation order, then the total, and returns the total.
// A depth outside 1..MaxPerftDepth is refused and counts nothing. Once `stop` is set the count
// ends at once: the move being counted gets no count, and the total is reported as stopped.
std::uint64_t rootPerft(Position& pos, Depth depth, const std::atomic<bool>& stop, SearchListener& listener);
