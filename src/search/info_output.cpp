// The text of scores, win-draw-loss chances and the `info` lines of an iteration.
#include "search/info_output.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "board/move_text.h"
#include "search/thread.h"
#include "search/time_manager.h"
#include "search/transposition_table.h"
#include "tablebases/tablebases.h"

namespace {

constexpr int CentipawnsPerPawn = 100;
constexpr int PerMille = 1000;
constexpr std::uint64_t MillisecondsPerSecond = 1000;
// The table's fill is shown once the search has run this long.
constexpr TimePoint HashfullDelayMs = 1000;

// The win-rate model: a logistic curve in centipawns (clamped to +-WinRateValueCap) whose
// centre and width are cubics in m = min(ply, WinRatePlyCap) / WinRatePlyScale.
constexpr int WinRatePlyCap = 240;
constexpr double WinRatePlyScale = 64.0;
constexpr double WinRateCentre[4] = {-8.24404295, 64.23892342, -95.73056462, 153.86478679};
constexpr double WinRateWidth[4] = {-3.37154371, 28.44489198, -56.67657741, 72.05858751};
constexpr double WinRateValueCap = 1000.0;

}  // namespace

std::string scoreText(Value v) {
    std::ostringstream ss;
    if (std::abs(int(v)) < MateInMaxPly)
        ss << "cp " << int(v) * CentipawnsPerPawn / PawnValueEg;
    else
        ss << "mate " << (v > 0 ? (MateValue - v + 1) / 2 : (-MateValue - v) / 2);
    return ss.str();
}

int winRate(Value v, int ply) {
    // A logistic curve whose centre (the value of even chances) and width are cubics in the
    // game's progress, so the same value means different chances early and late.
    double m = std::min(ply, WinRatePlyCap) / WinRatePlyScale;
    double a = ((WinRateCentre[0] * m + WinRateCentre[1]) * m + WinRateCentre[2]) * m + WinRateCentre[3];
    double b = ((WinRateWidth[0] * m + WinRateWidth[1]) * m + WinRateWidth[2]) * m + WinRateWidth[3];
    double x = std::clamp(double(int(v) * CentipawnsPerPawn) / int(PawnValueEg), -WinRateValueCap, WinRateValueCap);
    return int(0.5 + PerMille / (1 + std::exp((a - x) / b)));
}

std::string wdlText(Value v, int ply) {
    int win = winRate(v, ply);
    int loss = winRate(-v, ply);
    std::ostringstream ss;
    ss << " wdl " << win << " " << PerMille - win - loss << " " << loss;
    return ss.str();
}

std::string pvLines(const Thread& thread, Depth depth, Value alpha, Value beta) {
    const Position& rootPos = thread.rootPosition;
    const RootMoves& rootMoves = thread.rootMoves;
    const std::uint64_t nodes = Threads.totalNodes();
    const TimePoint elapsed = Time.elapsed(nodes) + 1;  // never zero: it divides below
    const std::size_t lines = std::min(std::size_t(Threads.options().multiPv), rootMoves.size());
    const std::uint64_t tbHits =
        Threads.totalTablebaseHits() + (Threads.tablebases.rootInTablebases ? rootMoves.size() : 0);

    std::ostringstream ss;
    for (std::size_t i = 0; i < lines; ++i) {
        const RootMove& rm = rootMoves[i];
        const bool updated = rm.score != -InfiniteValue;
        // A move not reached yet at depth 1 has nothing to show.
        if (depth == 1 && !updated && i > 0)
            continue;

        const Depth d = updated ? depth : std::max(1, depth - 1);
        Value v = updated ? rm.score : rm.previousScore;
        if (v == -InfiniteValue)
            v = DrawValue;
        const bool tb = Threads.tablebases.rootInTablebases && std::abs(int(v)) < MateInMaxPly;
        if (tb)
            v = rm.tbScore;

        if (ss.tellp() > 0)
            ss << "\n";
        ss << "info depth " << d << " seldepth " << rm.selectiveDepth << " multipv " << i + 1 << " score "
           << scoreText(v);
        if (Threads.options().showWdl)
            ss << wdlText(v, rootPos.gamePly());
        if (!tb && i == thread.multiPvIndex)
            ss << (v >= beta ? " lowerbound" : v <= alpha ? " upperbound" : "");
        ss << " nodes " << nodes << " nps " << nodes * MillisecondsPerSecond / elapsed;
        if (elapsed > HashfullDelayMs)
            ss << " hashfull " << TT.hashfull();
        ss << " tbhits " << tbHits << " time " << elapsed << " pv";
        for (Move m : rm.pv)
            ss << " " << moveToText(m, rootPos.chess960());
    }
    return ss.str();
}
