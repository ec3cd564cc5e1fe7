/*
 * Checks how a position and its moves are turned into network input indices. featureIndex maps one
 * piece, seen from one side with that side's king square, to a number; activeFeatures lists these
 * for a whole board, and changedFeatures lists those a move removes and adds. The last relies on
 * the ChangedPieces record that makeMove leaves in the new state, so the record's layout is tested
 * as well.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "board/move_text.h"
#include "network_reference.h"
#include "nnue/features.h"

using namespace Eval::NNUE;

namespace {

// An index is king square * 641 + piece square + piece offset. The offsets start at 1 and go up in
// steps of 64, one block for each of ten piece kinds, own and enemy alternating.
TEST(Features, IndexOfEveryPieceAgreesWithTheDefinition) {
    // Hand-worked anchors first, then every combination against the formula.
    struct Case {
        Color perspective;
        Square s;
        Piece pc;
        Square king;
        int index;
    };
    // Black's squares are turned by ^ 63: e8 is 60 and becomes 3, e7 is 52 and becomes 11, so the
    // third row gives 3 * 641 + 11 + 1 = 1935. The last two rows reach the highest index, 63 * 641
    // + 640 = 41023.
    const Case cases[] = {
        {White, SqE2, WhitePawn, SqE1, 4 * 641 + 12 + 1},
        {White, SqE7, BlackPawn, SqE1, 4 * 641 + 52 + 65},
        {Black, SqE7, BlackPawn, SqE8, (60 ^ 63) * 641 + (52 ^ 63) + 1},
        {Black, SqE2, WhiteQueen, SqE8, (60 ^ 63) * 641 + (12 ^ 63) + 577},
        {White, SqH8, BlackQueen, SqH8, 63 * 641 + 63 + 577},
        {Black, SqA1, WhiteQueen, SqA1, 63 * 641 + 63 + 577},
    };
    for (const Case& c : cases)
        EXPECT_EQ(featureIndex(c.perspective, c.s, c.pc, c.king), c.index);

    for (Color p : {White, Black})
        for (Piece pc : AllRealPieces) {
            // Kings have no slot of their own; a side's king enters only through the king square.
            if (typeOf(pc) == King)
                continue;
            // Covers impossible placements too, such as a pawn on the first rank or a piece on the
            // king's square, as the index is plain arithmetic.
            for (Square king = SqA1; king <= SqH8; ++king)
                for (Square s = SqA1; s <= SqH8; ++s) {
                    int index = featureIndex(p, s, pc, king);
                    ASSERT_EQ(index, NetworkReference::featureIndex(p, s, pc, king));
                    ASSERT_GT(index % SlotsPerKingSquare, 0);  // slot 0 is never used
                    ASSERT_LT(index, FeatureCount);
                }
        }
}

TEST(Features, ActiveFeaturesListEveryNonKingPieceBySquare) {
    PositionState st;
    Position pos;
    pos.setFromFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false, &st, nullptr);
    for (Color p : {White, Black}) {
        FeatureIndexList active;
        activeFeatures(pos, p, active);
        std::vector<std::uint32_t> expected;
        // Built from a1 to h8 without sorting, so the comparison below also fixes the order of the
        // list.
        for (Square s = SqA1; s <= SqH8; ++s)
            if (pos.pieceOn(s) != NoPiece && typeOf(pos.pieceOn(s)) != King)
                expected.push_back(std::uint32_t(featureIndex(p, s, pos.pieceOn(s), pos.kingSquare(p))));
        EXPECT_EQ(std::vector<std::uint32_t>(active.begin(), active.end()), expected);
    }
}

TEST(Features, CrowdedBoardFitsTheList) {
    // Set-up does not limit the number of pieces; the list must hold a full board.
    PositionState st;
    Position pos;
    pos.setFromFen("qqqqkqqq/qqqqqqqq/qqqqqqqq/qqqqqqqq/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQKQQQ w - - 0 1", false, &st,
                   nullptr);
    FeatureIndexList active;
    activeFeatures(pos, White, active);
    // 64 occupied squares less the two kings.
    EXPECT_EQ(active.size, 62);
}

// What makeMove records for the network, move kind by move kind.
TEST(Features, MovesRecordTheirChangedPieces) {
    struct Case {
        const char* name;
        const char* fen;
        bool chess960;
        const char* move;
        ChangedPieces expected;  // entries beyond the count are not compared
    };
    // Each entry is a piece with its from and to squares. NoSquare as the target means the piece
    // leaves the board, NoSquare as the origin means it appears. The mover comes first, then a
    // captured piece, then a promoted one: b7xc8 with promotion removes the pawn from b7 and the
    // rook from c8 and adds a knight on c8. En passant names d5, where the captured pawn stood,
    // and not the target square d6.
    const Case cases[] = {
        {"quiet move", "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", false, "g1f3",
         {1, {WhiteKnight}, {SqG1}, {SqF3}}},
        {"capture", "4k3/8/8/3p4/8/2N5/8/4K3 w - - 0 1", false, "c3d5",
         {2, {WhiteKnight, BlackPawn}, {SqC3, SqD5}, {SqD5, NoSquare}}},
        {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false, "e5d6",
         {2, {WhitePawn, BlackPawn}, {SqE5, SqD5}, {SqD6, NoSquare}}},
        {"promotion", "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", false, "b7b8q",
         {2, {WhitePawn, WhiteQueen}, {SqB7, NoSquare}, {NoSquare, SqB8}}},
        {"promotion with capture", "2r1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", false, "b7c8n",
         {3, {WhitePawn, BlackRook, WhiteKnight}, {SqB7, SqC8, NoSquare}, {NoSquare, NoSquare, SqC8}}},
        {"castling king side", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", false, "e1g1",
         {2, {WhiteKing, WhiteRook}, {SqE1, SqH1}, {SqG1, SqF1}}},
        {"castling queen side", "r3k3/8/8/8/8/8/8/4K3 b q - 0 1", false, "e8c8",
         {2, {BlackKing, BlackRook}, {SqE8, SqA8}, {SqC8, SqD8}}},
        {"castling onto the rook's square", "4k3/8/8/8/8/8/8/1R2K1R1 w GB - 0 1", true, "e1g1",
         {2, {WhiteKing, WhiteRook}, {SqE1, SqG1}, {SqG1, SqF1}}},
        {"king move", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", false, "e1d2", {1, {WhiteKing}, {SqE1}, {SqD2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two states are needed, since the one from the set-up must stay intact beneath the one
        // the move fills.
        PositionState st, next;
        Position pos;
        pos.setFromFen(c.fen, c.chess960, &st, nullptr);
        Move m = moveFromText(pos, c.move);
        ASSERT_NE(m, NoMove);
        pos.makeMove(m, next);
        const ChangedPieces& changed = pos.currentState()->changedPieces;
        // Fatal on a mismatch, so that the loop below never compares entries beyond either count.
        ASSERT_EQ(changed.count, c.expected.count);
        for (int i = 0; i < changed.count; ++i) {
            EXPECT_EQ(changed.piece[i], c.expected.piece[i]) << i;
            EXPECT_EQ(changed.from[i], c.expected.from[i]) << i;
            EXPECT_EQ(changed.to[i], c.expected.to[i]) << i;
        }
    }

    PositionState st, next;
    Position pos;
    pos.setFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1", false, &st, nullptr);
    pos.makeNullMove(next);
    // With no entries a null move leaves the accumulators unchanged, and the first piece is reset
    // as well.
    EXPECT_EQ(next.changedPieces.count, 0);
    EXPECT_EQ(next.changedPieces.piece[0], NoPiece);
}

TEST(Features, ChangedFeaturesSkipKingsAndMissingSquares) {
    PositionState st;
    Position pos;
    // The position supplies only the king squares. The record below is made up and never played,
    // so White's king still counts as standing on e1 although the record moves it to d1.
    pos.setFromFen("2n1k3/8/8/8/8/8/8/4K3 w - - 0 1", false, &st, nullptr);
    // A capture-promotion record, with a king entry that must be ignored.
    const ChangedPieces changed = {3, {WhiteKing, BlackKnight, WhiteQueen}, {SqE1, SqC8, NoSquare},
                                   {SqD1, NoSquare, SqC8}};
    for (Color p : {White, Black}) {
        FeatureIndexList removed, added;
        changedFeatures(changed, pos, p, removed, added);
        Square k = pos.kingSquare(p);
        // One entry on each side is all that remains: the knight leaves c8 and the queen appears
        // there. The king entry has both squares set, so it would show up in both lists if it were
        // not skipped.
        ASSERT_EQ(removed.size, 1);
        ASSERT_EQ(added.size, 1);
        EXPECT_EQ(int(removed.values[0]), featureIndex(p, SqC8, BlackKnight, k));
        EXPECT_EQ(int(added.values[0]), featureIndex(p, SqC8, WhiteQueen, k));
    }
}

}  // namespace
