// The hand-out of game indices and the finished records in index order.
#include "game_schedule.h"

bool GameSchedule::claim(std::int64_t& game) {
    std::unique_lock<std::mutex> lock(mutex);
    // With a window of 4 and game 10 next to be written, game 13 goes out but 14 waits until
    // takeNext removes record 10.
    changed.wait(lock, [&] { return stopped || nextToHand >= games || roomForNext(); });
    if (stopped || nextToHand >= games)
        return false;
    game = nextToHand++;
    return true;
}

void GameSchedule::finished(std::int64_t game, std::string record) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        done.emplace(game, std::move(record));
    }
    // The writer and the workers share one condition variable, so notify_one could wake a worker
    // and leave the writer waiting.
    changed.notify_all();
}

std::vector<std::int64_t> GameSchedule::claimNow(std::int64_t count) {
    std::vector<std::int64_t> claimed;
    std::lock_guard<std::mutex> lock(mutex);
    // May stop short of count, even at none; RankLink::serve keeps the remainder for its next
    // call.
    while (!stopped && std::int64_t(claimed.size()) < count && roomForNext())
        claimed.push_back(nextToHand++);
    return claimed;
}

bool GameSchedule::takeNext(std::string& record, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex);
    // Games finished out of order stay in the map until this one arrives.
    if (!changed.wait_for(lock, wait, [&] { return done.count(nextToWrite) > 0; }))
        return false;
    auto found = done.find(nextToWrite);
    record = std::move(found->second);
    done.erase(found);
    ++nextToWrite;
    lock.unlock();
    changed.notify_all();  // the window moved on
    return true;
}

void GameSchedule::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // takeNext ignores this flag, so finished records can still be taken.
        stopped = true;
    }
    changed.notify_all();
}
