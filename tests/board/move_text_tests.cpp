/*
 * Checks the coordinate text of squares and moves in both directions. Writing needs just the move
 * and the castling style, while reading also needs a position, because the text is matched against
 * its legal moves and the match carries the move type.
 */
#include <gtest/gtest.h>

#include "board_test_support.h"

namespace {

TEST(MoveText, Squares) {
    EXPECT_EQ(squareText(SqA1), "a1");
    EXPECT_EQ(squareText(SqH8), "h8");
    EXPECT_EQ(squareText(SqE4), "e4");
}

TEST(MoveText, MoveToText) {
    struct Case {
        Move move;
        bool chess960;
        const char* text;
    };
    // Castling moves hold the rook's square as their target. Standard text shows where the king
    // lands instead, on the g or c file according to the side the rook is on, so b8 with a rook on
    // a8 gives b8c8; Chess960 text keeps the rook's square.
    const Case cases[] = {
        {NoMove, false, "(none)"},
        {NullMove, false, "0000"},
        {NullMove, true, "0000"},
        {makeMove(SqE2, SqE4), false, "e2e4"},
        {makeMove<Castling>(SqE1, SqH1), false, "e1g1"},
        {makeMove<Castling>(SqE1, SqA1), false, "e1c1"},
        {makeMove<Castling>(SqE8, SqH8), false, "e8g8"},
        {makeMove<Castling>(SqB8, SqA8), false, "b8c8"},
        {makeMove<Castling>(SqE1, SqH1), true, "e1h1"},
        {makeMove<Castling>(SqF1, SqG1), true, "f1g1"},
        {makeMove<Promotion>(SqA7, SqA8, Queen), false, "a7a8q"},
        {makeMove<Promotion>(SqB2, SqC1, Knight), false, "b2c1n"},
        {makeMove<Promotion>(SqB7, SqB8, Rook), true, "b7b8r"},
        {makeMove<Promotion>(SqG2, SqG1, Bishop), false, "g2g1b"},
        {makeMove<EnPassant>(SqE5, SqD6), false, "e5d6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(moveToText(c.move, c.chess960), c.text);
}

TEST(MoveText, MoveFromText) {
    struct Case {
        const char* fen;
        bool chess960;
        const char* text;
        Move expected;
    };
    // A capital promotion letter is accepted but capital squares are not. A promotion without its
    // letter matches nothing, and each castling style refuses the other's text.
    const Case cases[] = {
        {StartFen, false, "e2e4", makeMove(SqE2, SqE4)},
        {StartFen, false, "e2e5", NoMove},
        {StartFen, false, "", NoMove},
        {StartFen, false, "E2E4", NoMove},
        {StartFen, false, "e2e4 ", NoMove},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", false, "a7b8Q", makeMove<Promotion>(SqA7, SqB8, Queen)},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", false, "a7b8n", makeMove<Promotion>(SqA7, SqB8, Knight)},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", false, "a7b8", NoMove},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "e1g1", makeMove<Castling>(SqE1, SqH1)},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "e1h1", NoMove},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, "e1h1", makeMove<Castling>(SqE1, SqH1)},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, "e1g1", NoMove},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false, "e8c8", makeMove<Castling>(SqE8, SqA8)},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false, "e5d6", makeMove<EnPassant>(SqE5, SqD6)},
    };
    // The temporary Game owns the state record its position uses and lives until the whole
    // comparison has been evaluated.
    for (const Case& c : cases)
        EXPECT_EQ(moveFromText(Game(c.fen, c.chess960).pos, c.text), c.expected) << c.fen << " " << c.text;
}

}  // namespace
