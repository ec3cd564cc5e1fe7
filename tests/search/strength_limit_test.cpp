#include <gtest/gtest.h>

#include "search/strength_limit.h"

TEST(StrengthLimit, LevelFromSkillOrElo) {
    struct Case {
        bool limitStrength;
        int elo;
        int skillLevel;
        std::uint64_t randomDraw;
        int level;
    } cases[] = {
        {false, 1350, 20, 0, 20},  {false, 1350, 0, 0, 0},  {false, 2850, 7, 1023, 7},
        // Elo 1350 is level 0.0096: one in a hundred draws (those below 9.8) rounds it up.
        {true, 1350, 20, 9, 1},    {true, 1350, 20, 10, 0}, {true, 1350, 20, 1024 + 9, 1},
        // Elo 2850 is level 18.46: draws below 468 round up, so the whole range limits strength.
        {true, 2850, 20, 467, 19}, {true, 2850, 20, 468, 18},
        // Elo 2000 is level 6.56; with the limit on, the skill level is not consulted.
        {true, 2000, 20, 577, 7}, {true, 2000, 0, 578, 6},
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
