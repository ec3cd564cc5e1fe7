// The command loop: reads UCI and console commands and turns their words into calls on the
// subsystems. The handlers are public so that the benchmark can run its list through them.
#pragma once

#include <iosfwd>
#include <string>

#include "board/position.h"
#include "search/search_limits.h"

// Reads commands from standard input until "quit" or its end; with command-line arguments runs
// them once as one command instead.
void commandLoop(int argc, char* argv[]);

// Runs one command line on the loop's position and state list; false when it was "quit".
bool executeCommand(const std::string& line, Position& pos, PositionStateListPtr& states);

// The owner of every position the command loop sets up. Its caches serve `eval`; they are
// apart from the search threads' so that `eval` during a search shares nothing with it.
PositionOwner* positionOwner();

void setoptionCommand(std::istream& words);
// A FEN that cannot be set up is reported and leaves the position and list untouched.
void positionCommand(Position& pos, std::istream& words, PositionStateListPtr& states);
void goCommand(Position& pos, std::istream& words, PositionStateListPtr& states);
void evalCommand(const Position& pos);

// The words after "go"; an unknown word is skipped, a number that cannot be read ends the
// reading. `ponderMode` tells whether "ponder" was among them.
SearchLimits readSearchLimits(const Position& pos, std::istream& words, bool& ponderMode);
