// Generates network training data: self-play games with the engine's own search, written as
// compact binary records (see docs/training.md; `datagen --help` lists the
// options).
//
// Game i of a run depends only on the settings, the seed and i, and the games are written in
// index order whatever the number of workers and ranks, so a run is reproduced by its command
// line, and shards (other seeds) can be made anywhere and concatenated. The output is appended to.
//
// Each worker is a thread with an engine of its own; the network file is read once per process.
// In the cluster build under mpirun every rank runs workers, and rank 0 hands out the games and
// alone writes the file (rank_link.h). The records are written one whole record per write, in
// order: a run stopped at any moment, by SIGINT or SIGTERM too, leaves the games up to the first
// one missing.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "board/bitboard.h"
#include "board/position.h"
#include "command_line.h"
#include "path_arguments.h"
#include "eval/evaluate.h"
#include "game_record.h"
#include "game_workers.h"
#include "nnue/nnue.h"
#include "platform/launcher_environment.h"
#include "platform/usable_processors.h"
#include "rank_link.h"
#include "record_file.h"
#include "run_progress.h"
#include "run_setup.h"
#include "search/transposition_table.h"
#include "stop_signal.h"

namespace {

// A worker runs at most this many games ahead of the next one to be written, so that a slow
// game does not let the finished ones pile up in memory.
constexpr std::int64_t GamesAheadPerWorker = 64;
// Scores in centipawns are taken up to this size: beyond it they mean nothing more.
constexpr int MaxCentipawns = 100000;
// More worker threads than any one machine runs.
constexpr int MaxWorkers = 4096;

// MIN-MAX or a single count.
bool parsePlyRange(const std::string& text, int& low, int& high) {
    const std::size_t dash = text.find('-');
    auto whole = [](const std::string& part, int& v) {
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), v);
        return !part.empty() && error == std::errc() && end == part.data() + part.size();
    };
    if (!whole(text.substr(0, dash), low))
        return false;
    high = low;
    return dash == std::string::npos || whole(text.substr(dash + 1), high);
}

// Under mpirun every rank reads the same command line: only the first speaks of its faults, and
// only its machine's files are checked here (the output is rank 0's alone; the other ranks
// report their network at the start).
GeneratorSettings parseArguments(int argc, char* argv[], std::string& outFile) {
    using CommandLine::number;
    using CommandLine::Range;
    GeneratorSettings s;
    std::string randomPlies = std::to_string(s.minRandomPlies) + "-" + std::to_string(s.maxRandomPlies);
    std::vector<int> resign{s.resignScore, s.resignPlies}, draw{s.drawScore, s.drawPlies, s.drawFromPly};
    CLI::App app("Generates network training data: self-play games with the engine's own search, appended to "
                 "--out as binary game records. Game i depends only on the settings, the seed and i. Under mpirun "
                 "(cluster build) every rank plays games and rank 0 writes the file.",
                 "datagen");
    const bool firstProcess = launcherProcessNumber() == 0;
    CLI::Option* out = app.add_option("--out", outFile, "Record file, appended to (on rank 0's machine)")->required();
    number(app, "--games", s.games, "Games to play", Range<std::int64_t>{1});
    number(app, "--seed", s.seed, "Seed of the openings");
    number(app, "--workers", s.workers,
           "Worker threads, each with an engine of its own (0: one per processor this process may use)",
           Range<int>{0, MaxWorkers});
    number(app, "--nodes", s.nodes, "Nodes per move (0: the depth alone)", Range<std::int64_t>{0});
    number(app, "--depth", s.depth, "Depth per move (0: the nodes alone)", Range<int>{0, MaxPly - 1});
    number(app, "--hash", s.hashMebibytes, "Transposition table per worker, MiB", Range<int>{1, MaxTableMebibytes});
    app.add_option("--random-plies", randomPlies, "Random plies from the start position: MIN-MAX or N")
        ->capture_default_str();
    number(app, "--chess960", s.chess960Percent, "Percentage of games from a random Chess960 array", Range<int>{0, 100});
    number(app, "--start-bound", s.startBound, "Openings whose first search scores beyond this (cp) are redrawn",
           Range<int>{1, MaxCentipawns});
    CommandLine::numbers(app, "--resign", resign, 2, "Won once both searches score CP or more for one side for PLIES plies",
                         Range<int>{1, MaxCentipawns})
        ->type_name("CP PLIES")
        ->capture_default_str();
    CommandLine::numbers(app, "--draw", draw, 3, "Drawn once PLIES scores in a row are within CP after FROM_PLY",
                         Range<int>{0, MaxCentipawns})
        ->type_name("CP PLIES FROM_PLY")
        ->capture_default_str();
    number(app, "--ply-cap", s.plyCap, "A game this long is a draw", Range<int>{1, int(Training::MaxRecordPlies)});
    CLI::Option* network =
        app.add_option("--network", s.networkFile, "Search with this network (default: the classical evaluation)");
    if (firstProcess) {
        out->transform(CommandLine::outputFile());
        network->check(CommandLine::inputFile());
    }
    app.add_option("--syzygy", s.syzygyPath, "Tablebase folders for adjudication");
    if (!firstProcess) {
        std::cout.setstate(std::ios::badbit);
        std::cerr.setstate(std::ios::badbit);
    }
    CommandLine::parse(app, argc, argv);
    std::cout.clear();
    std::cerr.clear();

    s.resignScore = resign[0];
    s.resignPlies = resign[1];
    s.drawScore = draw[0];
    s.drawPlies = draw[1];
    s.drawFromPly = draw[2];
    if (!parsePlyRange(randomPlies, s.minRandomPlies, s.maxRandomPlies) || s.minRandomPlies < 0 ||
        s.maxRandomPlies < s.minRandomPlies)
        CommandLine::refuse(app, "--random-plies needs MIN-MAX with 0 <= MIN <= MAX");
    if (s.drawPlies < 1)
        CommandLine::refuse(app, "--draw needs PLIES of 1 or more");
    if (s.nodes == 0 && s.depth == 0)
        CommandLine::refuse(app, "a search limit is needed: --nodes or --depth");
    if (s.workers == 0)
        s.workers = usableProcessorCount();
    s.workers = int(std::min<std::int64_t>(s.workers, s.games));
    return s;
}

void buildStartupTables() {
    Eval::buildPieceSquareTables();
    buildAttackTables();
    initZobrist();
    Eval::buildKpkBitbase();
    Eval::buildEndgameRegistry();
}

// The leader's check of every rank's report: what keeps a rank from playing, and ranks whose
// network or tablebases differ from rank 0's.
bool reportsAgree(const std::vector<RankReport>& reports) {
    bool agree = true;
    for (std::size_t r = 0; r < reports.size(); ++r) {
        const std::string rank = reports.size() > 1 ? "rank " + std::to_string(r) + " on " + reports[r].host + ": " : "";
        if (!reports[r].problem.empty()) {
            std::cerr << "datagen: " << rank << reports[r].problem << "\n";
            agree = false;
        } else if (reports[r].setup != reports[0].setup) {
            std::cerr << "datagen: " << rank << reports[r].setup << ", against rank 0's " << reports[0].setup
                      << ": every machine needs the same network and tablebase files\n";
            agree = false;
        }
    }
    return agree;
}

// "3 ranks on 2 machines, 45 workers".
void announceRanks(const std::vector<RankReport>& reports, int workers) {
    std::set<std::string> hosts;
    for (const RankReport& report : reports)
        hosts.insert(report.host);
    std::cerr << "datagen: " << reports.size() << " ranks on " << hosts.size()
              << (hosts.size() == 1 ? " machine, " : " machines, ") << workers << " workers\n";
}

struct RunEnd {
    StopRequest stop;
    bool writeFailed = false;
};

// The records in index order as they come in, until the last one, a stop or a failed write. A
// stopped run still writes the records that follow on in order: the file ends with a whole prefix.
RunEnd writeRecords(GameSchedule& schedule, RankLink& ranks, Training::RecordFile& output,
                    const std::string& outFile, RunProgress& progress, std::int64_t games) {
    RunEnd end;
    auto write = [&](const std::string& record) {
        if (output.append(record)) {
            progress.add(record);
            return true;
        }
        std::cerr << "\ndatagen: cannot write game " << progress.written() << " to " << outFile << ": "
                  << std::strerror(errno) << "\n";
        end.writeFailed = true;
        return false;
    };
    while (progress.written() < games && !end.stop.signal && !end.writeFailed) {
        std::string record;
        if (schedule.takeNext(record, ranks.pollInterval()))
            write(record);
        if (const StopRequest asked = ranks.serve(schedule); asked.signal)
            end.stop = asked;
        if (const int signal = StopSignal::received())
            end.stop = {signal, 0};
    }
    schedule.stop();
    for (std::string record; end.stop.signal && !end.writeFailed && schedule.takeNext(record, {});)
        write(record);
    if (!output.close() && !end.writeFailed) {
        std::cerr << "\ndatagen: cannot write to " << outFile << ": " << std::strerror(errno) << "\n";
        end.writeFailed = true;
    }
    return end;
}

// Rank 0's part: its own workers, the hand-out and the file. Returns the exit status.
int lead(const GeneratorSettings& settings, const Eval::NNUE::NetworkChoice& network, RankLink& ranks,
         const std::vector<RankReport>& reports, Training::RecordFile& output, const std::string& outFile) {
    int workers = 0;
    for (const RankReport& report : reports)
        workers += report.workers;
    if (reports.size() > 1)
        announceRanks(reports, workers);
    GameSchedule schedule(settings.games, GamesAheadPerWorker * workers);
    std::vector<std::thread> localWorkers = startWorkers(settings, network, schedule);
    RunProgress progress(settings.games);
    const RunEnd end = writeRecords(schedule, ranks, output, outFile, progress, settings.games);
    progress.finish();

    const std::vector<std::string> lost = ranks.endRun();
    const std::string kept = std::to_string(progress.written()) + " of " + std::to_string(settings.games) +
                             " games written, each whole and in order";
    if (!lost.empty()) {
        std::string names;
        for (const std::string& rank : lost)
            names += (names.empty() ? "" : ", ") + rank;
        std::cerr << "datagen: " << names << " ended unexpectedly; the run stops with " << kept << "\n";
        std::_Exit(EXIT_FAILURE);  // the lost rank cannot leave the cluster with the others
    }
    // The last line before leaving the cluster: under mpirun's SIGTERM the end may be cut short.
    if (end.stop.signal) {
        const std::string where = reports.size() > 1 ? " on rank " + std::to_string(end.stop.rank) + " (" +
                                                           reports[std::size_t(end.stop.rank)].host + ")"
                                                     : "";
        std::cerr << "datagen: stopped by " << StopSignal::name(end.stop.signal) << where << ": " << kept << std::endl;
    }
    ranks.finish();
    if (end.writeFailed)
        std::_Exit(EXIT_FAILURE);  // the workers play on
    if (end.stop.signal)
        std::_Exit(StopSignal::exitStatus(end.stop.signal));  // the games in progress are dropped
    for (std::thread& worker : localWorkers)
        worker.join();
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Step 1: the command line and the ranks; from here on a signal asks the run to stop.
    std::string outFile;
    const GeneratorSettings settings = parseArguments(argc, argv, outFile);
    RankLink ranks(argc, argv);
    if (ranks.extra())
        return 0;
    StopSignal::install();
    buildStartupTables();

    // Step 2: every rank's report; the output is created only once every rank can play.
    RankReport own;
    own.workers = settings.workers;
    own.problem = setupProblem(settings);
    if (ranks.rankCount() > 1 && own.problem.empty())
        own.setup = setupSummary(settings);
    const std::vector<RankReport> reports = ranks.gatherReports(own);
    Training::RecordFile output;
    bool start = true;
    if (ranks.isLeader()) {
        start = reportsAgree(reports);
        if (const std::string problem = start ? output.open(outFile) : ""; !problem.empty()) {
            std::cerr << "datagen: " << problem << "\n";
            start = false;
        }
    }
    if (!ranks.shareVerdict(start)) {
        ranks.finish();
        return EXIT_FAILURE;
    }

    // Step 3: the network, read once; its weights are shared by every worker's engine.
    Eval::NNUE::NetworkChoice network;
    Eval::NNUE::init(network, !settings.networkFile.empty(),
                     settings.networkFile.empty() ? Eval::NNUE::DefaultNetworkName : settings.networkFile);

    // Step 4: the games.
#ifdef CORVATINE_CLUSTER
    if (!ranks.isLeader()) {
        const int status = ranks.follow(settings, network);
        ranks.finish();
        std::_Exit(status);  // games a stop cut short are dropped
    }
#endif
    return lead(settings, network, ranks, reports, output, outFile);
}
