// The engine's one clock: monotonic milliseconds, unaffected by changes of the wall-clock
// time. Only differences between readings mean anything.
#pragma once

#include <chrono>
#include <cstdint>

using TimePoint = std::int64_t;

inline TimePoint now() {
    auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return TimePoint(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 1000000);
}
