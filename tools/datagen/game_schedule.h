// Which games a run hands out and which finished ones wait to be written. Game indices go out
// in order, never further than a window past the next game to be written, so that a slow game
// does not let the finished ones pile up in memory; the writer takes the records in index order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Where a worker takes its games and leaves their records.
class GameSource {
public:
    virtual ~GameSource() = default;
    // The next game to play; waits for one, false once there is none to come.
    virtual bool claim(std::int64_t& game) = 0;
    virtual void finished(std::int64_t game, std::string record) = 0;
};

// The run's games, kept by the process that writes the file.
class GameSchedule final : public GameSource {
public:
    GameSchedule(std::int64_t games, std::int64_t window) : games(games), window(window) {}

    // For a worker of this process: waits while the next game is beyond the window.
    bool claim(std::int64_t& game) override;
    void finished(std::int64_t game, std::string record) override;
    // For a worker elsewhere: up to `count` games that may go out now, without waiting.
    std::vector<std::int64_t> claimNow(std::int64_t count);

    // The record of the next game in index order, waiting at most `wait` for it to be finished.
    bool takeNext(std::string& record, std::chrono::milliseconds wait);
    // No more games go out; the workers' claims return false.
    void stop();

private:
    bool roomForNext() const { return nextToHand < games && nextToHand < nextToWrite + window; }

    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::int64_t, std::string> done;
    std::int64_t nextToHand = 0, nextToWrite = 0;
    bool stopped = false;
    const std::int64_t games, window;
};
