#include <gtest/gtest.h>

#include "board/move_text.h"
#include "eval_test_board.h"

namespace {

TEST(PieceSquareTable, BlackEntriesNegateWhiteOnesRankMirroredAndUnusedCodesStayZero) {
    for (PieceType pt = Pawn; pt <= King; ++pt)
        for (Square s = SqA1; s <= SqH8; ++s)
            EXPECT_EQ(PieceSquareTable[makePiece(Black, pt)][flipRank(s)], -PieceSquareTable[makePiece(White, pt)][s])
                << pt << " " << s;
    for (int code : {0, 7, 8, 15})
        for (Square s = SqA1; s <= SqH8; ++s)
            EXPECT_EQ(PieceSquareTable[code][s], ScoreZero);
}

TEST(PieceSquareTable, Entries) {
    struct Case {
        Piece piece;
        Square square;
        int mg, eg;
    };
    const Case cases[] = {
        {WhiteKing, SqG1, 327, 45},
        {WhiteKing, SqE8, -1, 78},
        {WhitePawn, SqE4, 126 + 40, 208 - 13},
        {WhitePawn, SqH2, 126 - 5, 208 - 19},
        {WhiteKnight, SqA1, 781 - 175, 854 - 96},
        {WhiteQueen, SqD4, 2538 + 8, 2682 + 24},
        {BlackKnight, SqB8, -(781 - 92), -(854 - 65)},
        {BlackRook, SqA8, -(1276 - 31), -(1380 - 9)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mgValue(PieceSquareTable[c.piece][c.square]), c.mg) << c.piece << " " << c.square;
        EXPECT_EQ(egValue(PieceSquareTable[c.piece][c.square]), c.eg) << c.piece << " " << c.square;
    }
    // Pieces are symmetric between the wings, pawns are not.
    EXPECT_EQ(PieceSquareTable[WhiteKnight][SqA1], PieceSquareTable[WhiteKnight][SqH1]);
    EXPECT_EQ(PieceSquareTable[WhiteBishop][SqC4], PieceSquareTable[WhiteBishop][SqF4]);
    EXPECT_NE(PieceSquareTable[WhitePawn][SqA3], PieceSquareTable[WhitePawn][SqH3]);
}

TEST(PieceSquareTable, PositionSumIsZeroAtTheStartAndFollowsMoves) {
    EvalTestBoard board;
    Position& pos = board.set(StartFen);
    EXPECT_EQ(pos.psq(), ScoreZero);
    board.play(moveFromText(pos, "e2e4"));
    EXPECT_EQ(pos.psq(), makeScore(24, -27));
}

}  // namespace
