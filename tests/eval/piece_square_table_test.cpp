/*
 * Checks the piece-square table entry by entry, then the placement sum that Eval::psq keeps from
 * it. The table tests read PieceSquareTable directly; the sum tests play moves and compare psq
 * with psqAfresh, a plain addition over the board. In the tree walk the placement records must
 * mirror the position's own moves: one is pushed after a move is made and popped before it is
 * taken back.
 */
#include <gtest/gtest.h>

#include "board/move_text.h"
#include "board/movegen.h"
#include "eval/piece_square_table.h"
#include "eval_test_board.h"

namespace {

// A black piece scores the negated value of a white one on the vertically mirrored square, so a
// black knight on b8 holds the exact opposite of a white knight on b1.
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
    // Each pair is a piece value plus a square bonus, negated for Black: a white pawn on e4 gives
    // 126 + 40 = 166 and 208 - 13 = 195.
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
    Eval::PlacementStack& sums = board.evalCaches().placementSums;
    EXPECT_EQ(Eval::psq(pos, sums), ScoreZero);
    board.play(moveFromText(pos, "e2e4"));
    // The pawn's own value cancels out and only the bonuses differ: e4 holds 40 and -13, so a
    // change of 24 and -27 means e2 holds 16 and 14.
    EXPECT_EQ(Eval::psq(pos, sums), makeScore(24, -27));
}

// Reads nothing but the board, so it cannot inherit an error from an earlier record.
Score psqAfresh(const Position& pos) {
    Score sum = ScoreZero;
    for (Square s = SqA1; s <= SqH8; ++s)
        if (pos.pieceOn(s) != NoPiece)
            sum += PieceSquareTable[pos.pieceOn(s)][s];
    return sum;
}

// Asks for the sum at about a third of the nodes, so that it is brought up to date from
// records one to many plies back (or summed afresh past the walk's limit).
void checkPsqInTree(Position& pos, Eval::PlacementStack& sums, int depth, RandomGenerator& rng) {
    if (rng.next() % 3 == 0) {
        ASSERT_EQ(Eval::psq(pos, sums), psqAfresh(pos)) << pos.toFen();
    }
    if (depth == 0)
        return;
    for (Move m : MoveList(pos)) {
        PositionState st;
        pos.makeMove(m, st);
        sums.push(st);
        checkPsqInTree(pos, sums, depth - 1, rng);
        sums.pop();
        pos.unmakeMove(m);
        // A fatal assertion leaves only the call it fires in, so each level has to test for it. By
        // now the move is undone and its record popped.
        if (::testing::Test::HasFatalFailure())
            return;
    }
    // Passing is not legal in check.
    if (!pos.checkers()) {
        PositionState st;
        pos.makeNullMove(st);
        sums.push(st);
        checkPsqInTree(pos, sums, depth - 1, rng);
        sums.pop();
        pos.unmakeNullMove();
    }
}

TEST(PieceSquareTable, PositionSumFromEarlierRecordsMatchesASumAfresh) {
    const struct {
        const char* fen;
        bool chess960;
        int depth;
    } cases[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false, 3},  // castling, en passant
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false, 3},  // promotions
        {"1r4kr/8/8/8/8/8/8/1R4KR w BHbh - 0 1", true, 3},  // castling onto the rook
    };
    RandomGenerator rng(11);
    for (const auto& c : cases) {
        EvalTestBoard board;
        Position& pos = board.set(c.fen, c.chess960);
        checkPsqInTree(pos, board.evalCaches().placementSums, c.depth, rng);
        if (HasFatalFailure())
            return;
    }

    // Random games asked rarely: many sums start further back than the walk goes.
    for (int game = 0; game < 20; ++game) {
        EvalTestBoard board;
        Position& pos = board.set(StartFen);
        // Stops at mate or stalemate; the modulo below needs at least one move.
        for (int ply = 0; ply < 200 && MoveList(pos).size(); ++ply) {
            MoveList moves(pos);
            board.play(moves.begin()[rng.next() % moves.size()]);
            if (rng.next() % 12 == 0) {
                ASSERT_EQ(Eval::psq(pos, board.evalCaches().placementSums), psqAfresh(pos))
                    << "game " << game << " ply " << ply;
            }
        }
    }
}

}  // namespace
