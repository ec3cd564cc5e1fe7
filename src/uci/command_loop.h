// The command loop: reads UCI and console commands and turns their words into calls on the
// engine it owns. Every handler writes its answers to the output sink it is given (standard
// output in the engine, a string stream in the tests); the search threads' lines go to standard
// output.
#pragma once

#include <atomic>
#include <iosfwd>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board/position.h"
#include "search/engine.h"
#include "search/search_limits.h"
#include "uci/option_table.h"

struct EvalCaches;

// One session of commands: the engine they drive, its option table, the position they set up
// and a benchmark run. Nothing of it is shared with another loop in the same process.
class CommandLoop {
public:
    // The options are filled with their defaults; the engine's threads are not started yet.
    CommandLoop();
    // Stops a benchmark run still going.
    ~CommandLoop();
    CommandLoop(const CommandLoop&) = delete;
    CommandLoop& operator=(const CommandLoop&) = delete;

    // Reads commands from `in` until "quit" or its end; with command-line arguments runs them
    // once as one command instead.
    void run(int argc, char* argv[], std::istream& in = std::cin, std::ostream& out = std::cout);

    // Runs one command line; false when it was "quit". A blank line does nothing.
    bool executeCommand(const std::string& line, std::ostream& out);

    void setoptionCommand(std::istream& words, std::ostream& out);
    // A FEN that cannot be set up is reported and leaves the position and list untouched.
    void positionCommand(std::istream& words, std::ostream& out);
    void goCommand(std::istream& words, std::ostream& out);
    void evalCommand(std::ostream& out);
    // Starts the benchmark list built from the words after "bench" on a thread of its own and
    // returns; the list runs through the loop's handlers, one search after the other, and the
    // next command other than "isready" ends it. Progress and totals go to standard error;
    // refused words are reported on `out` and run nothing.
    void benchCommand(std::istream& words, std::ostream& out);

    Engine& engine() { return searchEngine; }
    OptionTable& options() { return optionTable; }
    const Position& position() const { return pos; }
    // The state records of the position's moves; the search takes them over when it starts.
    const PositionStateList* stateList() const { return states.get(); }

private:
    bool chess960() const;
    // One command line, without the benchmark's hand-over (the benchmark's own lines come here).
    bool runCommand(const std::string& line, std::ostream& out);

    // A benchmark runs on a thread of its own, so that the loop goes on reading: "stop" and
    // "quit" end it, the end of input lets it finish, "isready" is answered meanwhile, and any
    // other command ends it before running. It works on the loop's position and list, which
    // the loop leaves alone until the run has ended.
    void startBench(std::vector<std::string> list, std::ostream& out);
    // Stops the run and waits for it; a run that ended by itself is only collected.
    void stopBench();
    // Waits for the run to end by itself (a benchmark given on the command line).
    void finishBench();
    void runBench(const std::vector<std::string>& list, std::ostream& out);

    // The option actions act on the engine, so it is made first and goes last.
    Engine searchEngine;
    OptionTable optionTable;
    // The owner of every position the loop sets up.
    PositionOwner positionOwner;
    Position pos;
    PositionStateListPtr states;
    // The caches of `eval`, made at its first use: apart from the search threads' so that
    // `eval` during a search shares nothing with it.
    std::unique_ptr<EvalCaches> evalCaches;
    std::thread benchRunner;
    std::atomic<bool> benchStopped{false};
};

// The words after "go"; an unknown word is skipped. A value that cannot be read or is out of
// its range is reported on `out` and the rest of the line is still read. Any clock word makes
// the search timed. `ponderMode` tells whether "ponder" was among them.
SearchLimits readSearchLimits(const Position& pos, std::istream& words, bool& ponderMode, std::ostream& out);
