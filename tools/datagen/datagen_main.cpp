// Generates network training data: self-play games with the engine's own search, written as
// compact binary records (see the README's "Training a network"; `datagen --help` lists the
// options).
//
// Game i of a run depends only on the settings, the seed and i, and the games are written in
// index order whatever the number of workers, so a run is reproduced by its command line, and
// shards (other seeds) can be made anywhere and concatenated. The output is appended to.
//
// The search is process-wide (one pool, one table), so each worker is a process of its own;
// workers hand finished games to the parent through pipes, and only the parent writes the file,
// one whole record per write: a run stopped at any moment loses at most the game being written.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/bitboard.h"
#include "board/position.h"
#include "command_line.h"
#include "eval/evaluate.h"
#include "game_player.h"
#include "nnue/nnue.h"
#include "platform/clock.h"
#include "search/engine.h"

namespace {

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

GeneratorSettings parseArguments(int argc, char* argv[], std::string& outFile) {
    using CommandLine::number;
    using CommandLine::numbers;
    GeneratorSettings s;
    std::string randomPlies = std::to_string(s.minRandomPlies) + "-" + std::to_string(s.maxRandomPlies);
    std::vector<int> resign{s.resignScore, s.resignPlies}, draw{s.drawScore, s.drawPlies, s.drawFromPly};
    CLI::App app("Generates network training data: self-play games with the engine's own search, appended to "
                 "--out as binary game records. Game i depends only on the settings, the seed and i.",
                 "datagen");
    app.add_option("--out", outFile, "Record file, appended to")->required();
    number(app, "--games", s.games, "Games to play");
    number(app, "--seed", s.seed, "Seed of the openings");
    number(app, "--workers", s.workers, "Worker processes (0: one per core)");
    number(app, "--nodes", s.nodes, "Nodes per move (0: the depth alone)");
    number(app, "--depth", s.depth, "Depth per move (0: the nodes alone)");
    number(app, "--hash", s.hashMebibytes, "Transposition table per worker, MiB");
    app.add_option("--random-plies", randomPlies, "Random plies from the start position: MIN-MAX or N")
        ->capture_default_str();
    number(app, "--chess960", s.chess960Percent, "Percentage of games from a random Chess960 array");
    number(app, "--start-bound", s.startBound, "Openings whose first search scores beyond this (cp) are redrawn");
    numbers(app, "--resign", resign, 2, "Won once both searches score CP or more for one side for PLIES plies")
        ->type_name("CP PLIES")
        ->capture_default_str();
    numbers(app, "--draw", draw, 3, "Drawn once PLIES scores in a row are within CP after FROM_PLY")
        ->type_name("CP PLIES FROM_PLY")
        ->capture_default_str();
    number(app, "--ply-cap", s.plyCap, "A game this long is a draw");
    app.add_option("--network", s.networkFile, "Search with this network (default: the classical evaluation)")
        ->check(CLI::ExistingFile);
    app.add_option("--syzygy", s.syzygyPath, "Tablebase folders for adjudication");
    CommandLine::parse(app, argc, argv);

    s.resignScore = resign[0];
    s.resignPlies = resign[1];
    s.drawScore = draw[0];
    s.drawPlies = draw[1];
    s.drawFromPly = draw[2];
    if (!parsePlyRange(randomPlies, s.minRandomPlies, s.maxRandomPlies) || s.minRandomPlies < 0 ||
        s.maxRandomPlies < s.minRandomPlies)
        CommandLine::refuse(app, "--random-plies needs MIN-MAX with 0 <= MIN <= MAX");
    if (s.games < 1 || s.hashMebibytes < 1 || s.plyCap < 1 || s.resignPlies < 1 || s.drawPlies < 1)
        CommandLine::refuse(app, "games, hash, ply cap and the adjudication plies must be positive");
    if (s.nodes <= 0 && s.depth <= 0)
        CommandLine::refuse(app, "a search limit is needed: --nodes or --depth");
    if (s.chess960Percent < 0 || s.chess960Percent > 100)
        CommandLine::refuse(app, "--chess960 is a percentage");
    if (s.workers <= 0)
        s.workers = int(std::max(1u, std::thread::hardware_concurrency()));
    s.workers = int(std::min<std::int64_t>(s.workers, s.games));
    return s;
}

// Moves exactly `size` bytes with `transfer` (read or write); false at end of input (the worker
// died) or on an error.
template <typename Transfer, typename Bytes>
bool transferAll(Transfer transfer, int fd, Bytes* data, std::size_t size) {
    while (size) {
        const ssize_t n = transfer(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

bool writeAll(int fd, const char* data, std::size_t size) { return transferAll(write, fd, data, size); }
bool readAll(int fd, char* data, std::size_t size) { return transferAll(read, fd, data, size); }

// A worker: games worker, worker + workers, ... each sent whole down the pipe, length first.
[[noreturn]] void runWorker(const GeneratorSettings& settings, int worker, int pipeOut) {
    Engine engine;
    engine.threads.setThreadCount(1, std::size_t(settings.hashMebibytes));
    engine.threads.clearSearch(settings.syzygyPath, generatorListener());
    Eval::NNUE::init(engine.network, !settings.networkFile.empty(),
                     settings.networkFile.empty() ? Eval::NNUE::DefaultNetworkName : settings.networkFile);
    for (std::int64_t g = worker; g < settings.games; g += settings.workers) {
        std::string record;
        if (!Training::encodeGame(playTrainingGame(engine, settings, g), record))
            record.clear();  // cannot happen within the ply cap; an empty record keeps the order
        const std::uint32_t size = std::uint32_t(record.size());
        if (!writeAll(pipeOut, reinterpret_cast<const char*>(&size), sizeof size) ||
            !writeAll(pipeOut, record.data(), record.size()))
            _exit(1);
    }
    engine.threads.setThreadCount(0, 0);
    _exit(0);
}

std::string duration(std::int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

// Plies in an encoded record: the 16-bit count after magic, size, flags and result.
int recordPlies(const std::string& record) {
    return record.size() < 12 ? 0 : std::uint8_t(record[10]) | std::uint8_t(record[11]) << 8;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::string outFile;
    const GeneratorSettings settings = parseArguments(argc, argv, outFile);

    // The network is checked before the output is created: a run that cannot start leaves no file.
    if (!settings.networkFile.empty() && access(settings.networkFile.c_str(), R_OK) != 0) {
        std::cerr << "datagen: cannot read the network " << settings.networkFile << "\n";
        return 1;
    }
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out < 0) {
        std::cerr << "datagen: cannot open " << outFile << ": " << std::strerror(errno) << "\n";
        return 1;
    }

    // The read-only tables are built once; the workers inherit them.
    Eval::buildPieceSquareTables();
    buildAttackTables();
    initZobrist();
    Eval::buildKpkBitbase();
    Eval::buildEndgameRegistry();

    std::vector<int> pipes(std::size_t(settings.workers));
    std::vector<pid_t> children;
    for (int w = 0; w < settings.workers; ++w) {
        int fds[2];
        if (pipe(fds) != 0) {
            std::cerr << "datagen: cannot create a pipe\n";
            return 1;
        }
        fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);  // lets a worker run well ahead of a slow game
        const pid_t pid = fork();
        if (pid < 0) {
            std::cerr << "datagen: cannot start a worker\n";
            return 1;
        }
        if (pid == 0) {
            close(fds[0]);
            close(out);
            runWorker(settings, w, fds[1]);
        }
        close(fds[1]);
        pipes[std::size_t(w)] = fds[0];
        children.push_back(pid);
    }

    // Games are written in index order: game g comes from worker g % workers.
    const std::int64_t start = now();
    std::int64_t positions = 0, lastReport = start;
    int status = 0;
    for (std::int64_t g = 0; g < settings.games; ++g) {
        const int fd = pipes[std::size_t(g % settings.workers)];
        std::uint32_t size = 0;
        std::string record;
        bool ok = readAll(fd, reinterpret_cast<char*>(&size), sizeof size);
        if (ok) {
            record.resize(size);
            ok = readAll(fd, record.data(), size);
        }
        if (!ok || !writeAll(out, record.data(), record.size())) {
            std::cerr << "\ndatagen: worker " << g % settings.workers << " failed at game " << g << "\n";
            status = 1;
            break;
        }
        positions += recordPlies(record);
        const std::int64_t t = now();
        if (t - lastReport >= 2000 || g + 1 == settings.games) {
            lastReport = t;
            const double seconds = double(std::max<std::int64_t>(t - start, 1)) / 1000.0;
            const double gamesPerSecond = double(g + 1) / seconds;
            std::cerr << "\rgames " << g + 1 << "/" << settings.games << "  positions " << positions
                      << "  positions/s " << std::int64_t(double(positions) / seconds) << "  elapsed "
                      << duration(std::int64_t(seconds)) << "  left "
                      << duration(std::int64_t(double(settings.games - g - 1) / gamesPerSecond)) << "   "
                      << std::flush;
        }
    }
    std::cerr << "\n";
    close(out);
    for (pid_t child : children) {
        if (status)
            kill(child, SIGTERM);
        int childStatus = 0;
        waitpid(child, &childStatus, 0);
    }
    return status;
}
