/*
 * Checks how a pair of score values and the fields of a move are packed into single integers, by
 * unpacking them and comparing.
 */
#include <gtest/gtest.h>

#include "board/types.h"

namespace {

TEST(CoreTypes, ScorePacking) {
    // Both signs appear in either half because a borrow between the packed halves must not show
    // after unpacking.
    const int pairs[][2] = {{-1, 1}, {-5, -3}, {0, 0}, {16000, -16000}, {-208, 126}, {1, -1}};
    for (auto [mg, eg] : pairs) {
        Score s = makeScore(mg, eg);
        EXPECT_EQ(mgValue(s), mg);
        EXPECT_EQ(egValue(s), eg);
        EXPECT_EQ(mgValue(s + s), 2 * mg);
        EXPECT_EQ(egValue(s - makeScore(1, 1)), eg - 1);
    }
}

TEST(CoreTypes, MoveEncoding) {
    Move castle = makeMove<Castling>(SqE1, SqH1);
    // Castling is stored as king square to rook square: e1 is 4, shifted up six bits, and h1 is 7.
    EXPECT_EQ(int(castle), 0xC000 | 4 * 64 | 7);
    EXPECT_EQ(fromSquare(castle), SqE1);
    EXPECT_EQ(toSquare(castle), SqH1);
    Move promotion = makeMove<Promotion>(SqB7, SqA8, Rook);
    EXPECT_EQ(typeOf(promotion), Promotion);
    EXPECT_EQ(promotionType(promotion), Rook);
    EXPECT_FALSE(isMoveOk(NoMove));
    EXPECT_FALSE(isMoveOk(NullMove));
    EXPECT_TRUE(isMoveOk(makeMove(SqG1, SqF3)));
    EXPECT_EQ(relativeSquare(Black, SqG1), SqG8);
    EXPECT_EQ(relativeRank(Black, SqA2), Rank7);
    EXPECT_EQ(mateIn(3), 31997);
    EXPECT_EQ(matedIn(2), -31998);
}

}  // namespace
