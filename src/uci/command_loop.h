// The command loop: reads UCI and console commands and turns their words into calls on the
// subsystems. Every handler writes its answers to the output sink it is given (standard output
// in the engine, a string stream in the tests); the search threads' lines go to standard output.
#pragma once

#include <iosfwd>
#include <iostream>
#include <string>

#include "board/position.h"
#include "search/search_limits.h"

// Reads commands from `in` until "quit" or its end; with command-line arguments runs them once
// as one command instead.
void commandLoop(int argc, char* argv[], std::istream& in = std::cin, std::ostream& out = std::cout);

// Runs one command line on the loop's position and state list; false when it was "quit". A
// blank line does nothing.
bool executeCommand(const std::string& line, Position& pos, PositionStateListPtr& states, std::ostream& out);

// The owner of every position the command loop sets up.
PositionOwner* positionOwner();

class Engine;
// The engine the command loop drives; its options are the table in engine_options.h.
Engine& loopEngine();

void setoptionCommand(std::istream& words, std::ostream& out);
// A FEN that cannot be set up is reported and leaves the position and list untouched.
void positionCommand(Position& pos, std::istream& words, PositionStateListPtr& states, std::ostream& out);
void goCommand(Position& pos, std::istream& words, PositionStateListPtr& states, std::ostream& out);
void evalCommand(const Position& pos, std::ostream& out);
// Starts the benchmark list built from the words after "bench" on a thread of its own and
// returns; the list runs through the loop's handlers, one search after the other, and the next
// command other than "isready" ends it. Progress and totals go to standard error; refused
// words are reported on `out` and run nothing.
void benchCommand(Position& pos, std::istream& words, PositionStateListPtr& states, std::ostream& out);

// The words after "go"; an unknown word is skipped. A value that cannot be read or is out of
// its range is reported on `out` and the rest of the line is still read. Any clock word makes
// the search timed. `ponderMode` tells whether "ponder" was among them.
SearchLimits readSearchLimits(const Position& pos, std::istream& words, bool& ponderMode, std::ostream& out);
