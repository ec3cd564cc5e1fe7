#include <gtest/gtest.h>

#include <sstream>

#include "search/info_output.h"
#include "search/thread.h"
#include "search_runner.h"
#include "tablebases/tablebases.h"

namespace {

TEST(ScoreText, CentipawnsBelowTheMateRangeAndMovesToMateAboveIt) {
    const struct { int value; const char* text; } cases[] = {
        {0, "cp 0"},          {-1, "cp 0"},          {1, "cp 0"},
        {208, "cp 100"},      {-208, "cp -100"},     {207, "cp 99"},    {-207, "cp -99"},
        {31753, "cp 15265"},  {-31753, "cp -15265"},
        {31754, "mate 123"},  {31999, "mate 1"},     {31998, "mate 1"}, {31997, "mate 2"},
        {-31754, "mate -123"}, {-31998, "mate -1"},  {-31999, "mate 0"}, {-32000, "mate 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scoreText(Value(c.value)), c.text) << "value " << c.value;
}

TEST(WinRate, FollowsTheFittedCurveAndItsClamp) {
    const struct { int value; int ply; int perMille; } cases[] = {
        {0, 0, 106},    {0, 240, 38},   {0, 1000, 38},   // plies beyond 240 count as 240
        {208, 0, 321},  {-208, 0, 29},
        {31000, 0, 1000}, {-31000, 0, 0},               // values clamp to +-1000 cp
    };
    for (const auto& c : cases)
        EXPECT_EQ(winRate(Value(c.value), c.ply), c.perMille) << "value " << c.value << " ply " << c.ply;
    for (int ply : {0, 40, 120, 240})
        for (int v = -2000; v < 2000; v += 50)
            EXPECT_LE(winRate(Value(v), ply), winRate(Value(v + 50), ply)) << "value " << v << " ply " << ply;
}

TEST(WdlText, ThreeFiguresAddingUpToAThousand) {
    EXPECT_EQ(wdlText(Value(0), 0), " wdl 106 788 106");
    EXPECT_EQ(wdlText(Value(208), 0), " wdl 321 650 29");
    EXPECT_EQ(wdlText(Value(-208), 0), " wdl 29 650 321");
}

}  // namespace

namespace {

// pvLines reads the root moves of a thread that has searched: run a search on a root without
// moves (so it leaves the option snapshot and an idle pool behind), then give the main thread
// the root moves of each case.
struct PvLinesCase {
    const char* name;
    Depth depth;
    Value alpha, beta;
    std::size_t multiPvIndex;
    bool rootInTablebases;
    std::vector<std::string> expected;  // each line without its " nodes ..." tail
};

TEST(PvLines, OneLinePerRootMoveWithDepthScoreAndBounds) {
    SearchOptions options = testOptions();
    options.multiPv = 3;
    searchLines({"7k/5KQ1/8/8/8/8/8/8 b - - 0 1", {}}, depthLimit(1), options);

    RootMoves rootMoves;
    for (Move m : {makeMove(SqE2, SqE4), makeMove(SqD2, SqD4), makeMove(SqG1, SqF3)})
        rootMoves.emplace_back(m);
    rootMoves[0].score = Value(208);
    rootMoves[0].selectiveDepth = 9;
    rootMoves[0].pv.push_back(makeMove(SqE7, SqE5));
    rootMoves[0].tbScore = Value(31000);
    rootMoves[1].previousScore = Value(104);  // not searched in this iteration yet
    rootMoves[1].tbScore = Value(-5);

    const PvLinesCase cases[] = {
        {"only scored moves at depth 1", 1, -InfiniteValue, InfiniteValue, 0, false,
         {"info depth 1 seldepth 9 multipv 1 score cp 100"}},
        {"unscored moves one depth back with their previous scores", 5, -InfiniteValue, InfiniteValue, 0, false,
         {"info depth 5 seldepth 9 multipv 1 score cp 100", "info depth 4 seldepth 0 multipv 2 score cp 50",
          "info depth 4 seldepth 0 multipv 3 score cp 0"}},
        {"fail high marks the searched line", 5, Value(100), Value(208), 0, false,
         {"info depth 5 seldepth 9 multipv 1 score cp 100 lowerbound",
          "info depth 4 seldepth 0 multipv 2 score cp 50", "info depth 4 seldepth 0 multipv 3 score cp 0"}},
        {"fail low marks the searched line", 5, Value(104), Value(300), 1, false,
         {"info depth 5 seldepth 9 multipv 1 score cp 100",
          "info depth 4 seldepth 0 multipv 2 score cp 50 upperbound", "info depth 4 seldepth 0 multipv 3 score cp 0"}},
        {"tablebase scores replace searched ones, without bounds", 5, Value(300), Value(400), 0, true,
         {"info depth 5 seldepth 9 multipv 1 score cp 14903", "info depth 4 seldepth 0 multipv 2 score cp -2",
          "info depth 4 seldepth 0 multipv 3 score cp 0"}},
    };
    for (const PvLinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        MainThread& main = *Threads.main();
        main.rootMoves = rootMoves;
        main.multiPvIndex = c.multiPvIndex;
        Threads.tablebases.rootInTablebases = c.rootInTablebases;
        std::istringstream text(pvLines(main, c.depth, c.alpha, c.beta));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) {
            std::size_t tail = line.find(" nodes ");
            ASSERT_NE(tail, std::string::npos) << line;
            std::string rest = line.substr(tail);
            EXPECT_NE(rest.find(" tbhits " + std::to_string(c.rootInTablebases ? 3 : 0) + " time "),
                      std::string::npos) << line;
            lines.push_back(line.substr(0, tail));
            EXPECT_EQ(rest.substr(rest.find(" pv ")),
                      lines.size() == 1 ? " pv e2e4 e7e5" : lines.size() == 2 ? " pv d2d4" : " pv g1f3");
        }
        EXPECT_EQ(lines, c.expected);
    }
    Threads.tablebases.rootInTablebases = false;
}

}  // namespace
