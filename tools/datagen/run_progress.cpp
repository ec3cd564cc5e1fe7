// Counting the written records and printing the progress line.
#include "run_progress.h"

#include <cstdio>
#include <iostream>

namespace {

// The line is redrawn at most this often.
constexpr TimePoint ReportInterval = 2000;

std::string duration(std::int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

// Plies in an encoded record: the 16-bit count after magic, size, flags and result.
int recordPlies(const std::string& record) {
    return record.size() < 12 ? 0 : std::uint8_t(record[10]) | std::uint8_t(record[11]) << 8;
}

}  // namespace

void RunProgress::add(const std::string& record) {
    ++gamesWritten;
    positions += recordPlies(record);
    if (now() - lastReport >= ReportInterval || gamesWritten == games)
        print();
}

void RunProgress::finish() {
    if (gamesWritten < games)
        print();
    std::cerr << "\n";
}

void RunProgress::print() {
    const TimePoint t = now();
    lastReport = t;
    const double seconds = double(std::max<std::int64_t>(t - start, 1)) / 1000.0;
    const double gamesPerSecond = double(gamesWritten) / seconds;
    const std::int64_t left = gamesPerSecond > 0 ? std::int64_t(double(games - gamesWritten) / gamesPerSecond) : 0;
    std::cerr << "\rgames " << gamesWritten << "/" << games << "  positions " << positions << "  positions/s "
              << std::int64_t(double(positions) / seconds) << "  elapsed " << duration(std::int64_t(seconds))
              << "  left " << duration(left) << "   " << std::flush;
}
