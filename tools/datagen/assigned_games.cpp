// The queue of handed-out games and the outbox of finished ones on a rank other than the leader.
#include "assigned_games.h"

// Blocks until a game is waiting or stop() has been called. On false, `game` is left as it was.
bool AssignedGames::claim(std::int64_t& game) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return stopped || !waiting.empty(); });
    // Tested before the queue, so after a stop the games still waiting are no longer given to
    // workers.
    if (stopped)
        return false;
    game = waiting.front();
    waiting.pop_front();
    // Changes under the same lock as the pop, so held() never misses a game between the two
    // counts.
    ++playing;
    return true;
}

void AssignedGames::finished(std::int64_t game, std::string record) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        --playing;
        done.emplace_back(game, std::move(record));
    }
    // Workers in claim() and the caller of takeFinished() wait on the same condition variable, so
    // waking just one thread could wake the wrong one.
    changed.notify_all();
}

void AssignedGames::assign(const std::vector<std::int64_t>& games) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        waiting.insert(waiting.end(), games.begin(), games.end());
    }
    changed.notify_all();
}

std::vector<std::pair<std::int64_t, std::string>> AssignedGames::takeFinished(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, wait, [&] { return !done.empty(); });
    // Empties the outbox, so each record is returned once; after a timeout the result is empty.
    return std::exchange(done, {});
}

std::int64_t AssignedGames::held() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::int64_t(waiting.size()) + playing;
}

void AssignedGames::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopped = true;
    }
    changed.notify_all();
}
