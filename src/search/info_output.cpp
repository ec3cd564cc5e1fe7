// The records of an iteration's lines: chances, bounds, counters and lines.
#include "search/info_output.h"

#include <algorithm>
#include <cmath>

#include "search/engine.h"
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

int winRate(Value v, int ply) {
    // A logistic curve whose centre (the value of even chances) and width are cubics in the
    // game's progress, so the same value means different chances early and late.
    double m = std::min(ply, WinRatePlyCap) / WinRatePlyScale;
    double a = ((WinRateCentre[0] * m + WinRateCentre[1]) * m + WinRateCentre[2]) * m + WinRateCentre[3];
    double b = ((WinRateWidth[0] * m + WinRateWidth[1]) * m + WinRateWidth[2]) * m + WinRateWidth[3];
    double x = std::clamp(double(int(v) * CentipawnsPerPawn) / int(PawnValueEg), -WinRateValueCap, WinRateValueCap);
    return int(0.5 + PerMille / (1 + std::exp((a - x) / b)));
}

WinDrawLoss winDrawLoss(Value v, int ply) {
    const int win = winRate(v, ply);
    const int loss = winRate(-v, ply);
    return {win, PerMille - win - loss, loss};
}

std::vector<PvLine> pvLines(const Thread& thread, Depth depth, Value alpha, Value beta) {
    const Position& rootPos = thread.rootPosition;
    const RootMoves& rootMoves = thread.rootMoves;
    const ThreadPool& pool = thread.engine().threads;
    const std::uint64_t nodes = pool.totalNodes();
    const TimePoint elapsed = thread.engine().time.elapsed(nodes) + 1;  // never zero: it divides below
    const std::size_t count = std::min(std::size_t(pool.options().multiPv), rootMoves.size());
    const std::uint64_t tbHits = pool.totalTablebaseHits() + (pool.tablebases.rootInTablebases ? rootMoves.size() : 0);

    std::vector<PvLine> lines;
    for (std::size_t i = 0; i < count; ++i) {
        const RootMove& rm = rootMoves[i];
        const bool updated = rm.score != -InfiniteValue;
        // A move not reached yet at depth 1 has nothing to show.
        if (depth == 1 && !updated && i > 0)
            continue;

        Value v = updated ? rm.score : rm.previousScore;
        if (v == -InfiniteValue)
            v = DrawValue;
        const bool tb = pool.tablebases.rootInTablebases && std::abs(int(v)) < MateInMaxPly;
        if (tb)
            v = rm.tbScore;

        PvLine& line = lines.emplace_back();
        line.depth = updated ? depth : std::max(1, depth - 1);
        line.selectiveDepth = rm.selectiveDepth;
        line.multiPv = i + 1;
        line.score = v;
        if (pool.options().showWdl)
            line.wdl = winDrawLoss(v, rootPos.gamePly());
        if (!tb && i == thread.multiPvIndex)
            line.bound = v >= beta ? ScoreBound::Lower : v <= alpha ? ScoreBound::Upper : ScoreBound::Exact;
        line.nodes = nodes;
        line.nodesPerSecond = nodes * MillisecondsPerSecond / elapsed;
        if (elapsed > HashfullDelayMs)
            line.hashfull = thread.engine().tt.hashfull();
        line.tablebaseHits = tbHits;
        line.time = elapsed;
        line.pv = rm.pv;
        line.chess960 = rootPos.chess960();
    }
    return lines;
}
