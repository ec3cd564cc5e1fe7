/*
 * Plays the configured games on worker threads that draw indices from one shared counter until it
 * passes the end of the list.
 */
#include "game_pool.h"

#include <atomic>
#include <mutex>
#include <thread>

std::vector<GameRecord> playGames(const std::vector<GameConfig>& games, int concurrency,
                                  const std::function<void(std::size_t, const GameRecord&)>& finished) {
    std::vector<GameRecord> records(games.size());
    std::atomic<std::size_t> next{0};
    std::mutex finishedMutex;
    auto worker = [&]() {
        for (std::size_t g; (g = next++) < games.size();) {
            // Needs no lock: each index is drawn by one worker, and the vector keeps its size.
            records[g] = playGame(games[g]);
            std::lock_guard<std::mutex> lock(finishedMutex);
            finished(g, records[g]);
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < concurrency; ++i)
        workers.emplace_back(worker);
    for (std::thread& t : workers)
        t.join();
    return records;
}
