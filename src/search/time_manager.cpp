// Time allocation for a move from the clock, and the budget each iteration leaves.
#include "search/time_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// --- Allocation at the start of the search ----------------------------------------------------

// A year: no clock is longer, and the products below stay far inside 64 bits with it (in
// nodes-as-time mode too). A negative clock (an interface that lets a player overstep) is
// taken as an empty one.
constexpr std::int64_t MaxClockTime = std::int64_t(365) * 24 * 60 * 60 * 1000;
// Moves to the time control when none is given, and the most ever planned for.
constexpr int MovesToGoCap = 50;
// The overhead is kept back for this many moves beyond those to go.
constexpr int OverheadMovesExtra = 2;
// "Slow Mover" is a percentage.
constexpr int SlowMoverUnit = 100;
// Sudden death: the optimum share grows with the square root of the game ply, capped at a share
// of the remaining time; the maximum is up to maxScale optima.
constexpr double SuddenDeathShareBase = 0.0084;
constexpr double SuddenDeathSharePerRootPly = 0.0042;
constexpr double SuddenDeathPlyOffset = 3.0;
constexpr double SuddenDeathShareCap = 0.2;
constexpr double SuddenDeathMaxScaleBase = 4.0;
constexpr double SuddenDeathMaxScalePlies = 12.0;  // one more optimum per this many plies
constexpr double SuddenDeathMaxScaleCap = 7.0;
// With moves to go: a share of a move's time that grows with the ply, capped.
constexpr double MovesToGoShareBase = 0.8;
constexpr double MovesToGoSharePlies = 128.0;
constexpr double MovesToGoShareCap = 0.8;
constexpr double MovesToGoMaxScaleBase = 1.5;
constexpr double MovesToGoMaxScalePerMove = 0.11;
constexpr double MovesToGoMaxScaleCap = 6.3;
// The maximum never takes more than this share of the clock.
constexpr double MaximumClockShare = 0.8;
// Pondering: the opponent's thinking time pays for a quarter more.
constexpr int PonderBonusDivisor = 4;

// --- The budget after each iteration ------------------------------------------------------------

// How much the score fell since the previous move and since four iterations ago:
// (base + weight * drops) / divisor, clamped to [min, max].
constexpr int FallingEvalBase = 318;
constexpr int FallingEvalWeight = 6;
constexpr double FallingEvalDivisor = 825.0;
constexpr double FallingEvalMin = 0.5;
constexpr double FallingEvalMax = 1.5;
// A best move unchanged for more than this many iterations needs less time.
constexpr Depth StableBestMoveIterations = 9;
constexpr double StableTimeReduction = 1.92;
constexpr double UnstableTimeReduction = 0.95;
// The reduction is averaged with the previous move's: (base + previous) / (divisor * current).
constexpr double ReductionBase = 1.47;
constexpr double ReductionDivisor = 2.32;
// Best-move changes per thread lengthen the budget: 1 + weight * changes / threads.
constexpr int InstabilityWeight = 2;
// A single legal move is played quickly.
constexpr double SingleMoveBudget = 500.0;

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
    const int mtg = suddenDeath ? MovesToGoCap : std::min(limits.movestogo, MovesToGoCap);
    std::int64_t timeLeft = time + limits.inc[us] * (mtg - 1) - moveOverhead * (OverheadMovesExtra + mtg);
    if (timeLeft <= 0)
        timeLeft = 1;
    // A small "Slow Mover" must not leave nothing to divide by.
    timeLeft = std::max<std::int64_t>(1, slowMover * timeLeft / SlowMoverUnit);

    double optScale, maxScale;
    if (suddenDeath) {
        optScale = std::min(SuddenDeathShareBase + SuddenDeathSharePerRootPly * std::sqrt(ply + SuddenDeathPlyOffset),
                            SuddenDeathShareCap * time / double(timeLeft));
        maxScale = std::min(SuddenDeathMaxScaleCap, SuddenDeathMaxScaleBase + ply / SuddenDeathMaxScalePlies);
    } else {
        optScale = std::min((MovesToGoShareBase + ply / MovesToGoSharePlies) / mtg,
                            MovesToGoShareCap * time / double(timeLeft));
        maxScale = std::min(MovesToGoMaxScaleCap, MovesToGoMaxScaleBase + MovesToGoMaxScalePerMove * mtg);
    }

    targetTime = TimePoint(optScale * timeLeft);
    hardLimit = TimePoint(std::min(MaximumClockShare * time - moveOverhead, maxScale * targetTime));
    if (options.ponder)
        targetTime += targetTime / PonderBonusDivisor;
}

IterationBudget TimeManager::budgetAfter(const IterationResult& r) const {
    double fallingEval = (FallingEvalBase + FallingEvalWeight * (r.previousMoveScore - r.bestValue) +
                          FallingEvalWeight * (r.earlierScore - r.bestValue)) /
                         FallingEvalDivisor;
    fallingEval = std::clamp(fallingEval, FallingEvalMin, FallingEvalMax);

    const double timeReduction =
        r.lastBestMoveChange + StableBestMoveIterations < r.completedDepth ? StableTimeReduction : UnstableTimeReduction;
    const double reduction = (ReductionBase + r.previousReduction) / (ReductionDivisor * timeReduction);
    const double instability = 1 + InstabilityWeight * r.bestMoveChanges / double(r.threadCount);

    double totalTime = double(optimum()) * fallingEval * reduction * instability;
    if (r.rootMoveCount == 1)
        totalTime = std::min(SingleMoveBudget, totalTime);
    const int matePlies = MateValue - std::abs(int(r.firstMoveScore));
    const bool mateProven =
        std::abs(int(r.firstMoveScore)) >= MateInMaxPly && r.completedDepth >= MateProvenDepthPerPly * matePlies;
    return {totalTime, timeReduction, mateProven};
}
