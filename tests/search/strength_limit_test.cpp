#include <gtest/gtest.h>

#include <cmath>

#include "search/strength_limit.h"

TEST(StrengthLimit, EloScaleIsMonotoneAndLimitedOverTheWholeOption) {
    // Every "UCI_Elo" a GUI can set plays below full strength, and a higher rating never gives
    // a lower level.
    double previous = levelForElo(MinElo);
    EXPECT_GE(previous, 0.0);
    for (int elo = MinElo + 1; elo <= MaxElo; ++elo) {
        const double level = levelForElo(elo);
        EXPECT_GE(level, previous) << elo;
        previous = level;
    }
    EXPECT_LT(previous, double(FullStrengthLevel));
    EXPECT_GT(levelForElo(MaxElo), levelForElo(MinElo));
}

TEST(StrengthLimit, LevelFromSkillOrElo) {
    // A rating whose level is well between two whole ones.
    int elo = MinElo;
    while (std::abs(levelForElo(elo) - std::floor(levelForElo(elo)) - 0.5) > 0.4)
        ++elo;
    const double level = levelForElo(elo);
    const int whole = int(level), roundsUp = int(std::ceil((level - whole) * 1024));
    struct Case {
        bool limitStrength;
        int elo;
        int skillLevel;
        std::uint64_t randomDraw;
        int level;
    } cases[] = {
        {false, 1350, 20, 0, 20}, {false, 1350, 0, 0, 0}, {false, 2850, 7, 1023, 7},
        // With the limit on, the skill level is not consulted; a fractional level rounds up for
        // the draws below its fraction, counted in 1024ths.
        {true, elo, 20, std::uint64_t(roundsUp - 1), whole + 1},
        {true, elo, 0, std::uint64_t(roundsUp), whole},
        {true, elo, 0, std::uint64_t(1024 + roundsUp), whole},
    };
    for (const Case& c : cases) {
        SearchOptions options;
        options.limitStrength = c.limitStrength;
        options.elo = c.elo;
        options.skillLevel = c.skillLevel;
        EXPECT_EQ(strengthLevel(options, c.randomDraw), c.level)
            << c.limitStrength << " " << c.elo << " " << c.skillLevel << " " << c.randomDraw;
    }
}

namespace {

RootMoves rootMovesScored(std::initializer_list<int> scores) {
    RootMoves moves;
    Square from = SqA2;
    for (int score : scores) {
        moves.emplace_back(makeMove(from, from + North));
        moves.back().score = Value(score);
        ++from;
    }
    return moves;
}

}  // namespace

TEST(StrengthLimit, WeakerMoveChoice) {
    RandomGenerator random(12345);
    // One line: nothing to choose from.
    RootMoves single = rootMovesScored({40, 20, 0});
    EXPECT_EQ(pickWeakerMove(single, 0, 1, random), single[0].pv[0]);

    // Equal scores get equal pushes (no spread, delta 0): the last line wins the tie.
    RootMoves level = rootMovesScored({30, 30, 30, 30});
    EXPECT_EQ(pickWeakerMove(level, 10, 4, random), level[3].pv[0]);

    // A gap far beyond the largest random push always keeps the best move.
    RootMoves clear = rootMovesScored({3000, -3000, -3000, -3000});
    for (int skill : {0, 10, 19})
        EXPECT_EQ(pickWeakerMove(clear, skill, 4, random), clear[0].pv[0]) << skill;
}

TEST(StrengthLimit, LowLevelsSometimesPreferTheWorseMove) {
    // At level 0 a gap of 100 is within the random push: both moves come up over many picks.
    RootMoves moves = rootMovesScored({100, 0});
    RandomGenerator random(777);
    int second = 0;
    for (int trial = 0; trial < 200; ++trial)
        second += pickWeakerMove(moves, 0, 2, random) == moves[1].pv[0];
    EXPECT_GT(second, 0);
    EXPECT_LT(second, 200);
}
