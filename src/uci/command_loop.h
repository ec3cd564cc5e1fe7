// The command loop: reads UCI and console commands and turns their words into calls on the
// engine it owns. Every handler writes its answers to the output sink it is given (standard
// output in the engine, a string stream in the tests); the search threads' lines go to standard
// output.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/position.h"
#include "search/engine.h"
#include "search/search_limits.h"
#include "uci/option_table.h"
#include "uci/search_report_text.h"
#include "uci/waiting_commands.h"

struct EvalCaches;

// What a loop does when its engine reports that it cannot search (a needed network missing).
enum class EngineFailurePolicy {
    EndProgram,  // the program's only engine: the program ends at once with exit status 1
    EndSession,  // one engine among others: this loop ends at its next line, with status 1
};

// Exit statuses of a session.
constexpr int SessionFailed = 1;        // the engine could not search
constexpr int CommandLineRefused = 2;   // the command given on the command line was refused

// One session of commands: the engine they drive, its option table, the position they set up
// and a benchmark run. Nothing of it is shared with another loop in the same process.
class CommandLoop {
public:
    // The options are filled with their defaults; the engine's threads are not started yet.
    // The engine's searches report on `searchOutput` and tell damaged tables on `errorOutput`.
    explicit CommandLoop(EngineFailurePolicy onEngineFailure = EngineFailurePolicy::EndSession,
                         std::ostream& searchOutput = std::cout, std::ostream& errorOutput = std::cerr);
    // Stops a search and a benchmark run still going.
    ~CommandLoop();
    CommandLoop(const CommandLoop&) = delete;
    CommandLoop& operator=(const CommandLoop&) = delete;

    // Reads commands from `in` until "quit" or its end; with command-line arguments runs them
    // once as one command instead. Returns the session's exit status: 0, SessionFailed, or
    // CommandLineRefused when a word of the command line was refused.
    //
    // A command that arrives while a search with a bound of its own runs (depth, nodes, time,
    // mate, perft) and would cut it short ("go", "setoption", "ucinewgame", "bench") waits for
    // its end, and so does every line after it but "stop", "ponderhit" and "quit", which act on
    // the running search at once: "quit" drops what waits, "stop" and "ponderhit" also take
    // their turn after the waiting lines, so that they reach a search one of those starts. An
    // infinite or pondering search has no end of its own: such a command ends it, as "stop"
    // does, and its bestmove comes first.
    int run(int argc, char* argv[], std::istream& in = std::cin, std::ostream& out = std::cout);

    // Runs one command line at once; false when it was "quit". A blank line does nothing.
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
    // A line read by run(): run at once, or held back behind a search (see run); false for "quit".
    bool dispatch(const std::string& line, std::ostream& out);
    // The line waits behind the lines already waiting, counted for "stop".
    void queueLine(const std::string& line);
    // A search of this loop's "go" runs and will end by itself.
    bool searchEndsByItself();
    // The end of the input: what has a bound finishes, a search that would wait for "stop" is stopped.
    void finishAtEndOfInput();
    // "quit", or the session has failed: nothing waits or runs any more.
    void endSession();
    // A refused word or line: reported on `out`, and a command line that holds one fails.
    void refuse(std::ostream& out, const std::string& text);
    // The engine's report of a failure has been written: the policy decides what follows.
    void engineFailed();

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

    EngineFailurePolicy failurePolicy;
    std::atomic<bool> failed{false};
    std::atomic<bool> refusedWords{false};
    // Where the engine's searches report; made before the engine, which reports until it goes.
    ProtocolListener reports;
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
    // The limits of the last "go", as its words gave them.
    SearchLimits lastGo;
    // Where the lines run by run() answer.
    std::ostream* sessionOutput = &std::cout;
    // One command runs at a time, on the loop's thread or on that of the waiting commands.
    std::mutex commandMutex;
    // Lines given to the waiting commands, lines they have run (in the same order), and how many
    // of the first had come before the last "stop": a "go" among those is stopped as soon as it
    // starts (after its first iteration), since the stop was sent after it.
    std::atomic<std::uint64_t> linesQueued{0}, linesRun{0}, linesBeforeStop{0};
    // Last: its thread runs the loop's handlers.
    WaitingCommands waiting;
};

// The words after "go": the limits, whether "ponder" was among them, and whether any word was
// refused. An unknown word is skipped. A value that cannot be read or is out of its range is
// reported on `out` and the rest of the line is still read, as is a word after "searchmoves"
// that is no legal move; when none is, every move is searched. Any clock word makes the
// search timed.
struct GoWords {
    SearchLimits limits;
    bool ponder = false;
    bool refused = false;
};
GoWords readGoWords(const Position& pos, std::istream& words, std::ostream& out);
