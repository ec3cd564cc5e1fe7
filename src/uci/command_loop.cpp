// The command loop: reads commands, hands their words to the subsystems and writes the
// answers to the loop's output sink.
#include "uci/command_loop.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "board/move_text.h"
#include "eval/eval_caches.h"
#include "eval/evaluate.h"
#include "nnue/nnue.h"
#include "platform/clock.h"
#include "platform/cluster.h"
#include "platform/fatal_error.h"
#include "platform/sync_output.h"
#include "search/perft.h"
#include "search/engine.h"
#include "tablebases/tablebases.h"
#include "uci/benchmark.h"
#include "uci/command_source.h"
#include "uci/engine_options.h"
#include "uci/debug_log.h"
#include "uci/help_text.h"
#include "uci/identification.h"
#include "uci/input_text.h"
#include "uci/search_report_text.h"
#include "uci/number_text.h"

namespace {

// Turns lines of text into calls on the engine. On the loop's thread, run reads a line,
// executeCommand ends a benchmark still going unless the line is "isready", and runCommand picks
// the handler by the first word. The position command fills pos and states; go passes both to the
// search threads and does not wait for the result. A benchmark feeds its lines to runCommand from
// a second thread, so pos and states have two possible users, and joining benchRunner is what
// gives them back to the loop's thread. Refused values are reported as text and the session goes
// on.
std::string restOfLine(std::istream& words) {
    std::string text;
    for (std::string word; words >> word;)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// A whole reply under the output lock. The text is made before the lock is taken: making it
// may report (a damaged table's first probe), and the report takes the lock itself.
void writeReply(std::ostream& out, const std::string& text) {
    out << SyncOutput::Lock << text << std::endl << SyncOutput::Unlock;
}

void infoString(std::ostream& out, const std::string& text) { writeReply(out, "info string " + text); }

std::string firstWord(const std::string& line) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    return word;
}

// Commands that change what a search uses or start one: they would cut a running search short.
bool needsIdleEngine(const std::string& command) {
    return command == "go" || command == "setoption" || command == "ucinewgame" || command == "bench";
}

constexpr const char* ClockWords[] = {"wtime", "btime", "winc", "binc"};
constexpr const char* ZeroMeansNoLimit[] = {"depth", "nodes", "movetime", "mate"};
constexpr const char* GoKeywords[] = {"wtime", "btime",    "winc", "binc",  "movestogo", "depth",      "nodes",
                                   "movetime", "mate", "perft", "infinite", "ponder", "searchmoves"};

bool isOneOf(const std::string& word, const auto& list) {
    return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

// The value after a go word: a whole number within [low, high] goes into the field; anything
// else is reported and leaves the field as it was. A missing value (the line's end or the next
// go word) is reported too and takes nothing from the line.
// Each report is of a word refused.
template <typename T>
void readGoValue(const std::vector<std::string>& words, std::size_t& i, T& field, T low, T high,
                 std::ostream& out, bool& refused) {
    const std::string& name = words[i];
    if (i + 1 == words.size() || isOneOf(words[i + 1], GoKeywords)) {
        infoString(out, "go: " + name + " without a value, ignored");
        refused = true;
        return;
    }
    const std::string& word = words[++i];
    T value;
    if (readWholeNumber(word, value) && value >= low && value <= high) {
        field = value;
        // The protocol's limits have no value that means "none"; 0 is taken as that.
        if (value == 0 && isOneOf(name, ZeroMeansNoLimit)) {
            infoString(out, "go: " + name + " 0 ignored (0 is no limit)");
            refused = true;
        }
    } else {
        infoString(out, "go: " + name + " " + echoText(word) + " ignored, allowed a whole number from " +
                            std::to_string(low) + " to " + std::to_string(high));
        refused = true;
    }
}

// "perft" among the words of `go` (the words after "searchmoves" are moves).
bool asksForPerft(const std::string& text) {
    // Works on the text and not on the parsed limits, because a refused depth leaves no trace
    // there: after "go perft 0" the limits look like those of a plain "go".
    std::istringstream words(text);
    for (std::string word; words >> word && word != "searchmoves";)
        if (word == "perft")
            return true;
    return false;
}

// The castling rights of the FEN that standard chess cannot write apart from a king move (the
// same set-up in Chess960 keeps them) are named.
void reportDroppedCastling(const Position& pos, const std::string& fen, std::ostream& out) {
    PositionState st;
    Position asChess960;
    asChess960.setFromFen(fen, true, &st, nullptr);
    // Rights that the Chess960 reading of the FEN has and the position lacks. If that reading
    // gives K and Q and the position kept K, the Q bit remains and the message names "Q".
    const int dropped = asChess960.currentState()->castlingRights & ~pos.currentState()->castlingRights;
    if (!dropped)
        return;
    std::string letters;
    for (const auto& [right, letter] :
         {std::pair{WhiteCastling & KingSide, 'K'}, {WhiteCastling & QueenSide, 'Q'}, {BlackCastling & KingSide, 'k'},
          {BlackCastling & QueenSide, 'q'}})
        if (dropped & right)
            letters += letter;
    infoString(out, "Castling " + letters + " dropped: in standard chess castling is written as the king's "
                    "step to the c- or g-file, which this king would share with a plain king move; set "
                    "UCI_Chess960 to true to castle from here");
}

}  // namespace

CommandLoop::CommandLoop(EngineFailurePolicy onEngineFailure, std::ostream& searchOutput, std::ostream& errorOutput)
    : failurePolicy(onEngineFailure),
      reports(searchOutput, errorOutput, [this] { engineFailed(); }),
      states(std::make_unique<PositionStateList>(1)),
      waiting([this](const std::string& line) {
                  if (!needsIdleEngine(firstWord(line)))
                      return;
                  bool wait;
                  {
                      std::lock_guard<std::mutex> lock(commandMutex);
                      wait = searchEndsByItself();
                  }
                  if (wait)
                      searchEngine.threads.waitForSearchFinished();
              },
              [this](const std::string& line) {
                  std::lock_guard<std::mutex> lock(commandMutex);
                  executeCommand(line, *sessionOutput);
                  if (++linesRun <= linesBeforeStop && firstWord(line) == "go")
                      searchEngine.threads.stopSearch();
              }) {
    fillOptions(optionTable, searchEngine);
    pos.setFromFen(StartFen, false, &states->back(), &positionOwner);
}

CommandLoop::~CommandLoop() { endSession(); }

void CommandLoop::engineFailed() {
    // The single engine of a program ends it as it always has: the report is out, the status is 1.
    if (failurePolicy == EngineFailurePolicy::EndProgram)
        exitAtOnce(SessionFailed);
    failed = true;
}

void CommandLoop::refuse(std::ostream& out, const std::string& text) {
    refusedWords = true;
    writeReply(out, text);
}

bool CommandLoop::chess960() const { return optionTable["UCI_Chess960"].number() != 0; }

void CommandLoop::startBench(std::vector<std::string> list, std::ostream& out) {
    // Cleared before the thread exists. If the run cleared it itself, it could wipe out a stop
    // requested just after the start.
    benchStopped = false;
    try {
        // The earlier run must have been joined by now, since assigning to a joinable std::thread
        // terminates the program. The list moves into the thread, but `out` is held by reference
        // and has to outlive the run.
        benchRunner = std::thread([this, list = std::move(list), &out] { runBench(list, out); });
    } catch (const std::system_error&) {
        exitWithError("Failed to create a thread for the benchmark.");
    }
}

void CommandLoop::stopBench() {
    // A run that has already ended stays joinable until it is collected, so it passes this test
    // and is joined below as well.
    if (!benchRunner.joinable())
        return;
    // The flag first: a search the run starts after this sees it and is stopped by the run.
    benchStopped = true;
    searchEngine.threads.stopSearch();
    benchRunner.join();
}

void CommandLoop::finishBench() {
    if (benchRunner.joinable())
        benchRunner.join();
}

void CommandLoop::runBench(const std::vector<std::string>& list, std::ostream& out) {
    const std::size_t total = std::size_t(std::count_if(list.begin(), list.end(), isBenchSearchLine));
    TimePoint start = now();
    std::uint64_t nodes = 0;
    // Raised as each position is announced, so one less than it is the number started. A stop
    // during the third search finds 4 here and reports 3, counting the search that was cut short.
    std::size_t positionNumber = 1;
    for (const std::string& line : list) {
        if (benchStopped) {
            std::cerr << "\nBenchmark stopped after " << positionNumber - 1 << " of " << total << " positions"
                      << std::endl;
            break;
        }
        if (isBenchSearchLine(line))
            std::cerr << "\nPosition: " << positionNumber++ << "/" << total << " (" << pos.toFen() << ")" << std::endl;
        // Must not be executeCommand: its stopBench would make this thread try to join itself.
        runCommand(line, out);
        if (line.rfind("go ", 0) == 0) {
            // Closes a gap: stopBench may have called stopSearch just before this line's search
            // began, where it had nothing to stop. The flag was set earlier, so it is seen here
            // and the wait below ends soon.
            if (benchStopped)
                searchEngine.threads.stopSearch();
            // The go handler returns while the search runs. Without this wait the next line would
            // change the position under it and the node count would be read too early.
            searchEngine.threads.waitForSearchFinished();
            nodes += searchEngine.threads.totalNodes();
        } else if (line == "ucinewgame")
            start = now();  // clearing the table is not part of the measurement
    }
    std::cerr << benchSummary(now() - start, nodes) << std::endl;
}

void CommandLoop::setoptionCommand(std::istream& words, std::ostream& out) {
    std::string word, name;
    if (!(words >> word) || word != "name") {
        refuse(out, "info string setoption: the word 'name' is missing, as in: setoption name Hash value 64");
        return;
    }
    while (words >> word && word != "value")
        name += (name.empty() ? "" : " ") + word;
    std::string value = restOfLine(words);

    if (name.empty())
        refuse(out, "info string setoption: no option name after 'name'");
    else if (!optionTable.contains(name))
        refuse(out, "No such option: " + echoText(name));
    else if (std::string refusal = optionTable[name].assign(value); !refusal.empty())
        refuse(out, "info string Option " + name + ": value '" + echoText(value) + "' refused, " + refusal +
                        "; the option keeps its value");
}

void CommandLoop::positionCommand(std::istream& words, std::ostream& out) {
    std::string word, fen;
    words >> word;
    if (word == "startpos") {
        fen = StartFen;
        words >> word;  // "moves"
    } else if (word == "fen") {
        while (words >> word && word != "moves")
            fen += (fen.empty() ? "" : " ") + word;
    } else
        return;

    const bool chess960Mode = chess960();
    if (std::string reason = fenError(fen, chess960Mode); !reason.empty()) {
        refuse(out, "info string Invalid FEN: " + reason);
        return;
    }

    states = std::make_unique<PositionStateList>(1);
    pos.setFromFen(fen, chess960Mode, &states->back(), &positionOwner);
    if (!chess960Mode)
        reportDroppedCastling(pos, fen, out);
    while (words >> word) {
        Move m = moveFromText(pos, word);
        if (m == NoMove) {
            // Interfaces may rely on keeping the moves before it.
            refuse(out, "info string Illegal move " + echoText(word) + ": the position is set up to the move before it");
            break;
        }
        states->emplace_back();
        pos.makeMove(m, states->back(), pos.givesCheck(m));
    }
}

GoWords readGoWords(const Position& pos, std::istream& input, std::ostream& out) {
    GoWords go;
    SearchLimits& limits = go.limits;
    bool& refused = go.refused;
    limits.startTime = now();

    std::vector<std::string> words;
    for (std::string word; input >> word;)
        words.push_back(word);
    constexpr std::int64_t Unbounded = std::numeric_limits<std::int64_t>::max();
    constexpr int IntUnbounded = std::numeric_limits<int>::max();
    std::string unknown;
    bool moveNamed = false;  // "searchmoves" was followed by words
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Any clock word makes the search timed, whatever its value (the time manager brings
        // clocks into its range).
        if (isOneOf(word, ClockWords))
            limits.clockGiven = true;
        if (word == "searchmoves")
            for (++i; i < words.size(); ++i) {
                moveNamed = true;
                if (const Move m = moveFromText(pos, words[i]); m != NoMove)
                    limits.searchmoves.push_back(m);
                else {
                    infoString(out, "go: searchmoves " + echoText(words[i]) + " is not a legal move here");
                    refused = true;
                }
            }
        else if (word == "wtime")
            readGoValue(words, i, limits.time[White], -Unbounded, Unbounded, out, refused);
        else if (word == "btime")
            readGoValue(words, i, limits.time[Black], -Unbounded, Unbounded, out, refused);
        else if (word == "winc")
            readGoValue(words, i, limits.inc[White], -Unbounded, Unbounded, out, refused);
        else if (word == "binc")
            readGoValue(words, i, limits.inc[Black], -Unbounded, Unbounded, out, refused);
        else if (word == "movestogo")
            readGoValue(words, i, limits.movestogo, 0, IntUnbounded, out, refused);
        else if (word == "depth")
            readGoValue(words, i, limits.depth, 0, IntUnbounded, out, refused);
        else if (word == "nodes")
            readGoValue(words, i, limits.nodes, std::int64_t(0), Unbounded, out, refused);
        else if (word == "movetime")
            readGoValue(words, i, limits.movetime, std::int64_t(0), Unbounded, out, refused);
        else if (word == "mate")  // no mate is longer than the search's deepest line
            readGoValue(words, i, limits.mate, 0, int(MaxPly), out, refused);
        else if (word == "perft")
            readGoValue(words, i, limits.perft, 1, int(MaxPerftDepth), out, refused);
        else if (word == "infinite")
            limits.infinite = 1;
        else if (word == "ponder")
            go.ponder = true;
        else
            unknown += " " + word;
    }
    // A list with no legal move would leave the root without moves: the search would report a
    // mate or stalemate that is not there.
    if (moveNamed && limits.searchmoves.empty())
        infoString(out, "go: searchmoves names no legal move here; every move is searched");
    if (!unknown.empty()) {
        infoString(out, "go: unknown words ignored:" + echoText(unknown));
        refused = true;
    }
    return go;
}

void CommandLoop::goCommand(std::istream& words, std::ostream& out) {
    const std::string text = restOfLine(words);
    std::istringstream line(text);
    const GoWords go = readGoWords(pos, line, out);
    if (go.refused)
        refusedWords = true;
    // A count whose depth was refused runs nothing: a search in its place would never end.
    if (!go.limits.perft && asksForPerft(text))
        return;
    lastGo = go.limits;
    searchEngine.threads.startSearch(pos, states, go.limits, searchOptions(optionTable), go.ponder, reports);
}

void CommandLoop::evalCommand(std::ostream& out) {
    PositionStateList evalStates(1);
    Position p;
    p.setFromFen(pos.toFen(), chess960(), &evalStates.back(), &positionOwner);

    const Eval::NNUE::NetworkChoice& network = searchEngine.network;
    if (!Eval::NNUE::verifyNetwork(network, optionTable["Use NNUE"].number() != 0, optionTable["EvalFile"].text(),
                                   reports))
        return;
    if (!evalCaches)
        evalCaches = std::make_unique<EvalCaches>();
    EvalCaches& caches = *evalCaches;
    caches.network = network.inUse();
    std::string text = "\n";  // the breakdown starts with an empty line
    text += Eval::traceEvaluation(p, caches);
    writeReply(out, text);
}

void CommandLoop::benchCommand(std::istream& words, std::ostream& out) {
    std::string refused;
    std::vector<std::string> list = buildBenchList(pos, optionTable, words, refused);
    if (!refused.empty())
        refuse(out, "info string " + refused);
    else
        startBench(std::move(list), out);
}

bool CommandLoop::executeCommand(const std::string& line, std::ostream& out) {
    const std::string command = firstWord(line);
    if (command.empty())
        return true;  // a blank line
    if (command != "isready")
        stopBench();
    return runCommand(line, out);
}

bool CommandLoop::runCommand(const std::string& line, std::ostream& out) {
    std::istringstream words(line);
    std::string command;
    words >> command;

    if (command == "quit" || command == "stop") {
        searchEngine.threads.stopSearch();
        if (command == "quit")
            return false;
    } else if (command == "ponderhit")
        searchEngine.threads.ponderhit();
    else if (command == "ucinewgame")
        searchEngine.threads.clearSearch(optionTable["SyzygyPath"].text(), standardOutputListener());
    else if (command == "uci") {
        std::ostringstream listing;
        listing << "id name " << engineIdentity(true) << "\n" << optionTable << "\nuciok";
        writeReply(out, listing.str());
    } else if (command == "setoption")
        setoptionCommand(words, out);
    else if (command == "go")
        goCommand(words, out);
    else if (command == "position")
        positionCommand(words, out);
    else if (command == "isready")
        writeReply(out, "readyok");
    else if (command == "flip")
        pos.mirrorColours();
    else if (command == "bench")
        benchCommand(words, out);
    else if (command == "d") {
        std::ostringstream board;
        printPosition(board, pos) << Tablebases::tablebaseLines(searchEngine.tablebases, pos);
        writeReply(out, board.str());
    } else if (command == "eval")
        evalCommand(out);
    else if (command == "compiler")
        writeReply(out, buildDescription());
    else if (command == "help" || command == "--help")
        writeReply(out, helpText(optionTable));
    else
        refuse(out, "Unknown command: " + echoText(line));
    return true;
}

bool CommandLoop::searchEndsByItself() {
    // A benchmark's searches are not waited for: the next command ends the run.
    return !benchRunner.joinable() && searchEngine.threads.size() && searchEngine.threads.main()->isBusy() &&
           !searchEngine.threads.main()->ponder && lastGo.bounded();
}

void CommandLoop::queueLine(const std::string& line) {
    ++linesQueued;
    waiting.add(line);
}

bool CommandLoop::dispatch(const std::string& line, std::ostream& out) {
    const std::string command = firstWord(line);
    if (command.empty())
        return true;
    const bool quit = command == "quit";
    if (!waiting.empty()) {
        // Lines wait: this one waits behind them, but these act on the running search at once.
        if (quit || command == "stop") {
            searchEngine.threads.stopSearch();
            // It reaches the searches that waiting lines will start too, or a search with an
            // endless limit would keep every line behind it waiting.
            linesBeforeStop = linesQueued.load();
        } else if (command == "ponderhit")
            searchEngine.threads.ponderhit();
        if (quit)
            return false;
        queueLine(line);
        return true;
    }
    std::unique_lock<std::mutex> lock(commandMutex);
    if (command != "isready")
        stopBench();
    if (needsIdleEngine(command) && searchEndsByItself()) {
        lock.unlock();
        queueLine(line);
        return true;
    }
    return runCommand(line, out);
}

void CommandLoop::endSession() {
    // What waits is dropped first, so that ending the search lets no waiting line start another.
    waiting.drop();
    const bool threads = searchEngine.threads.size() != 0;
    if (threads)
        searchEngine.threads.stopSearch();
    waiting.close();
    std::lock_guard<std::mutex> lock(commandMutex);
    stopBench();
    // A search that a line already running when the lines were dropped has started.
    if (threads)
        searchEngine.threads.stopSearch();
}

void CommandLoop::finishAtEndOfInput() {
    finishBench();
    // In a cluster run rank 0 decides that for every rank.
    if (!searchEngine.threads.size())
        return;
    if (Cluster::isLeader())
        searchEngine.threads.finishOrStopAtEndOfInput();
    else
        searchEngine.threads.waitForSearchFinished();
}

int CommandLoop::run(int argc, char* argv[], std::istream& in, std::ostream& out) {
    sessionOutput = &out;
    failed = false;
    if (argc > 1) {
        std::string line;
        for (int i = 1; i < argc; ++i) {
            if (i > 1)
                line += ' ';
            line += argv[i];
        }
        refusedWords = false;
        executeCommand(line, out);
        // The command line is all the input there is.
        finishAtEndOfInput();
        return failed ? SessionFailed : refusedWords ? CommandLineRefused : EXIT_SUCCESS;
    }

    for (std::string line; nextCommandLine(in, line);) {
        logInputLine(line);
        if (failed || !dispatch(line, out)) {
            endSession();
            return failed ? SessionFailed : EXIT_SUCCESS;
        }
    }
    // End of input, as when a script pipes its commands in: what it asked for with a bound is
    // finished and reported, a search that would wait for "stop" is stopped.
    waiting.waitUntilEmpty();
    finishAtEndOfInput();
    return failed ? SessionFailed : EXIT_SUCCESS;
}
