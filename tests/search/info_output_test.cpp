/*
 * Checks the numbers a search reports: the win rate for a value and ply, the win, draw and loss
 * figures built from it, and the lines made from the root moves of a thread. The first two are
 * plain functions checked against fixed values. The line test works on the shared test engine: it
 * runs a short search first, then overwrites the main thread's root moves and the tablebase flag
 * for each case. That flag outlives the test, so it is cleared at the end.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "search/info_output.h"
#include "search/engine.h"
#include "search_runner.h"
#include "tablebases/tablebases.h"

namespace {

TEST(WinRate, FollowsTheFittedCurveAndItsClamp) {
    const struct { int value; int ply; int perMille; } cases[] = {
        {0, 0, 106},    {0, 240, 38},   {0, 1000, 38},   // plies beyond 240 count as 240
        {208, 0, 321},  {-208, 0, 29},
        {31000, 0, 1000}, {-31000, 0, 0},               // values clamp to +-1000 cp
    };
    for (const auto& c : cases)
        EXPECT_EQ(winRate(Value(c.value), c.ply), c.perMille) << "value " << c.value << " ply " << c.ply;
    // The win rate must never fall as the value rises. Equal neighbours are allowed, because whole
    // thousandths and the clamp make flat stretches.
    for (int ply : {0, 40, 120, 240})
        for (int v = -2000; v < 2000; v += 50)
            EXPECT_LE(winRate(Value(v), ply), winRate(Value(v + 50), ply)) << "value " << v << " ply " << ply;
}

TEST(WinDrawLoss, ThreeFiguresAddingUpToAThousand) {
    // Loss is the win rate of the negated value and draw is what remains: for 208 that is 321 won,
    // 29 lost and 1000 - 321 - 29 = 650 drawn.
    const struct { int value; WinDrawLoss wdl; } cases[] = {
        {0, {106, 788, 106}}, {208, {321, 650, 29}}, {-208, {29, 650, 321}},
    };
    for (const auto& c : cases) {
        const WinDrawLoss wdl = winDrawLoss(Value(c.value), 0);
        EXPECT_EQ(std::tie(wdl.win, wdl.draw, wdl.loss), std::tie(c.wdl.win, c.wdl.draw, c.wdl.loss)) << c.value;
    }
}

}  // namespace

namespace {

// pvLines reads the root moves of a thread that has searched: run a search on a root without
// moves (so it leaves the option snapshot and an idle pool behind), then give the main thread
// the root moves of each case.
struct ExpectedLine {
    Depth depth;
    int selectiveDepth;
    int score;
    ScoreBound bound = ScoreBound::Exact;
};

struct PvLinesCase {
    const char* name;
    Depth depth;
    Value alpha, beta;
    std::size_t multiPvIndex;
    bool rootInTablebases;
    std::vector<ExpectedLine> expected;
};

TEST(PvLines, OneLinePerRootMoveWithDepthScoreAndBounds) {
    SearchOptions options = testOptions();
    // Three lines are asked for, one for each root move set up below, so the search has to run
    // with this option before pvLines is called.
    options.multiPv = 3;
    searchReport({"7k/5KQ1/8/8/8/8/8/8 b - - 0 1", {}}, depthLimit(1), options);

    RootMoves rootMoves;
    for (Move m : {makeMove(SqE2, SqE4), makeMove(SqD2, SqD4), makeMove(SqG1, SqF3)})
        rootMoves.emplace_back(m);
    // The three moves stand for three states: searched in this iteration, known only from the
    // previous one, and without any score, which is reported as 0.
    rootMoves[0].score = Value(208);
    rootMoves[0].selectiveDepth = 9;
    rootMoves[0].pv.push_back(makeMove(SqE7, SqE5));
    rootMoves[0].tbScore = Value(31000);
    rootMoves[1].previousScore = Value(104);  // not searched in this iteration yet
    rootMoves[1].tbScore = Value(-5);

    const ScoreBound lower = ScoreBound::Lower, upper = ScoreBound::Upper;
    // At depth 1 moves without a new score are left out, as one depth back would be 0. A score of
    // 208 against a beta of 208 is a lower bound; 104 against an alpha of 104 is an upper one, on
    // the line multiPvIndex selects. The tablebase score 31000 lies above its beta of 400 and
    // still stays exact.
    const PvLinesCase cases[] = {
        {"only scored moves at depth 1", 1, -InfiniteValue, InfiniteValue, 0, false, {{1, 9, 208}}},
        {"unscored moves one depth back with their previous scores", 5, -InfiniteValue, InfiniteValue, 0, false,
         {{5, 9, 208}, {4, 0, 104}, {4, 0, 0}}},
        {"fail high marks the searched line", 5, Value(100), Value(208), 0, false,
         {{5, 9, 208, lower}, {4, 0, 104}, {4, 0, 0}}},
        {"fail low marks the searched line", 5, Value(104), Value(300), 1, false,
         {{5, 9, 208}, {4, 0, 104, upper}, {4, 0, 0}}},
        {"tablebase scores replace searched ones, without bounds", 5, Value(300), Value(400), 0, true,
         {{5, 9, 31000}, {4, 0, -5}, {4, 0, 0}}},
    };
    const std::vector<Move> pvs[] = {{makeMove(SqE2, SqE4), makeMove(SqE7, SqE5)}, {makeMove(SqD2, SqD4)},
                                     {makeMove(SqG1, SqF3)}};
    for (const PvLinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        MainThread& main = *testEngine().threads.main();
        // Each case gets a fresh copy of the root moves, so nothing carries over from the case
        // before.
        main.rootMoves = rootMoves;
        main.multiPvIndex = c.multiPvIndex;
        testEngine().threads.tablebases.rootInTablebases = c.rootInTablebases;
        const std::vector<PvLine> lines = pvLines(main, c.depth, c.alpha, c.beta);
        ASSERT_EQ(lines.size(), c.expected.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const PvLine& line = lines[i];
            const ExpectedLine& e = c.expected[i];
            // Line numbers count from 1, while the index of the root move counts from 0.
            EXPECT_EQ(std::tie(line.depth, line.selectiveDepth, line.multiPv, line.score, line.bound),
                      std::tuple(e.depth, e.selectiveDepth, i + 1, Value(e.score), e.bound)) << "line " << i + 1;
            // With the root in the tablebases, each of the three root moves counts as one hit.
            EXPECT_EQ(line.tablebaseHits, c.rootInTablebases ? 3u : 0u);
            EXPECT_EQ(line.pv, pvs[i]);
            EXPECT_FALSE(line.wdl) << "not asked for";
        }
    }
    testEngine().threads.tablebases.rootInTablebases = false;
}

}  // namespace
