// How a finished game is written out: its result, its fault report and its log line.
#pragma once

#include <ostream>
#include <string>

#include "game.h"

const char* outcomeText(GameOutcome o);  // "1-0", "0-1", "1/2-1/2" or "*"

// Why the game ended: the rule or resignation on the board, or else the first fault.
std::string endReason(const GameRecord& record);

// The faults of a game under a heading, with where it began, its moves and the last lines
// exchanged with the engines.
void printFaultReport(std::ostream& out, const std::string& heading, const GameRecord& record);

// One line for the game log, empty for a game that a fault stopped before its end:
//   <fen after the opening>;<1, 0 or 0.5 for white>;<move> <score> <move> <score> ...
// where each score is the mover's (see PlayedMove).
std::string logLine(const GameRecord& record);
