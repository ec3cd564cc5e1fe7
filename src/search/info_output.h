// The records of an iteration's lines: scores with their bounds, win-draw-loss chances, the
// counters and the principal variations, as the listener receives them.
#pragma once

#include <vector>

#include "board/position.h"
#include "platform/clock.h"
#include "search/search_listener.h"

class Thread;

// Search time after which the search reports more than each iteration's final lines (the move
// it is on, aspiration fail highs and lows, every MultiPV line), in milliseconds.
constexpr TimePoint ReportDelayMs = 3000;

// Expected win chance in per mille for the side with value v at the given game ply.
int winRate(Value v, int ply);

// The chances for value v at the given game ply.
WinDrawLoss winDrawLoss(Value v, int ply);

// One record per MultiPV line of the thread's root; a move not reached yet at depth 1 has none.
std::vector<PvLine> pvLines(const Thread& thread, Depth depth, Value alpha, Value beta);
