#include <gtest/gtest.h>

#include "search/tt_value.h"

TEST(TtValue, MateAndTablebaseValuesAreStoredRelativeToTheNode) {
    struct Case {
        Value searched;
        int ply;
        Value stored;
    } cases[] = {
        {Value(100), 7, Value(100)},                  // ordinary values unchanged
        {Value(-31507), 9, Value(-31507)},            // just inside the tablebase bound
        {mateIn(5), 3, mateIn(2)},                    // mate in 5 from the root is mate in 2 from here
        {matedIn(6), 4, matedIn(2)},
        {Value(TbWinInMaxPly), 10, Value(TbWinInMaxPly + 10)},
        {Value(-TbWinInMaxPly), 10, Value(-TbWinInMaxPly - 10)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(valueToTt(c.searched, c.ply), c.stored) << c.searched << " at ply " << c.ply;
        EXPECT_EQ(valueFromTt(c.stored, c.ply, 0), c.searched) << c.searched << " at ply " << c.ply;
    }
}

TEST(TtValue, ReadingBackHonoursTheFiftyMoveRule) {
    struct Case {
        Value stored;
        int ply;
        int halfmoveClock;
        Value read;
    } cases[] = {
        {NoneValue, 5, 0, NoneValue},
        {mateIn(10), 2, 89, mateIn(12)},                  // 10 plies fit into the 10 left
        {mateIn(10), 2, 90, Value(MateInMaxPly - 1)},     // no longer: the largest non-mate value
        {matedIn(10), 2, 89, matedIn(12)},
        {matedIn(10), 2, 90, Value(-MateInMaxPly + 1)},
        {Value(TbWinInMaxPly + 3), 3, 99, Value(TbWinInMaxPly)},  // tablebase wins are never downgraded
        {Value(-TbWinInMaxPly - 3), 3, 99, Value(-TbWinInMaxPly)},
        {Value(31753), 0, 99, Value(31753)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valueFromTt(c.stored, c.ply, c.halfmoveClock), c.read)
            << c.stored << " at ply " << c.ply << " with clock " << c.halfmoveClock;
}
