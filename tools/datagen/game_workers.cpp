// A worker plays game after game on an engine of its own.
#include "game_workers.h"

#include <cassert>
#include <functional>

#include "game_player.h"
#include "search/engine.h"

namespace {

void runWorker(const GeneratorSettings& settings, const Eval::NNUE::NetworkChoice& network, GameSource& source) {
    Engine engine;
    engine.network = network;
    engine.threads.setThreadCount(1, std::size_t(settings.hashMebibytes));
    engine.threads.clearSearch(settings.syzygyPath, generatorListener());
    for (std::int64_t game; source.claim(game);) {
        std::string record;
        // The ply cap's range keeps every game within what a record holds.
        [[maybe_unused]] const bool encoded = Training::encodeGame(playTrainingGame(engine, settings, game), record);
        assert(encoded);
        source.finished(game, std::move(record));
    }
}

}  // namespace

std::vector<std::thread> startWorkers(const GeneratorSettings& settings, const Eval::NNUE::NetworkChoice& network,
                                      GameSource& source) {
    std::vector<std::thread> workers;
    for (int w = 0; w < settings.workers; ++w)
        workers.emplace_back(runWorker, std::cref(settings), std::cref(network), std::ref(source));
    return workers;
}
