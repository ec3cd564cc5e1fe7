// Protocol fuzzer: feeds the engine random and structured command lines and fails on a crash, a
// hang of the command loop, an unexpected exit or a sanitizer report.
//
// `protocol_fuzz --help` lists the options. The lines go out in sessions, each run by a fresh
// engine. Every 25 lines an "isready" must be answered within a minute: the loop must never be stuck.
// A faulty session's lines are written to protocol_fuzz_<seed>_<session>.txt for replaying with
// `corvatine < FILE`.
#include <signal.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "board/position.h"
#include "command_line.h"
#include "engine_process.h"
#include "path_arguments.h"

namespace {

constexpr int CheckEvery = 25;             // lines between two "isready"
constexpr TimePoint ReadyTimeout = 60000;  // ms: sanitizer builds on a loaded machine are slow

const char* const Fens[] = {
    StartFen,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "4k3/8/8/8/8/8/8/rR2K3 w Q - 0 1",
    "Rr2k1rR/8/8/8/8/8/8/rR2K1Rr b KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
    "4k3/P7/8/8/8/8/7p/4K3 w - - 99 80",
    "7k/8/6QK/8/8/8/8/8 b - - 0 1",
    "8/8/8/3k4/8/8/8/R6K w - - 0 1",
    "8/8/8/8/8/6k1/6p1/6K1 w - -",
    "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 10000 100000",
};

const char* const Words[] = {
    "uci", "isready", "setoption", "name", "value", "ucinewgame", "position", "startpos", "fen", "moves", "go",
    "wtime", "btime", "winc", "binc", "movestogo", "depth", "nodes", "movetime", "mate", "perft", "infinite",
    "ponder", "searchmoves", "stop", "ponderhit", "d", "eval", "flip", "bench", "compiler", "help", "Threads",
    "Hash", "MultiPV", "e2e4", "e7e5", "0", "-1", "1", "13", "9223372036854775807", "-9223372036854775808",
    "99999999999999999999", "3.5", "nan", "1e40", "<empty>", "true", "false", "default", "current", "depth",
};

// Numbers with a taste for edges: small values mostly, and now and then an extreme or a word.
class Fuzz {
public:
    Fuzz(std::uint64_t seed, const std::string& syzygy, const std::string& faultDir)
        : random(seed), syzygyDir(syzygy), scratch(faultDir) {}

    bool chance(int percent) { return int(random() % 100) < percent; }
    std::uint64_t below(std::uint64_t n) { return random() % n; }
    template <typename T, std::size_t N>
    const T& pick(const T (&list)[N]) { return list[below(N)]; }

    std::string number(std::int64_t typicalMax) {
        static const char* const edges[] = {"0", "-1", "-100", "2147483647", "-2147483648", "9223372036854775807",
                                            "-9223372036854775808", "99999999999999999999", "abc", "1.5", "", "+5"};
        if (chance(8))
            return pick(edges);
        return std::to_string(std::int64_t(below(std::uint64_t(typicalMax) + 1)));
    }

    std::string line(bool threaded) {
        if (!threaded && chance(8)) {
            ++randomLines;
            return randomLine();
        }
        const int kind = int(below(100));
        if (kind < 22)
            return positionLine();
        if (kind < 50)
            return goLine();
        if (kind < 70)
            return setoptionLine(threaded);
        if (kind < 74)
            return benchLine();
        static const char* const simple[] = {"stop", "stop", "ponderhit", "isready", "ucinewgame", "uci", "d",
                                             "eval", "flip", "compiler", "help", "", "   ", "go infinite"};
        if (kind < 99 || !chance(10))
            return pick(simple);
        return "quit";  // one line in a thousand: the next session starts a fresh engine
    }

    std::uint64_t randomLines = 0;  // lines of random bytes or random words, the rest structured

private:
    std::string randomLine() {
        std::string text;
        const int length = chance(3) ? int(below(1000)) : int(below(60));
        if (chance(50)) {
            for (int i = 0; i < length; ++i) {
                char c = char(below(256));
                text += c == '\n' ? ' ' : c;
            }
            return text;
        }
        for (int i = 0; i < length / 5; ++i)
            text += std::string(i ? " " : "") + pick(Words);
        return text;
    }

    // A FEN from the list, now and then damaged, and some legal moves from it (then perhaps
    // one that is not).
    std::string positionLine() {
        std::string fen = pick(Fens), text = "position ";
        if (chance(10))
            fen[below(fen.size())] = " /KQkqpPnN12345678-wb"[below(22)];
        text += chance(30) ? "startpos" : "fen " + fen;
        if (text == "position startpos")
            fen = StartFen;
        current = fen;
        if (!chance(70))
            return text;
        text += " moves";
        PositionStateList states(1);
        Position pos;
        if (!fenError(fen, false).empty())
            return text + " e2e4";
        pos.setFromFen(fen, false, &states.back(), nullptr);
        for (int plies = int(below(40)); plies > 0; --plies) {
            MoveList moves(pos);
            if (!moves.size())
                break;
            const Move m = moves.begin()[below(moves.size())];
            text += ' ';
            text += moveToText(m, false);
            states.emplace_back();
            pos.makeMove(m, states.back(), pos.givesCheck(m));
        }
        current = pos.toFen();
        if (chance(15)) {
            static const char* const junk[] = {"E2E4", "O-O", "a7a8", "e1c1", "zz", "e2e4e", "0000", "a1a1"};
            text += std::string(" ") + pick(junk);
        }
        return text;
    }

    // Limits stay small: a command that arrives during a search with a limit of its own waits for
    // it, so a deep search would hold up every line behind it.
    std::string goLine() {
        std::string text = "go";
        static const char* const clocks[] = {"wtime", "btime", "winc", "binc"};
        if (chance(10))
            return text + " perft " + (chance(90) ? std::to_string(1 + below(4)) : number(3000));
        if (chance(40))
            for (int i = int(below(5)); i > 0; --i)
                text += std::string(" ") + pick(clocks) + " " + number(chance(50) ? 2000 : 10000);
        if (chance(15))
            text += " movestogo " + number(60);
        if (chance(25))
            text += " depth " + number(chance(90) ? 8 : 12);
        if (chance(15))
            text += " nodes " + number(50000);
        if (chance(20))
            text += " movetime " + number(100);
        if (chance(5))
            text += " mate " + number(3);
        if (chance(10))
            text += " infinite";
        if (chance(10))
            text += " ponder";
        if (chance(10)) {
            text += " searchmoves";
            PositionStateList states(1);
            Position pos;
            if (fenError(current, false).empty()) {
                pos.setFromFen(current, false, &states.back(), nullptr);
                MoveList moves(pos);
                for (int i = int(below(4)); i > 0 && moves.size(); --i) {
                    text += ' ';
                    text += moveToText(moves.begin()[below(moves.size())], false);
                }
            }
            if (chance(30))
                text += " xx";
        }
        return text;
    }

    std::string setoptionLine(bool threaded) {
        struct Choice {
            const char* name;
            std::vector<std::string> values;
        };
        const std::string log = scratch + "/protocol_fuzz.log";
        const Choice choices[] = {
            {"Threads", {"1", "2", "3", "0", "513", "abc", "2.5", "512.0000001"}},
            {"Hash", {"1", "4", "16", "64", "0", "-1", "33554433", "lots"}},
            {"Clear Hash", {""}},
            {"MultiPV", {"1", "2", "3", "500", "0"}},
            {"Skill Level", {"0", "5", "20", "21"}},
            {"UCI_LimitStrength", {"true", "false", "yes"}},
            {"UCI_Elo", {"1350", "2000", "2850", "3000"}},
            {"Ponder", {"true", "false"}},
            {"UCI_Chess960", {"true", "false", "True"}},
            {"UCI_ShowWDL", {"true", "false"}},
            {"UCI_AnalyseMode", {"true", "false"}},
            {"Contempt", {"0", "24", "-100", "100", "101"}},
            {"Analysis Contempt", {"Both", "Off", "White", "Black", "var", "Sideways"}},
            {"Move Overhead", {"0", "10", "5000", "5001"}},
            {"Slow Mover", {"10", "100", "1000", "9"}},
            {"nodestime", {"0", "0", "1", "100", "10001"}},
            {"SyzygyPath", {"<empty>", syzygyDir, "/nowhere", ""}},
            {"SyzygyProbeDepth", {"1", "10", "101"}},
            {"Syzygy50MoveRule", {"true", "false"}},
            {"SyzygyProbeLimit", {"0", "5", "7", "8"}},
            {"Use NNUE", {"true", "false"}},
            {"EvalFile", {"nn-62ef826d1a6d.nnue", "nn-62ef826d1a6d.nnue", "nn-62ef826d1a6d.nnue", "/dev/null"}},
            {"Debug Log File", {"", log, "/nonexistent/dir/log.txt"}},
            {"No Such Option", {"1"}},
        };
        const Choice& c = choices[below(threaded ? 4 : std::size(choices))];
        std::string text = std::string("setoption name ") + c.name;
        if (chance(5))
            return text;
        return text + " value " + c.values[below(c.values.size())];
    }

    std::string benchLine() {
        static const char* const lines[] = {
            "bench 16 1 1",          "bench 16 2 2 current",       "bench 16 1 1 default eval",
            "bench 8 1 1000 current nodes", "bench 16 1 10 current movetime", "bench 16 1 2 current perft",
            "bench 16 1 3 default Depth",   "bench 16 1 0",                 "bench 16 1 1 /no/such/file",
            "bench 16 1 2 current depth classical", "bench 16 1 2 current depth NNUE", "bench x",
            "bench 16 1 1 default depth mixed extra", "bench 16 1 100 current"};
        return pick(lines);
    }

    std::mt19937_64 random;
    std::string syzygyDir, scratch;
    std::string current = StartFen;
};

// How a session's output shows a fault: a sanitizer's report or a crash message.
bool reportsFault(const std::string& line) {
    for (const char* sign : {"runtime error:", "AddressSanitizer", "ThreadSanitizer", "LeakSanitizer",
                             "terminate called", "Segmentation fault"})
        if (line.find(sign) != std::string::npos)
            return true;
    return false;
}

// An exit with status 1 is the engine's answer to a needed network that is missing, or to
// memory or a thread the system will not give (other tests running beside the fuzzer can use
// them up); any other ending but status 0 after "quit" is a fault.
bool acceptableExit(const std::string& exit, const std::vector<std::string>& output) {
    if (exit.empty())
        return true;
    if (exit != "exit status 1")
        return false;
    for (const std::string& line : output)
        if (line.rfind("info string ERROR: The engine will be terminated now.", 0) == 0 ||
            line.rfind("Failed to allocate", 0) == 0 || line.rfind("Failed to create a", 0) == 0)
            return true;
    return false;
}

// The engine's last lines, shown with a fault.
std::vector<std::string> lastLines(const std::vector<std::string>& output) {
    constexpr std::size_t Shown = 8;
    return {output.end() - std::ptrdiff_t(std::min(output.size(), Shown)), output.end()};
}

struct Totals {
    std::uint64_t lines = 0, randomLines = 0, sessions = 0, faults = 0;
};

// One engine process for up to `budget` lines. Returns the lines sent.
std::uint64_t runSession(const std::string& engine, Fuzz& fuzz, std::uint64_t budget, bool threaded,
                         std::vector<std::string>& sent, std::string& fault, std::vector<std::string>& tail) {
    EngineProcess process(engine, true);
    std::vector<std::string> output;
    auto drain = [&](TimePoint deadline, const char* wanted) {
        process.readAvailable();
        std::string line;
        while (process.readLine(line, deadline) == EngineProcess::Read::Line) {
            output.push_back(line);
            if (reportsFault(line))
                fault = "report: " + line;
            if (wanted && line == wanted)
                return true;
        }
        return false;
    };
    const std::string endedEarly = "the engine ended without quit";
    bool quit = false;
    while (sent.size() < budget && !quit && fault.empty()) {
        std::string line = fuzz.line(threaded);
        sent.push_back(line);
        quit = line == "quit";
        process.send(line);
        // Now and then a pause, so that searches get deep and benchmarks under way.
        drain(now() + (fuzz.chance(3) ? TimePoint(fuzz.below(50)) : 0), nullptr);
        if (!quit && sent.size() % CheckEvery == 0) {
            // Commands wait for a search with a limit of its own, and an edge value can make
            // that limit all but endless: "stop" first, as an interface does before it asks.
            process.send("stop");
            process.send("isready");
            if (!drain(now() + ReadyTimeout, "readyok") && fault.empty())
                fault = process.outputClosed() ? endedEarly : "no readyok within a minute";
        }
    }
    if (!fault.empty() && fault != endedEarly) {
        process.finish(now());  // stuck or reported: killed, the fault stands
        tail = lastLines(output);
        return sent.size();
    }
    // The end: "quit" (or an ending of the engine's own), then its exit status.
    process.send("quit");
    const std::string exit = process.finish(now() + ReadyTimeout);
    for (std::string line; process.bufferedLine(line);) {
        output.push_back(line);
        if (reportsFault(line))
            fault = "report: " + line;
    }
    if (fault.empty() || fault == endedEarly)
        fault = acceptableExit(exit, output) ? "" : "ended: " + (exit.empty() ? std::string("exit status 0") : exit);
    tail = lastLines(output);
    return sent.size();
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);  // a crashed engine must show up as a fault, not end the fuzzer
    buildAttackTables();
    initZobrist();

    std::string engine = CORVATINE_BINARY, syzygy = "<empty>", faultDir = ".";
    std::uint64_t lines = 100000, sessionLines = 2000, seed = 1;
    bool threaded = false;
    CLI::App app("Feeds the engine random and structured command lines and fails on a crash, a hang of the command "
                 "loop, an unexpected exit or a sanitizer report. A faulty session's input is written to "
                 "protocol_fuzz_SEED_SESSION.txt for replaying with `corvatine < FILE`.",
                 "protocol_fuzz");
    app.add_option("--engine", engine, "The engine to run")->capture_default_str()->check(CommandLine::inputFile());
    CommandLine::number(app, "--lines", lines, "Lines to send in all");
    CommandLine::number(app, "--session-lines", sessionLines, "Lines per session, each run by a fresh engine",
                        {.min = 1});
    CommandLine::number(app, "--seed", seed, "Seed of the lines");
    app.add_flag("--threaded", threaded, "Only the commands that involve the search threads (for ThreadSanitizer)");
    app.add_option("--syzygy", syzygy, "A tablebase folder that SyzygyPath values may name")->capture_default_str();
    app.add_option("--faults", faultDir, "Where a faulty session's input is written")
        ->capture_default_str()
        ->check(CLI::ExistingDirectory);
    CommandLine::parse(app, argc, argv);

    Totals totals;
    const TimePoint start = now();
    while (totals.lines < lines) {
        // Each session has a stream of its own, so that a faulty one can be regenerated alone.
        Fuzz fuzz(seed * 1000003 + totals.sessions, syzygy, faultDir);
        std::vector<std::string> sent;
        std::string fault;
        std::vector<std::string> tail;
        totals.lines +=
            runSession(engine, fuzz, std::min(sessionLines, lines - totals.lines), threaded, sent, fault, tail);
        totals.randomLines += fuzz.randomLines;
        ++totals.sessions;
        if (!fault.empty()) {
            ++totals.faults;
            const std::string file =
                faultDir + "/protocol_fuzz_" + std::to_string(seed) + "_" + std::to_string(totals.sessions) + ".txt";
            std::ofstream out(file, std::ios::binary);
            for (const std::string& line : sent)
                out << line << '\n';
            std::cout << "session " << totals.sessions << ": " << fault << " (input in " << file
                      << "); the engine's last lines:\n";
            for (const std::string& line : tail)
                std::cout << "  " << line << '\n';
            std::cout << std::flush;
        }
    }
    std::cout << "protocol_fuzz: seed " << seed << ", " << totals.lines << " lines (" << totals.randomLines
              << " random) in " << totals.sessions << " sessions" << (threaded ? " of threaded commands" : "") << ", "
              << totals.faults << " faulty, "
              << (now() - start) / 1000 << " s" << std::endl;
    return totals.faults ? 1 : 0;
}
