// The rating fit: exact two-player cases, anchors, clean scores as bounds, players without a
// link, and known ratings recovered from games drawn at random.
#include <gtest/gtest.h>

#include <random>

#include "rating_bootstrap.h"
#include "rating_fit.h"

namespace {

constexpr int Win = 2, Draw = 1, Loss = 0;  // the first player's half points

void play(std::vector<Game>& games, int player, int opponent, int count, int halfPoints) {
    for (int i = 0; i < count; ++i)  // colours alternate; the fit does not see them
        games.push_back(i % 2 ? Game{opponent, player, 2 - halfPoints} : Game{player, opponent, halfPoints});
}

std::vector<Game> match(int player, int opponent, int wins, int draws, int losses) {
    std::vector<Game> games;
    play(games, player, opponent, wins, Win);
    play(games, player, opponent, draws, Draw);
    play(games, player, opponent, losses, Loss);
    return games;
}

TEST(RatingFit, TwoPlayersScoreGivesTheEloDifferenceAndItsInterval) {
    // margin: 1.96 / sqrt(N p (1 - p)) in Elo, the whole-game binomial information.
    struct Case {
        int wins, draws, losses;
        double difference, margin;
    };
    const Case cases[] = {{3, 0, 1, 190.8485, 393.1532}, {1, 2, 1, 0, 340.4806}, {5, 10, 1, 88.7395, 175.8234}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wins << "-" << c.draws << "-" << c.losses);
        const ResultsTable results(2, match(0, 1, c.wins, c.draws, c.losses));
        const std::vector<PlayerRating> anchored = fitRatings(results, {{1, 1000}});
        ASSERT_EQ(anchored[0].kind, RatingKind::Fitted);
        EXPECT_EQ(anchored[1].kind, RatingKind::Anchored);
        EXPECT_NEAR(anchored[0].rating, 1000 + c.difference, 1e-3);
        EXPECT_NEAR(anchored[0].low, 1000 + c.difference - c.margin, 1e-3);
        EXPECT_NEAR(anchored[0].high, 1000 + c.difference + c.margin, 1e-3);
        // Without anchors the two sit about a mean of 0, each with half the difference's margin.
        const std::vector<PlayerRating> centred = fitRatings(results, {});
        EXPECT_NEAR(centred[0].rating, c.difference / 2, 1e-3);
        EXPECT_NEAR(centred[1].rating, -c.difference / 2, 1e-3);
        EXPECT_NEAR(centred[1].high - centred[1].rating, c.margin / 2, 1e-3);
    }
}

TEST(RatingFit, AnchorsStayFixedAndOthersFitBetweenAndBeyondThem) {
    enum { FairyMax, TogaII, Level, Ethereal, Players };
    std::vector<Game> games = match(Level, FairyMax, 30, 0, 10);
    play(games, Level, TogaII, 10, Win);
    play(games, Level, TogaII, 30, Loss);
    play(games, FairyMax, TogaII, 5, Win);  // the anchors' own games move neither of them
    play(games, Ethereal, TogaII, 3, Win);  // floating above an anchor as a check on it
    play(games, Ethereal, TogaII, 1, Loss);
    const std::vector<PlayerRating> r = fitRatings(ResultsTable(Players, games), {{FairyMax, 2050}, {TogaII, 2900}});
    EXPECT_EQ(r[FairyMax].kind, RatingKind::Anchored);
    EXPECT_EQ(r[FairyMax].rating, 2050);
    EXPECT_EQ(r[TogaII].rating, 2900);
    // 75% against the one and 25% against the other: halfway, by symmetry.
    EXPECT_EQ(r[Level].kind, RatingKind::Fitted);
    EXPECT_NEAR(r[Level].rating, 2475, 1e-6);
    EXPECT_NEAR(r[Ethereal].rating, 2900 + 190.8485, 1e-3);
}

TEST(RatingFit, CleanScoresAreBoundsAndUnlinkedPlayersAreSaidSo) {
    enum { Anchor, Winner, Loser, Drawer, Follower, Apart, Other, Players };
    std::vector<Game> games = match(Winner, Anchor, 10, 0, 0);
    play(games, Loser, Anchor, 10, Loss);
    play(games, Drawer, Anchor, 2, Draw);
    play(games, Follower, Winner, 3, Loss);  // linked only through the unbounded winner
    play(games, Apart, Other, 2, Win);
    play(games, Apart, Other, 1, Draw);
    const std::vector<PlayerRating> r = fitRatings(ResultsTable(Players, games), {{Anchor, 2000}});
    // Ten straight wins have a 5% chance at 0.05^(1/10) = 74.1% expected: 182.7 above.
    EXPECT_EQ(r[Winner].kind, RatingKind::LowerBound);
    EXPECT_NEAR(r[Winner].rating, 2182.729, 1e-3);
    EXPECT_EQ(r[Loser].kind, RatingKind::UpperBound);
    EXPECT_NEAR(r[Loser].rating, 1817.271, 1e-3);
    EXPECT_EQ(r[Drawer].kind, RatingKind::Fitted);
    EXPECT_NEAR(r[Drawer].rating, 2000, 1e-6);
    EXPECT_EQ(r[Follower].kind, RatingKind::NoFiniteLink);
    EXPECT_EQ(r[Apart].kind, RatingKind::NotConnected);
    EXPECT_EQ(r[Other].kind, RatingKind::NotConnected);
}

// A round robin of many games drawn from known ratings, with draws: the fit finds every
// rating within its interval, and the intervals are tight enough to mean something.
TEST(RatingFit, RecoversKnownRatingsWithinTheirIntervals) {
    const std::vector<double> truth{2050, 1500, 1800, 2250, 2600, 2900};
    const int players = int(truth.size());
    std::mt19937_64 random(20240611);
    std::vector<Game> games;
    for (int round = 0; round < 200; ++round)
        for (int a = 0; a < players; ++a)
            for (int b = a + 1; b < players; ++b) {
                const double expected = expectedScore(truth[std::size_t(a)] - truth[std::size_t(b)]);
                const double drawChance = std::min(expected, 1 - expected);
                const double u = double(random() >> 11) * 0x1.0p-53;
                const int halfPoints = u < expected - drawChance / 2 ? Win : u < expected + drawChance / 2 ? Draw : Loss;
                games.push_back(round % 2 ? Game{b, a, 2 - halfPoints} : Game{a, b, halfPoints});
            }
    const std::vector<Anchor> anchors{{0, truth[0]}};
    const std::vector<PlayerRating> r = fitRatings(ResultsTable(players, games), anchors);
    const std::vector<Interval> resampled = bootstrapIntervals(players, games, anchors, 200, 5);
    for (int p = 1; p < players; ++p) {
        SCOPED_TRACE(testing::Message() << "player rated " << truth[std::size_t(p)]);
        ASSERT_EQ(r[std::size_t(p)].kind, RatingKind::Fitted);
        EXPECT_LT(r[std::size_t(p)].low, truth[std::size_t(p)]);
        EXPECT_GT(r[std::size_t(p)].high, truth[std::size_t(p)]);
        EXPECT_LT(r[std::size_t(p)].high - r[std::size_t(p)].low, 200);
        // The bootstrap's interval holds the fit and is no wider (draws spread less than the
        // binomial's half wins) but of a size with it.
        const Interval& b = resampled[std::size_t(p)];
        EXPECT_LT(b.low, r[std::size_t(p)].rating);
        EXPECT_GT(b.high, r[std::size_t(p)].rating);
        EXPECT_LE(b.high - b.low, 1.05 * (r[std::size_t(p)].high - r[std::size_t(p)].low));
        EXPECT_GT(b.high - b.low, 0.5 * (r[std::size_t(p)].high - r[std::size_t(p)].low));
    }
    EXPECT_TRUE(std::isnan(resampled[0].low));  // the anchor
    const std::vector<Interval> again = bootstrapIntervals(players, games, anchors, 200, 5);
    EXPECT_EQ(again[3].low, resampled[3].low);
    EXPECT_EQ(again[3].high, resampled[3].high);
}

}  // namespace
