/*
 * Pins the late-move reduction numbers: first the raw table entries for pools of one and eight
 * threads, where the larger pool gives larger entries from index 2 on, then the reductions that a
 * one-thread table yields for depth and move number.
 */
#include <gtest/gtest.h>

#include "search/reductions.h"

TEST(Reductions, TableDependsOnTheThreadCount) {
    struct Case {
        int index;
        int oneThread;
        int eightThreads;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 16, 19}, {3, 25, 30}, {10, 50, 60}, {100, 98, 117}, {255, 118, 141}};
    for (std::size_t threads : {1, 8}) {
        const ReductionTable table(threads);
        for (const Case& c : cases)
            EXPECT_EQ(table[c.index], threads == 1 ? c.oneThread : c.eightThreads)
                << "entry " << c.index << " with " << threads << " threads";
    }
}

TEST(Reductions, RoundedProductPlusOneWhenNotImproving) {
    const ReductionTable table(1);
    // A product of 3200 gives 3 when improving; otherwise it is above 915 and gives 4. Entry 1 is
    // 0, so depth 1 makes the product 0.
    struct Case {
        bool improving;
        Depth depth;
        int moveNumber;
        Depth reduction;
    } cases[] = {
        {true, 3, 4, 1},     {false, 3, 4, 1},   // 25 * 31 = 775: rounds to 1, not above 915
        {true, 10, 20, 3},   {false, 10, 20, 4}, // 3200
        {false, 2, 2, 0},    {false, 3, 2, 0},   // 256 and 400
        {true, 245, 220, 13}, {false, 1, 200, 0}, // depth 1 never reduces
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.reduction(c.improving, c.depth, c.moveNumber), c.reduction)
            << c.improving << " " << c.depth << " " << c.moveNumber;
}
