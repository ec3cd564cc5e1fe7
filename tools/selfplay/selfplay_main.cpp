// Plays the engine against itself over its protocol and referees every move: legality of
// moves and principal variations, clocks, ponder protocol, crashes and hangs. Exits with
// status 1 when any game had a fault.
//
//   selfplay [--engine PATH] [--games N] [--modes clock,clock+960,nodes,clock+ponder+t4,...]
//            [--tc BASE+INC] [--nodes N] [--hash MB] [--concurrency N] [--seed S]
//            [--random-plies N] [--tolerance MS] [--hang-timeout MS] [--verbose]
//            [--fen FEN] [--option NAME=VALUE]... [--show-moves] [--expect 1-0|0-1|1/2-1/2]
//
// --fen starts every game from that position (no random plies); --option is sent to both
// engines as a setoption before each game; --show-moves prints each game's moves; --expect
// also fails the run when a game ends with another result.
//
// A mode joins words with '+': "clock" (the --tc clock) or "nodes" (fixed nodes per move),
// "960" (random Chess960 arrays), "ponder", "tN" (N threads per engine).
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/bitboard.h"
#include "board/position.h"
#include "game.h"

namespace {

struct Mode {
    std::string name;
    GameConfig config;
};

[[noreturn]] void usage(const std::string& problem) {
    std::cerr << "selfplay: " << problem << "\n";
    std::exit(2);
}

Mode parseMode(const std::string& name, const GameConfig& base, TimePoint baseTime, TimePoint increment,
               std::int64_t nodes) {
    Mode mode{name, base};
    std::istringstream parts(name);
    bool limited = false;
    for (std::string part; std::getline(parts, part, '+');) {
        if (part == "clock") {
            mode.config.baseTime = baseTime;
            mode.config.increment = increment;
            limited = true;
        } else if (part == "nodes") {
            mode.config.baseTime = 0;
            mode.config.nodes = nodes;
            limited = true;
        } else if (part == "960")
            mode.config.chess960 = true;
        else if (part == "ponder")
            mode.config.ponder = true;
        else if (part.size() > 1 && part[0] == 't' && std::atoi(part.c_str() + 1) > 0)
            mode.config.threads = std::atoi(part.c_str() + 1);
        else
            usage("unknown mode word " + part);
    }
    if (!limited)
        usage("mode " + name + " needs clock or nodes");
    if (mode.config.ponder && !mode.config.baseTime)
        usage("mode " + name + ": pondering needs a clock");
    return mode;
}

const char* outcomeText(GameOutcome o) {
    return o == GameOutcome::WhiteWins ? "1-0" : o == GameOutcome::BlackWins ? "0-1"
         : o == GameOutcome::Draw      ? "1/2-1/2" : "*";
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);  // a crashed engine must show up as a fault, not end the referee
    buildAttackTables();
    initZobrist();

    GameConfig base;
    base.enginePath = CORVATINE_BINARY;
    int games = 2, concurrency = 1;
    std::string modeList = "clock,clock+960,nodes,nodes+960,clock+ponder,clock+t4,clock+ponder+960+t4";
    TimePoint baseTime = 2000, increment = 50;
    std::int64_t nodes = 20000;
    std::uint64_t seed = 1;
    bool showMoves = false;
    std::string expected;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                usage(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--engine")
            base.enginePath = value();
        else if (arg == "--games")
            games = std::atoi(value().c_str());
        else if (arg == "--modes")
            modeList = value();
        else if (arg == "--tc") {
            std::string tc = value();
            std::size_t plus = tc.find('+');
            baseTime = std::atoll(tc.c_str());
            increment = plus == std::string::npos ? 0 : std::atoll(tc.c_str() + plus + 1);
            if (baseTime <= 0)
                usage("--tc needs a positive base time");
        } else if (arg == "--nodes")
            nodes = std::atoll(value().c_str());
        else if (arg == "--hash")
            base.hashMebibytes = std::atoi(value().c_str());
        else if (arg == "--concurrency")
            concurrency = std::max(1, std::atoi(value().c_str()));
        else if (arg == "--seed")
            seed = std::strtoull(value().c_str(), nullptr, 10);
        else if (arg == "--random-plies")
            base.randomPlies = std::atoi(value().c_str());
        else if (arg == "--tolerance")
            base.tolerance = std::atoll(value().c_str());
        else if (arg == "--hang-timeout")
            base.hangTimeout = std::atoll(value().c_str());
        else if (arg == "--verbose")
            base.verbose = true;
        else if (arg == "--fen")
            base.startFen = value();
        else if (arg == "--option") {
            std::string option = value();
            std::size_t equals = option.find('=');
            if (equals == std::string::npos || equals == 0)
                usage("--option needs NAME=VALUE");
            base.options.emplace_back(option.substr(0, equals), option.substr(equals + 1));
        } else if (arg == "--show-moves")
            showMoves = true;
        else if (arg == "--expect") {
            expected = value();
            if (expected != "1-0" && expected != "0-1" && expected != "1/2-1/2")
                usage("--expect needs 1-0, 0-1 or 1/2-1/2");
        } else
            usage("unknown argument " + arg);
    }

    std::vector<Mode> modes;
    std::istringstream list(modeList);
    for (std::string name; std::getline(list, name, ',');)
        if (!name.empty())
            modes.push_back(parseMode(name, base, baseTime, increment, nodes));
    if (!base.startFen.empty())
        for (const Mode& mode : modes)
            if (std::string why = fenError(base.startFen, mode.config.chess960); !why.empty())
                usage("--fen " + base.startFen + ": " + why);

    struct Job {
        std::size_t mode;
        GameConfig config;
        GameRecord record;
    };
    std::vector<Job> jobs;
    for (int g = 0; g < games; ++g)
        for (std::size_t m = 0; m < modes.size(); ++m) {
            Job job{m, modes[m].config, {}};
            job.config.seed = seed + jobs.size();
            jobs.push_back(job);
        }

    std::atomic<std::size_t> nextJob{0};
    std::mutex outputMutex;
    auto worker = [&]() {
        for (std::size_t j; (j = nextJob++) < jobs.size();) {
            Job& job = jobs[j];
            job.record = playGame(job.config);
            std::lock_guard<std::mutex> lock(outputMutex);
            std::cout << "game " << j + 1 << "/" << jobs.size() << " [" << modes[job.mode].name << "] seed "
                      << job.config.seed << ": " << outcomeText(job.record.end.outcome) << " "
                      << (job.record.faults.empty() ? job.record.end.reason : "FAULT") << " after "
                      << job.record.plies << " plies, longest stretch without capture or pawn move "
                      << job.record.peakHalfmoveClock << " plies" << std::endl;
            if (showMoves)
                std::cout << "  start " << job.record.startFen << "\n  moves " << job.record.moves << std::endl;
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < concurrency; ++i)
        workers.emplace_back(worker);
    for (std::thread& t : workers)
        t.join();

    std::size_t faultyGames = 0;
    std::cout << "\nSummary (" << jobs.size() << " games)\n";
    for (std::size_t m = 0; m < modes.size(); ++m) {
        int played = 0, whiteWins = 0, blackWins = 0, draws = 0, faulty = 0;
        TimePoint worstOverrun = 0;
        std::map<std::string, int> reasons;
        for (const Job& job : jobs) {
            if (job.mode != m)
                continue;
            ++played;
            worstOverrun = std::max(worstOverrun, job.record.worstOverrun);
            if (!job.record.faults.empty()) {
                ++faulty;
                continue;
            }
            GameOutcome o = job.record.end.outcome;
            whiteWins += o == GameOutcome::WhiteWins;
            blackWins += o == GameOutcome::BlackWins;
            draws += o == GameOutcome::Draw;
            ++reasons[job.record.end.reason];
        }
        std::cout << "  " << modes[m].name << ": " << played << " games, +" << whiteWins << " =" << draws << " -"
                  << blackWins << " (white's view), faults " << faulty;
        if (modes[m].config.baseTime)
            std::cout << ", worst clock overrun " << worstOverrun << " ms";
        std::cout << "\n   ";
        for (const auto& [reason, count] : reasons)
            std::cout << " " << reason << " " << count << ";";
        std::cout << "\n";
    }
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const GameRecord& r = jobs[j].record;
        if (r.faults.empty())
            continue;
        ++faultyGames;
        std::cout << "\nFAULT in game " << j + 1 << " [" << modes[jobs[j].mode].name << "] seed "
                  << jobs[j].config.seed << "\n  start " << r.startFen << "\n  moves " << r.moves << "\n";
        for (const std::string& f : r.faults)
            std::cout << "  " << f << "\n";
        std::cout << "  last lines exchanged:\n";
        for (const std::string& line : r.transcript)
            std::cout << "    " << line << "\n";
    }
    std::size_t unexpected = 0;
    if (!expected.empty())
        for (const Job& job : jobs)
            unexpected += job.record.faults.empty() && outcomeText(job.record.end.outcome) != expected;
    const bool failed = faultyGames || unexpected;
    std::cout << (failed ? "\nFAILED: " : "\nOK: ") << faultyGames << " games with faults";
    if (!expected.empty())
        std::cout << ", " << unexpected << " games not ending " << expected;
    std::cout << std::endl;
    return failed ? 1 : 0;
}
