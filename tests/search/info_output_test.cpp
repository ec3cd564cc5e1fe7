#include <gtest/gtest.h>

#include "search/info_output.h"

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
