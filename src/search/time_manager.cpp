#include "search/time_manager.h"

#include <algorithm>
#include <cmath>

TimeManager Time;

namespace {

// A year: no clock is longer, and the products below stay far inside 64 bits with it (in
// nodes-as-time mode too). A negative clock (an interface that lets a player overstep) is
// taken as an empty one.
constexpr std::int64_t MaxClockTime = std::int64_t(365) * 24 * 60 * 60 * 1000;

}  // namespace

void TimeManager::init(SearchLimits& limits, Color us, int ply, const SearchOptions& options) {
    const std::int64_t moveOverhead = options.moveOverhead;
    const std::int64_t slowMover = options.slowMover;
    const std::int64_t npms = options.nodestime;

    limits.time[us] = std::clamp<std::int64_t>(limits.time[us], 0, MaxClockTime);
    limits.inc[us] = std::clamp<std::int64_t>(limits.inc[us], 0, MaxClockTime);
    // Nodes as time: the game's clock becomes a node budget, set by its first search.
    if (npms) {
        if (!availableNodes)
            availableNodes = npms * limits.time[us];
        limits.time[us] = availableNodes;
        limits.inc[us] *= npms;
        limits.nodesPerMillisecond = npms;
    }
    nodesPerMillisecond = limits.nodesPerMillisecond;
    startTime = limits.startTime;

    const std::int64_t time = limits.time[us];
    const bool suddenDeath = limits.movestogo <= 0;
    const int mtg = suddenDeath ? 50 : std::min(limits.movestogo, 50);
    std::int64_t timeLeft = time + limits.inc[us] * (mtg - 1) - moveOverhead * (2 + mtg);
    if (timeLeft <= 0)
        timeLeft = 1;
    // A small "Slow Mover" must not leave nothing to divide by.
    timeLeft = std::max<std::int64_t>(1, slowMover * timeLeft / 100);

    double optScale, maxScale;
    if (suddenDeath) {
        optScale = std::min(0.0084 + 0.0042 * std::sqrt(ply + 3.0), 0.2 * time / double(timeLeft));
        maxScale = std::min(7.0, 4.0 + ply / 12.0);
    } else {
        optScale = std::min((0.8 + ply / 128.0) / mtg, 0.8 * time / double(timeLeft));
        maxScale = std::min(6.3, 1.5 + 0.11 * mtg);
    }

    targetTime = TimePoint(optScale * timeLeft);
    hardLimit = TimePoint(std::min(0.8 * time - moveOverhead, maxScale * targetTime));
    if (options.ponder)
        targetTime += targetTime / 4;
}
