// The command loop: reads commands, hands their words to the subsystems and writes the
// answers to the loop's output sink.
#include "uci/command_loop.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>

#include "board/move_text.h"
#include "eval/eval_caches.h"
#include "eval/evaluate.h"
#include "nnue/nnue.h"
#include "platform/clock.h"
#include "platform/sync_output.h"
#include "search/thread.h"
#include "tablebases/tablebases.h"
#include "uci/benchmark.h"
#include "uci/engine_options.h"
#include "uci/identification.h"

namespace {

// Reads one number into the field; a word that is not a number leaves the field as it was.
template <typename T>
bool readNumber(std::istream& words, T& field) {
    T value;
    if (!(words >> value))
        return false;
    field = value;
    return true;
}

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

}  // namespace

PositionOwner* positionOwner() {
    static PositionOwner owner;
    return &owner;
}

void setoptionCommand(std::istream& words, std::ostream& out) {
    std::string word, name;
    words >> word;  // "name"
    while (words >> word && word != "value")
        name += (name.empty() ? "" : " ") + word;
    std::string value = restOfLine(words);

    if (Options.contains(name))
        Options[name].assign(value);
    else
        out << SyncOutput::Lock << "No such option: " << name << std::endl << SyncOutput::Unlock;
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
    while (words >> word) {
        Move m = moveFromText(pos, word);
        if (m == NoMove)
            break;
        states->emplace_back();
        pos.makeMove(m, states->back(), pos.givesCheck(m));
    }
}

SearchLimits readSearchLimits(const Position& pos, std::istream& words, bool& ponderMode) {
    SearchLimits limits;
    limits.startTime = now();
    ponderMode = false;

    for (std::string word; words >> word;) {
        bool read = true;
        if (word == "searchmoves")
            while (words >> word)
                limits.searchmoves.push_back(moveFromText(pos, word));
        else if (word == "wtime")
            read = readNumber(words, limits.time[White]);
        else if (word == "btime")
            read = readNumber(words, limits.time[Black]);
        else if (word == "winc")
            read = readNumber(words, limits.inc[White]);
        else if (word == "binc")
            read = readNumber(words, limits.inc[Black]);
        else if (word == "movestogo")
            read = readNumber(words, limits.movestogo);
        else if (word == "depth")
            read = readNumber(words, limits.depth);
        else if (word == "nodes")
            read = readNumber(words, limits.nodes);
        else if (word == "movetime")
            read = readNumber(words, limits.movetime);
        else if (word == "mate")
            read = readNumber(words, limits.mate);
        else if (word == "perft")
            read = readNumber(words, limits.perft);
        else if (word == "infinite")
            limits.infinite = 1;
        else if (word == "ponder")
            ponderMode = true;
        if (!read)
            break;
    }
    return limits;
}

void goCommand(Position& pos, std::istream& words, PositionStateListPtr& states) {
    bool ponderMode;
    SearchLimits limits = readSearchLimits(pos, words, ponderMode);
    Threads.startSearch(pos, states, limits, searchOptions(Options), ponderMode);
}

void evalCommand(const Position& pos, std::ostream& out) {
    PositionStateList states(1);
    Position p;
    p.setFromFen(pos.toFen(), chess960Option(), &states.back(), positionOwner());

    Eval::NNUE::verifyNetwork(Options["Use NNUE"].number() != 0, Options["EvalFile"].text());
    out << SyncOutput::Lock << "\n" << Eval::traceEvaluation(p, evalCaches()) << std::endl << SyncOutput::Unlock;
}

void benchCommand(Position& pos, std::istream& words, PositionStateListPtr& states, std::ostream& out) {
    const std::vector<std::string> list = buildBenchList(pos, words);
    const std::size_t total = std::size_t(std::count_if(list.begin(), list.end(), isBenchSearchLine));

    TimePoint start = now();
    std::uint64_t nodes = 0;
    std::size_t positionNumber = 1;
    for (const std::string& line : list) {
        if (isBenchSearchLine(line))
            std::cerr << "\nPosition: " << positionNumber++ << "/" << total << " (" << pos.toFen() << ")" << std::endl;
        executeCommand(line, pos, states, out);
        if (line.rfind("go ", 0) == 0) {
            Threads.waitForSearchFinished();
            nodes += Threads.totalNodes();
        } else if (line == "ucinewgame")
            start = now();  // clearing the table is not part of the measurement
    }
    std::cerr << benchSummary(now() - start, nodes) << std::endl;
}

bool executeCommand(const std::string& line, Position& pos, PositionStateListPtr& states, std::ostream& out) {
    std::istringstream words(line);
    std::string command;
    words >> command;

    if (command == "quit" || command == "stop") {
        Threads.stopSearch();
        if (command == "quit")
            return false;
    } else if (command == "ponderhit")
        Threads.ponderhit();
    else if (command == "ucinewgame")
        Threads.clearSearch(Options["SyzygyPath"].text());
    else if (command == "uci")
        out << SyncOutput::Lock << "id name " << engineIdentity(true) << "\n"
                  << Options << "\nuciok" << std::endl << SyncOutput::Unlock;
    else if (command == "setoption")
        setoptionCommand(words, out);
    else if (command == "go")
        goCommand(pos, words, states);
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
        printPosition(out, pos) << Tablebases::tablebaseLines(pos) << std::endl;
        out << SyncOutput::Unlock;
    } else if (command == "eval")
        evalCommand(pos, out);
    else if (command == "compiler")
        out << SyncOutput::Lock << buildDescription() << std::endl << SyncOutput::Unlock;
    else
        out << SyncOutput::Lock << "Unknown command: " << line << std::endl << SyncOutput::Unlock;
    return true;
}

void commandLoop(int argc, char* argv[], std::istream& in, std::ostream& out) {
    Position pos;
    PositionStateListPtr states = std::make_unique<PositionStateList>(1);
    pos.setFromFen(StartFen, false, &states->back(), positionOwner());

    if (argc > 1) {
        std::string line;
        for (int i = 1; i < argc; ++i)
            line += std::string(argv[i]) + " ";
        executeCommand(line, pos, states, out);
        return;
    }

    std::string line;
    do {
        if (!std::getline(in, line))
            line = "quit";
    } while (executeCommand(line, pos, states, out));
}
