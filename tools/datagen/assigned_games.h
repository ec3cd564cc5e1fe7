// The games of a rank other than the leader (cluster build): the indices the leader handed
// out, waiting for a worker, and the finished records, waiting to be sent.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "game_schedule.h"

class AssignedGames final : public GameSource {
public:
    bool claim(std::int64_t& game) override;
    void finished(std::int64_t game, std::string record) override;

    void assign(const std::vector<std::int64_t>& games);
    // The records finished since the last call, waiting at most `wait` for one.
    std::vector<std::pair<std::int64_t, std::string>> takeFinished(std::chrono::milliseconds wait);
    // Games handed out to this rank and not finished: waiting or being played.
    std::int64_t held();
    // The workers' claims return false.
    void stop();

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::int64_t> waiting;
    std::vector<std::pair<std::int64_t, std::string>> done;
    std::int64_t playing = 0;
    bool stopped = false;
};
