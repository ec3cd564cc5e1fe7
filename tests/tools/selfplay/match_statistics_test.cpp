// The match's Elo estimate from pentanomial pair counts, and how pairs are tallied.
#include <gtest/gtest.h>

#include <cmath>

#include "match_statistics.h"

namespace {

PairTally tallyOf(std::array<int, 5> pairs) {
    PairTally t;
    t.pairs = pairs;
    return t;
}

TEST(MatchStatistics, EloAndIntervalFromPairCounts) {
    struct Case {
        std::array<int, 5> pairs;
        double score, elo, lower, upper;
    };
    // Worked by hand: mean of k/4 over the pairs, its standard error, bounds at 1.96 of it.
    const Case cases[] = {
        {{0, 10, 40, 30, 20}, 0.65, 107.54, 74.13, 143.00},
        {{20, 30, 40, 10, 0}, 0.35, -107.54, -143.00, -74.13},  // the mirror: same figures negated
        {{10, 20, 40, 20, 10}, 0.50, 0.0, -37.44, 37.44},
        {{0, 0, 5, 0, 0}, 0.50, 0.0, 0.0, 0.0},  // every pair split evenly: no spread at all
    };
    for (const Case& c : cases) {
        const EloEstimate e = estimateElo(tallyOf(c.pairs));
        EXPECT_NEAR(e.score, c.score, 1e-9);
        EXPECT_NEAR(e.elo, c.elo, 0.01);
        EXPECT_NEAR(e.lower, c.lower, 0.01);
        EXPECT_NEAR(e.upper, c.upper, 0.01);
    }
}

TEST(MatchStatistics, ClearResultsGiveInfiniteElo) {
    const EloEstimate allWon = estimateElo(tallyOf({0, 0, 0, 0, 3}));
    EXPECT_TRUE(std::isinf(allWon.elo) && allWon.elo > 0);
    EXPECT_TRUE(std::isinf(allWon.lower) && allWon.lower > 0);
    // The interval reaches a score of 0 and stops there rather than turning into a NaN.
    const EloEstimate mostlyLost = estimateElo(tallyOf({3, 1, 0, 0, 0}));
    EXPECT_TRUE(std::isinf(mostlyLost.lower) && mostlyLost.lower < 0);
    EXPECT_FALSE(std::isnan(mostlyLost.upper));
    EXPECT_LT(mostlyLost.upper, mostlyLost.elo + 400);
}

TEST(MatchStatistics, PairsAndGamesAreCountedFromTheFirstEnginesHalfPoints) {
    PairTally t;
    t.add(2, 0);  // won one, lost the other: a pair score of 1
    t.add(1, 1);  // two draws: also 1
    t.add(2, 1);
    t.add(0, 0);
    EXPECT_EQ(t.pairs, (std::array<int, 5>{1, 0, 2, 1, 0}));
    EXPECT_EQ(t.pairCount(), 4);
    EXPECT_EQ(t.wins, 2);
    EXPECT_EQ(t.draws, 3);
    EXPECT_EQ(t.losses, 3);
}

}  // namespace
