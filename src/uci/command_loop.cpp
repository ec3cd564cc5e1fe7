// The command loop: reads commands, hands their words to the subsystems and writes the
// answers to the loop's output sink.
#include "uci/command_loop.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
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
#include "uci/help_text.h"
#include "uci/identification.h"
#include "uci/search_report_text.h"
#include "uci/number_text.h"

namespace {

std::string restOfLine(std::istream& words) {
    std::string text;
    for (std::string word; words >> word;)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

bool chess960Option() { return Options["UCI_Chess960"].number() != 0; }

// The caches of `eval`: apart from the search threads' so that `eval` during a search shares
// nothing with it.
EvalCaches& evalCaches() {
    static const std::unique_ptr<EvalCaches> caches = std::make_unique<EvalCaches>();
    return *caches;
}

void infoString(std::ostream& out, const std::string& text) {
    out << SyncOutput::Lock << "info string " << text << std::endl << SyncOutput::Unlock;
}

// A benchmark runs on a thread of its own, so that the loop goes on reading: "stop" and "quit"
// end it, the end of input lets it finish, "isready" is answered meanwhile, and any other
// command ends it before running. It works on the loop's position and list, which the loop leaves alone until
// the run has ended.
class BenchRun {
public:
    void start(std::vector<std::string> list, Position& pos, PositionStateListPtr& states, std::ostream& out);
    // Stops the run and waits for it; a run that ended by itself is only collected.
    void stop();
    // Waits for the run to end by itself (a benchmark given on the command line).
    void finish() {
        if (runner.joinable())
            runner.join();
    }

private:
    void run(const std::vector<std::string>& list, Position& pos, PositionStateListPtr& states, std::ostream& out);

    std::thread runner;
    std::atomic<bool> stopped{false};
};

BenchRun benchRun;

// One command line, without the benchmark's hand-over (the benchmark's own lines come here).
bool runCommand(const std::string& line, Position& pos, PositionStateListPtr& states, std::ostream& out);

void BenchRun::start(std::vector<std::string> list, Position& pos, PositionStateListPtr& states, std::ostream& out) {
    stopped = false;
    try {
        runner = std::thread([this, list = std::move(list), &pos, &states, &out] { run(list, pos, states, out); });
    } catch (const std::system_error&) {
        exitWithError("Failed to create a thread for the benchmark.");
    }
}

void BenchRun::stop() {
    if (!runner.joinable())
        return;
    // The flag first: a search the run starts after this sees it and is stopped by the run.
    stopped = true;
    loopEngine().threads.stopSearch();
    runner.join();
}

void BenchRun::run(const std::vector<std::string>& list, Position& pos, PositionStateListPtr& states,
                   std::ostream& out) {
    const std::size_t total = std::size_t(std::count_if(list.begin(), list.end(), isBenchSearchLine));
    TimePoint start = now();
    std::uint64_t nodes = 0;
    std::size_t positionNumber = 1;
    for (const std::string& line : list) {
        if (stopped) {
            std::cerr << "\nBenchmark stopped after " << positionNumber - 1 << " of " << total << " positions"
                      << std::endl;
            break;
        }
        if (isBenchSearchLine(line))
            std::cerr << "\nPosition: " << positionNumber++ << "/" << total << " (" << pos.toFen() << ")" << std::endl;
        runCommand(line, pos, states, out);
        if (line.rfind("go ", 0) == 0) {
            if (stopped)
                loopEngine().threads.stopSearch();
            loopEngine().threads.waitForSearchFinished();
            nodes += loopEngine().threads.totalNodes();
        } else if (line == "ucinewgame")
            start = now();  // clearing the table is not part of the measurement
    }
    std::cerr << benchSummary(now() - start, nodes) << std::endl;
}

constexpr const char* ClockWords[] = {"wtime", "btime", "winc", "binc"};
constexpr const char* ZeroMeansNoLimit[] = {"depth", "nodes", "movetime", "mate"};
constexpr const char* GoWords[] = {"wtime", "btime",    "winc", "binc",  "movestogo", "depth",      "nodes",
                                   "movetime", "mate", "perft", "infinite", "ponder", "searchmoves"};

bool isOneOf(const std::string& word, const auto& list) {
    return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

// The value after a go word: a whole number within [low, high] goes into the field; anything
// else is reported and leaves the field as it was. A missing value (the line's end or the next
// go word) is reported too and takes nothing from the line.
template <typename T>
void readGoValue(const std::vector<std::string>& words, std::size_t& i, T& field, T low, T high,
                 std::ostream& out) {
    const std::string& name = words[i];
    if (i + 1 == words.size() || isOneOf(words[i + 1], GoWords)) {
        infoString(out, "go: " + name + " without a value, ignored");
        return;
    }
    const std::string& word = words[++i];
    T value;
    if (readWholeNumber(word, value) && value >= low && value <= high) {
        field = value;
        // The protocol's limits have no value that means "none"; 0 is taken as that.
        if (value == 0 && isOneOf(name, ZeroMeansNoLimit))
            infoString(out, "go: " + name + " 0 ignored (0 is no limit)");
    } else
        infoString(out, "go: " + name + " " + word + " ignored, allowed a whole number from " +
                            std::to_string(low) + " to " + std::to_string(high));
}

// "perft" among the words of `go` (the words after "searchmoves" are moves).
bool asksForPerft(const std::string& text) {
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

PositionOwner* positionOwner() {
    static PositionOwner owner;
    return &owner;
}

Engine& loopEngine() {
    static Engine engine;
    return engine;
}

void setoptionCommand(std::istream& words, std::ostream& out) {
    std::string word, name;
    if (!(words >> word) || word != "name") {
        infoString(out, "setoption: the word 'name' is missing, as in: setoption name Hash value 64");
        return;
    }
    while (words >> word && word != "value")
        name += (name.empty() ? "" : " ") + word;
    std::string value = restOfLine(words);

    if (name.empty())
        infoString(out, "setoption: no option name after 'name'");
    else if (!Options.contains(name))
        out << SyncOutput::Lock << "No such option: " << name << std::endl << SyncOutput::Unlock;
    else if (std::string refusal = Options[name].assign(value); !refusal.empty())
        infoString(out, "Option " + name + ": value '" + value + "' refused, " + refusal + "; the option keeps its value");
}

void positionCommand(Position& pos, std::istream& words, PositionStateListPtr& states, std::ostream& out) {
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

    bool chess960 = chess960Option();
    if (std::string reason = fenError(fen, chess960); !reason.empty()) {
        out << SyncOutput::Lock << "info string Invalid FEN: " << reason << std::endl << SyncOutput::Unlock;
        return;
    }

    states = std::make_unique<PositionStateList>(1);
    pos.setFromFen(fen, chess960, &states->back(), positionOwner());
    if (!chess960)
        reportDroppedCastling(pos, fen, out);
    while (words >> word) {
        Move m = moveFromText(pos, word);
        if (m == NoMove) {
            // Interfaces may rely on keeping the moves before it.
            infoString(out, "Illegal move " + word + ": the position is set up to the move before it");
            break;
        }
        states->emplace_back();
        pos.makeMove(m, states->back(), pos.givesCheck(m));
    }
}

SearchLimits readSearchLimits(const Position& pos, std::istream& input, bool& ponderMode, std::ostream& out) {
    SearchLimits limits;
    limits.startTime = now();
    ponderMode = false;

    std::vector<std::string> words;
    for (std::string word; input >> word;)
        words.push_back(word);
    constexpr std::int64_t Unbounded = std::numeric_limits<std::int64_t>::max();
    constexpr int IntUnbounded = std::numeric_limits<int>::max();
    std::string unknown;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Any clock word makes the search timed, whatever its value (the time manager brings
        // clocks into its range).
        if (isOneOf(word, ClockWords))
            limits.clockGiven = true;
        if (word == "searchmoves")
            for (++i; i < words.size(); ++i) {
                // A word that is no legal move still counts: a list of only such words leaves
                // the root without moves.
                limits.searchmoves.push_back(moveFromText(pos, words[i]));
                if (limits.searchmoves.back() == NoMove)
                    infoString(out, "go: searchmoves " + words[i] + " is not a legal move here");
            }
        else if (word == "wtime")
            readGoValue(words, i, limits.time[White], -Unbounded, Unbounded, out);
        else if (word == "btime")
            readGoValue(words, i, limits.time[Black], -Unbounded, Unbounded, out);
        else if (word == "winc")
            readGoValue(words, i, limits.inc[White], -Unbounded, Unbounded, out);
        else if (word == "binc")
            readGoValue(words, i, limits.inc[Black], -Unbounded, Unbounded, out);
        else if (word == "movestogo")
            readGoValue(words, i, limits.movestogo, 0, IntUnbounded, out);
        else if (word == "depth")
            readGoValue(words, i, limits.depth, 0, IntUnbounded, out);
        else if (word == "nodes")
            readGoValue(words, i, limits.nodes, std::int64_t(0), Unbounded, out);
        else if (word == "movetime")
            readGoValue(words, i, limits.movetime, std::int64_t(0), Unbounded, out);
        else if (word == "mate")  // no mate is longer than the search's deepest line
            readGoValue(words, i, limits.mate, 0, int(MaxPly), out);
        else if (word == "perft")
            readGoValue(words, i, limits.perft, 1, int(MaxPerftDepth), out);
        else if (word == "infinite")
            limits.infinite = 1;
        else if (word == "ponder")
            ponderMode = true;
        else
            unknown += " " + word;
    }
    if (!unknown.empty())
        infoString(out, "go: unknown words ignored:" + unknown);
    return limits;
}

void goCommand(Position& pos, std::istream& words, PositionStateListPtr& states, std::ostream& out) {
    const std::string text = restOfLine(words);
    std::istringstream line(text);
    bool ponderMode;
    SearchLimits limits = readSearchLimits(pos, line, ponderMode, out);
    // A count whose depth was refused runs nothing: a search in its place would never end.
    if (!limits.perft && asksForPerft(text))
        return;
    loopEngine().threads.startSearch(pos, states, limits, searchOptions(Options), ponderMode, standardOutputListener());
}

void evalCommand(const Position& pos, std::ostream& out) {
    PositionStateList states(1);
    Position p;
    p.setFromFen(pos.toFen(), chess960Option(), &states.back(), positionOwner());

    const Eval::NNUE::NetworkChoice& network = loopEngine().network;
    Eval::NNUE::verifyNetwork(network, Options["Use NNUE"].number() != 0, Options["EvalFile"].text(),
                              standardOutputListener());
    EvalCaches& caches = evalCaches();
    caches.network = network.inUse();
    out << SyncOutput::Lock << "\n" << Eval::traceEvaluation(p, caches) << std::endl << SyncOutput::Unlock;
}

void benchCommand(Position& pos, std::istream& words, PositionStateListPtr& states, std::ostream& out) {
    std::string refused;
    std::vector<std::string> list = buildBenchList(pos, words, refused);
    if (!refused.empty())
        infoString(out, refused);
    else
        benchRun.start(std::move(list), pos, states, out);
}

bool executeCommand(const std::string& line, Position& pos, PositionStateListPtr& states, std::ostream& out) {
    std::istringstream words(line);
    std::string command;
    if (!(words >> command))
        return true;  // a blank line
    if (command != "isready")
        benchRun.stop();
    return runCommand(line, pos, states, out);
}

namespace {

bool runCommand(const std::string& line, Position& pos, PositionStateListPtr& states, std::ostream& out) {
    std::istringstream words(line);
    std::string command;
    words >> command;

    if (command == "quit" || command == "stop") {
        loopEngine().threads.stopSearch();
        if (command == "quit")
            return false;
    } else if (command == "ponderhit")
        loopEngine().threads.ponderhit();
    else if (command == "ucinewgame")
        loopEngine().threads.clearSearch(Options["SyzygyPath"].text(), standardOutputListener());
    else if (command == "uci")
        out << SyncOutput::Lock << "id name " << engineIdentity(true) << "\n"
                  << Options << "\nuciok" << std::endl << SyncOutput::Unlock;
    else if (command == "setoption")
        setoptionCommand(words, out);
    else if (command == "go")
        goCommand(pos, words, states, out);
    else if (command == "position")
        positionCommand(pos, words, states, out);
    else if (command == "isready")
        out << SyncOutput::Lock << "readyok" << std::endl << SyncOutput::Unlock;
    else if (command == "flip")
        pos.mirrorColours();
    else if (command == "bench")
        benchCommand(pos, words, states, out);
    else if (command == "d") {
        out << SyncOutput::Lock;
        printPosition(out, pos) << Tablebases::tablebaseLines(loopEngine().tablebases, pos) << std::endl;
        out << SyncOutput::Unlock;
    } else if (command == "eval")
        evalCommand(pos, out);
    else if (command == "compiler")
        out << SyncOutput::Lock << buildDescription() << std::endl << SyncOutput::Unlock;
    else if (command == "help" || command == "--help")
        out << SyncOutput::Lock << helpText(Options) << std::endl << SyncOutput::Unlock;
    else
        out << SyncOutput::Lock << "Unknown command: " << line << std::endl << SyncOutput::Unlock;
    return true;
}

}  // namespace

void commandLoop(int argc, char* argv[], std::istream& in, std::ostream& out) {
    Position pos;
    PositionStateListPtr states = std::make_unique<PositionStateList>(1);
    pos.setFromFen(StartFen, false, &states->back(), positionOwner());

    if (argc > 1) {
        std::string line;
        for (int i = 1; i < argc; ++i)
            line += std::string(argv[i]) + " ";
        executeCommand(line, pos, states, out);
        benchRun.finish();
        return;
    }

    for (std::string line; nextCommandLine(in, line);)
        if (!executeCommand(line, pos, states, out))
            return;
    // End of input, as when a script pipes its commands in: what it asked for with a bound is
    // finished and reported, a search that would wait for "stop" is stopped. In a cluster run
    // rank 0 decides that for every rank.
    benchRun.finish();
    if (Cluster::isLeader())
        loopEngine().threads.finishOrStopAtEndOfInput();
    else
        loopEngine().threads.waitForSearchFinished();
}
