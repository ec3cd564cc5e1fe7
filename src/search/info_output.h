// Text forms of search values and the block of `info` lines printed after each iteration.
// Everything here returns text; the caller writes it under the output lock.
#pragma once

#include <string>

#include "board/position.h"
#include "platform/clock.h"

class Thread;

// Search time after which the search reports more than each iteration's final lines (the move
// it is on, aspiration fail highs and lows, every MultiPV line), in milliseconds.
constexpr TimePoint ReportDelayMs = 3000;

// "cp N" for ordinary values, "mate N" (moves, negative when being mated) near mate.
std::string scoreText(Value v);

// Expected win chance in per mille for the side with value v at the given game ply.
int winRate(Value v, int ply);

// " wdl W D L" for value v at the given game ply.
std::string wdlText(Value v, int ply);

// One `info ... pv ...` line per MultiPV line for the thread's root; lines are joined by "\n"
// with no newline after the last.
std::string pvLines(const Thread& thread, Depth depth, Value alpha, Value beta);
