/*
 * Tests how a clock becomes a thinking budget. Each test fills a SearchLimits and passes it to
 * init together with the options, then checks the optimum and maximum, the elapsed count or the
 * verdict of budgetAfter. init has to come first because the later calls answer from what it set
 * up, and in node-counting mode it also rewrites the limits and leaves a budget in the manager for
 * the next search.
 */
#include "search/time_manager.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(TimeManager, AllocatesOptimumAndMaximumFromTheClock) {
    // Times are in milliseconds, and ply is the game ply at which the search starts. The expected
    // values are exact, so a change to a scaling constant or to rounding shows up here.
    struct Case {
        const char* name;
        Color us;
        std::int64_t time, inc;
        int movestogo, ply;
        bool ponder;
        int slowMover;
        TimePoint optimum, maximum;
    };
    // Rows are best read against the first: slowMover 200 doubles 932 and 3728 to 1864 and 7456,
    // while pondering adds a quarter to the optimum, 932 + 233 = 1165. The maximum goes below zero
    // on a nearly empty clock, so users of it must cope with negative values. In the last row the
    // clock is cut to 365 days, 31536000000 ms: the optimum is a fifth of that, the maximum four
    // fifths less 10.
    const Case cases[] = {
        {"sudden death", White, 60000, 0, 0, 0, false, 100, 932, 3728},
        {"ponder stretches only the optimum", White, 60000, 0, 0, 0, true, 100, 1165, 3728},
        {"moves to go", White, 10000, 0, 10, 40, false, 100, 1099, 2857},
        {"movestogo 50", Black, 60000, 0, 50, 0, false, 100, 951, 5991},
        {"movestogo 80 counts as 50", Black, 60000, 0, 80, 0, false, 100, 951, 5991},
        {"increment, late in the game", White, 30000, 500, 0, 100, false, 100, 2754, 19278},
        {"slow mover", White, 60000, 0, 0, 0, false, 200, 1864, 7456},
        {"almost flagged", White, 5, 0, 0, 0, false, 100, 0, -6},
        {"no time left", Black, 0, 0, 0, 0, false, 10, 0, -10},
        // Clocks out of range are brought into it: empty below zero, a year at most.
        {"overstepped clock", White, -100, 0, 0, 0, false, 100, 0, -10},
        {"lowest clock", White, INT64_MIN, 0, 0, 0, false, 100, 0, -10},
        {"negative increment", White, 60000, -500, 0, 0, false, 100, 932, 3728},
        {"negative movestogo is sudden death", White, 60000, 0, -3, 0, false, 100, 932, 3728},
        {"highest clock", White, INT64_MAX, INT64_MAX, 0, 0, false, 100, 6307200000, 25228799990},
    };
    for (const Case& c : cases) {
        SearchLimits limits;
        limits.time[c.us] = c.time;
        limits.inc[c.us] = c.inc;
        limits.time[~c.us] = 123456;  // the opponent's clock plays no part
        limits.movestogo = c.movestogo;
        SearchOptions options;
        options.ponder = c.ponder;
        options.slowMover = c.slowMover;
        // A new manager for each row keeps one row's state out of the next.
        TimeManager tm;
        tm.init(limits, c.us, c.ply, options);
        EXPECT_EQ(tm.optimum(), c.optimum) << c.name;
        EXPECT_EQ(tm.maximum(), c.maximum) << c.name;
    }
}

TEST(TimeManager, ElapsedCountsFromTheSearchStart) {
    SearchLimits limits;
    limits.time[White] = 1000;
    limits.startTime = now() - 50;
    TimeManager tm;
    tm.init(limits, White, 0, SearchOptions());
    // The argument is a node count, which must be ignored while time is measured in milliseconds.
    // Were it used, the result would be 999999 and break the upper bound below, which is wide
    // enough for a slow machine.
    EXPECT_GE(tm.elapsed(999999), 50);
    EXPECT_LT(tm.elapsed(999999), 60000);
}

TEST(TimeManager, NodesAsTimeKeepsABudgetForTheGame) {
    SearchOptions options;
    options.nodestime = 1000;
    TimeManager tm;

    SearchLimits first;
    first.time[White] = 10000;
    first.inc[White] = 100;
    // At 1000 nodes per millisecond, init converts the caller's limits in place: 10000 ms becomes
    // 10000000 nodes and the 100 ms increment 100000.
    tm.init(first, White, 0, options);
    EXPECT_EQ(tm.availableNodes, 10000000);
    EXPECT_EQ(first.time[White], 10000000);
    EXPECT_EQ(first.inc[White], 100000);
    EXPECT_EQ(first.nodesPerMillisecond, 1000);
    EXPECT_EQ(tm.optimum(), 233543);
    EXPECT_EQ(tm.maximum(), 934172);
    // In this mode the node count passed in is itself the elapsed time.
    EXPECT_EQ(tm.elapsed(4321), 4321);

    // Later searches of the game use the budget, not the clock the interface reports.
    tm.availableNodes += first.inc[White] - 2500000;
    // The budget now holds 10000000 + 100000 - 2500000 = 7600000 nodes. The reported 99999 ms
    // would convert to 99999000, so the checks below tell the two sources apart.
    SearchLimits second;
    second.time[White] = 99999;
    tm.init(second, White, 0, options);
    EXPECT_EQ(second.time[White], 7600000);
    EXPECT_EQ(tm.availableNodes, 7600000);

    // Back to milliseconds once "nodestime" is off.
    SearchLimits clock;
    clock.time[White] = 60000;
    clock.startTime = now();
    // The same manager is used on purpose: the node budget left in it must not affect the result,
    // which equals the plain sudden death row above.
    tm.init(clock, White, 0, SearchOptions());
    EXPECT_EQ(tm.optimum(), 932);
    EXPECT_LT(tm.elapsed(123456789), 60000);
}

// A mate at the root ends a clock search once the depth searched is twice its length in plies,
// whichever side it is for; the last MultiPV line's score plays no part.
TEST(TimeManager, MateProvenWellWithinTheDepthEndsTheSearch) {
    struct Case {
        const char* name;
        Value lastLine, firstLine;
        Depth completedDepth;
        bool proven;
    };
    // A mate n plies away scores MateValue - n, or -MateValue + n for the side being mated. Five
    // plies therefore need depth 10, and depth 9 just misses. The last two rows give the two lines
    // different scores, so reading the wrong one flips the verdict.
    const Case cases[] = {
        {"mate in one at depth 1", Value(MateValue - 1), Value(MateValue - 1), 1, false},
        {"mate in one at depth 2", Value(MateValue - 1), Value(MateValue - 1), 2, true},
        {"mate in three (5 plies) at depth 9", Value(MateValue - 5), Value(MateValue - 5), 9, false},
        {"mate in three (5 plies) at depth 10", Value(MateValue - 5), Value(MateValue - 5), 10, true},
        {"mated in two (4 plies) at depth 8", Value(-MateValue + 4), Value(-MateValue + 4), 8, true},
        {"an ordinary score", Value(300), Value(300), 60, false},
        {"a tablebase win is no mate", Value(TbWinInMaxPly + 10), Value(TbWinInMaxPly + 10), 60, false},
        {"only a later MultiPV line is mated", Value(-MateValue + 2), Value(50), 30, false},
        {"the best line mates, a later one does not", Value(20), Value(MateValue - 3), 6, true},
    };
    SearchLimits limits;
    limits.time[White] = 60000;
    TimeManager tm;
    tm.init(limits, White, 0, SearchOptions());
    for (const Case& c : cases) {
        // Only the two scores and the completed depth vary between rows; the other inputs are held
        // fixed so that they cannot explain a different verdict.
        const IterationBudget budget =
            tm.budgetAfter({c.lastLine, c.firstLine, DrawValue, DrawValue, 1, c.completedDepth, 1.0, 0.0, 1, 20});
        EXPECT_EQ(budget.mateProven, c.proven) << c.name;
        // A proven mate is reported through its flag alone, and the time budget stays positive
        // beside it.
        EXPECT_GT(budget.totalTime, 0) << c.name;
    }
}

}  // namespace
