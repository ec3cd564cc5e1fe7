// Generates network training data: self-play games with the engine's own search, written as
// compact binary records (see the README's "Training a network"; `datagen --help` lists the
// options).
//
// Game i of a run depends only on the settings, the seed and i, and the games are written in
// index order whatever the number of workers, so a run is reproduced by its command line, and
// shards (other seeds) can be made anywhere and concatenated. The output is appended to.
//
// Each worker is a thread with an engine of its own (pool, table, tablebases); the network file
// is read once and its weights are shared by every engine. Workers hand finished games to the
// main thread, which alone writes the file, one whole record per write: a run stopped at any
// moment loses at most the game being written.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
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
    number(app, "--workers", s.workers, "Worker threads, each with an engine of its own (0: one per core)");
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

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// A worker runs at most this many games ahead of the next one to be written, so that a slow
// game does not let the finished ones pile up in memory.
constexpr std::int64_t GamesAheadPerWorker = 64;

// The finished games, by index, until the writer takes them in order.
class FinishedGames {
public:
    explicit FinishedGames(std::int64_t window) : window(window) {}

    // Waits while the game is too far ahead of the writer.
    void waitForRoom(std::int64_t game) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return game < nextToWrite + window; });
    }
    void add(std::int64_t game, std::string record) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            games.emplace(game, std::move(record));
        }
        changed.notify_all();
    }
    // The record of the next game in index order, once it is finished.
    std::string takeNext() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return games.count(nextToWrite) > 0; });
        auto found = games.find(nextToWrite);
        std::string record = std::move(found->second);
        games.erase(found);
        ++nextToWrite;
        lock.unlock();
        changed.notify_all();
        return record;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::int64_t, std::string> games;
    std::int64_t nextToWrite = 0;
    const std::int64_t window;
};

// A worker: games worker, worker + workers, ... on an engine of its own, which evaluates with
// the shared network choice.
void runWorker(const GeneratorSettings& settings, int worker, const Eval::NNUE::NetworkChoice& network,
               FinishedGames& finished) {
    Engine engine;
    engine.network = network;
    engine.threads.setThreadCount(1, std::size_t(settings.hashMebibytes));
    engine.threads.clearSearch(settings.syzygyPath, generatorListener());
    for (std::int64_t g = worker; g < settings.games; g += settings.workers) {
        finished.waitForRoom(g);
        std::string record;
        if (!Training::encodeGame(playTrainingGame(engine, settings, g), record))
            record.clear();  // cannot happen within the ply cap; an empty record keeps the order
        finished.add(g, std::move(record));
    }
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

    // The read-only tables are built once, the network file is read once: every worker's
    // engine shares its weights.
    Eval::buildPieceSquareTables();
    buildAttackTables();
    initZobrist();
    Eval::buildKpkBitbase();
    Eval::buildEndgameRegistry();
    Eval::NNUE::NetworkChoice network;
    Eval::NNUE::init(network, !settings.networkFile.empty(),
                     settings.networkFile.empty() ? Eval::NNUE::DefaultNetworkName : settings.networkFile);

    FinishedGames finished(GamesAheadPerWorker * settings.workers);
    std::vector<std::thread> workers;
    for (int w = 0; w < settings.workers; ++w)
        workers.emplace_back(runWorker, std::cref(settings), w, std::cref(network), std::ref(finished));

    // Games are written in index order: game g comes from worker g % workers.
    const std::int64_t start = now();
    std::int64_t positions = 0, lastReport = start;
    for (std::int64_t g = 0; g < settings.games; ++g) {
        const std::string record = finished.takeNext();
        if (!writeAll(out, record.data(), record.size())) {
            std::cerr << "\ndatagen: cannot write game " << g << " to " << outFile << ": " << std::strerror(errno)
                      << "\n";
            std::_Exit(1);  // the workers would wait for room for ever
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
    for (std::thread& worker : workers)
        worker.join();
    return 0;
}
