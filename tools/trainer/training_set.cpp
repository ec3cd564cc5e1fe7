// Loading training positions: files are read in order, games replayed in parallel.
#include "training_set.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iostream>
#include <thread>

#include "game_replay.h"

namespace Training {

namespace {

// Reads games in chunks, replays each chunk on several threads and appends the kept positions to
// one set. A worker fills a ChunkResult of its own, so no locking is needed, and processChunk
// joins all workers before merging. The chunk size bounds how many decoded games are held at once
// and how often the position limit is checked.
constexpr std::size_t GamesPerChunk = 1 << 15;

struct ChunkResult {
    std::vector<TrainingPosition> training, validation;
    std::int64_t refused = 0, filtered = 0;
};

// maxScore is compared with the recorded score, before any contempt correction.
bool keepPosition(const Position& pos, const PlyRecord& ply, int index, const PositionFilters& f) {
    return !(f.skipInCheck && pos.checkers()) && !(f.skipCaptures && pos.isCaptureOrPromotion(ply.move)) &&
           std::abs(int(ply.score)) <= f.maxScore && index >= f.skipPlies;
}

void replayChunk(const std::vector<GameRecord>& games, std::int64_t firstGame, std::size_t begin, std::size_t end,
                 const PositionFilters& filters, int validationEvery, ChunkResult& out) {
    for (std::size_t g = begin; g < end; ++g) {
        const GameRecord& game = games[g];
        const bool contempt = game.flags & FlagContempt;
        if (contempt && !filters.useContemptGames)
            continue;
        // Games are numbered across all files, so the split does not depend on chunks or threads:
        // with 50, games 0, 50 and 100 are validation. Whole games go to one side, which keeps
        // neighbouring positions of a game from landing in both.
        const bool validation = validationEvery > 0 && (firstGame + std::int64_t(g)) % validationEvery == 0;
        std::vector<TrainingPosition>& into = validation ? out.validation : out.training;
        const std::size_t keptBefore = into.size();
        const bool sound = replayGame(game, [&](const Position& pos, const PlyRecord& ply, int index) {
            TrainingPosition packed;
            // With the default correction of 24, a recorded 30 is stored as 6.
            const int score = ply.score - (contempt ? filters.contemptCorrection : 0);
            if (keepPosition(pos, ply, index, filters) && packPosition(pos, score, game.result, packed))
                into.push_back(packed);
            else
                ++out.filtered;
        });
        if (!sound) {
            // Positions are added while the game is still being checked, so a fault found late
            // must take back the earlier ones.
            into.resize(keptBefore);  // a game with a faulty move is not trusted at all
            ++out.refused;
        }
    }
}

void processChunk(const std::vector<GameRecord>& games, std::int64_t firstGame, const PositionFilters& filters,
                  int validationEvery, int threads, TrainingSet& set) {
    std::vector<ChunkResult> results(static_cast<std::size_t>(threads));
    std::vector<std::thread> workers;
    // Rounded up so that no game is left over: 5 games on 4 threads give 2 each, with ranges 0-2,
    // 2-4, 4-5 and 5-5. Clamping begin as well keeps the last range empty.
    const std::size_t per = (games.size() + std::size_t(threads) - 1) / std::size_t(threads);
    for (int t = 0; t < threads; ++t) {
        const std::size_t begin = std::min(games.size(), per * std::size_t(t));
        const std::size_t end = std::min(games.size(), begin + per);
        workers.emplace_back(replayChunk, std::cref(games), firstGame, begin, end, std::cref(filters),
                             validationEvery, std::ref(results[std::size_t(t)]));
    }
    for (auto& w : workers)
        w.join();
    // Merged in thread order, not in order of finishing, so positions stay in file order.
    for (ChunkResult& r : results) {
        set.training.insert(set.training.end(), r.training.begin(), r.training.end());
        set.validation.insert(set.validation.end(), r.validation.begin(), r.validation.end());
        set.refusedGames += r.refused;
        set.filteredPositions += r.filtered;
    }
}

}  // namespace

TrainingSet loadTrainingSet(const std::vector<std::string>& files, const PositionFilters& filters,
                            int validationEvery, int threads, std::int64_t maxPositions) {
    TrainingSet set;
    auto full = [&] {
        return maxPositions > 0 && std::int64_t(set.training.size() + set.validation.size()) >= maxPositions;
    };
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::cerr << "trainer: cannot read " << file << "\n";
            continue;
        }
        GameReader reader(in);
        std::vector<GameRecord> chunk;
        GameRecord game;
        bool more = true;
        while (more && !full()) {
            chunk.clear();
            // The size is tested first; the other way round, a record read when the chunk is full
            // would be lost.
            while (chunk.size() < GamesPerChunk && (more = reader.next(game)))
                chunk.push_back(game);
            processChunk(chunk, set.games, filters, validationEvery, threads, set);
            // Raised only after processing, because processChunk takes the old count as the number
            // of the chunk's first game.
            set.games += std::int64_t(chunk.size());
        }
        set.skippedBytes += std::int64_t(reader.skippedBytes());
        std::cerr << "read " << file << ": " << set.games << " games, " << set.training.size() << " + "
                  << set.validation.size() << " positions so far\n";
    }
    if (full()) {
        // The limit is checked between chunks, so it can be overshot. The surplus comes off the
        // end of the training set: limit 1000 with 1180 + 20 kept leaves 980 + 20.
        const std::size_t excess = set.training.size() + set.validation.size() - std::size_t(maxPositions);
        set.training.resize(set.training.size() - std::min(excess, set.training.size()));
    }
    return set;
}

}  // namespace Training
