// The progress line of a run on standard error: games and positions written, positions per
// second and the time left, redrawn in place every few seconds and after the last game.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

class RunProgress {
public:
    explicit RunProgress(std::int64_t games) : games(games), start(now()), lastReport(start) {}

    // After each record written.
    void add(const std::string& record);
    // The line once more and the end of it, before a last message.
    void finish();

    std::int64_t written() const { return gamesWritten; }

private:
    void print();

    const std::int64_t games;
    std::int64_t gamesWritten = 0, positions = 0;
    const TimePoint start;
    TimePoint lastReport;
};
