/*
 * Checks which moves each kind of generation yields and, in many cases, their exact order.
 * Positions come from Game, and the moves are turned into text by generated() or legalFrom() so
 * that expected lists read as coordinates. Evasions, quiets and captures may still hold moves that
 * leave the king attacked; the legal list has those filtered out, and several tests compare the
 * two stages on one position.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board_test_support.h"

namespace {

// The caller supplies the buffer, and generate() returns the end of what it wrote, so entries past
// that pointer are uninitialised and must not be read.
template <GenType T>
std::vector<std::string> generated(const Position& pos) {
    ScoredMove moves[MaxMoves];
    ScoredMove* last = generate<T>(pos, moves);
    std::vector<std::string> texts;
    for (ScoredMove* m = moves; m != last; ++m)
        texts.push_back(moveToText(*m, pos.chess960()));
    return texts;
}

std::vector<std::string> legalFrom(const Position& pos, Square from) {
    std::vector<std::string> texts;
    for (const ScoredMove& m : MoveList(pos))
        if (fromSquare(m) == from)
            texts.push_back(moveToText(m, pos.chess960()));
    return texts;
}

using Texts = std::vector<std::string>;

TEST(MoveGeneration, StartPositionOrder) {
    Game g(StartFen);
    // The comparison is ordered: single pushes come first, then double pushes, then knight moves,
    // each group by rising square. A change in generation order fails here even if the same twenty
    // moves remain.
    EXPECT_EQ(generated<Legal>(g.pos),
              (Texts{"a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3", "h2h3", "a2a4", "b2b4",
                     "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"}));
}

// A queen promotion is generated with the captures even when it is a plain push, and
// underpromotions go with the quiets even when they capture. A knight promotion by a push joins
// the captures if it checks: from g8 it attacks a king on h6 but not one on e8.
TEST(MoveGeneration, PromotionOrderDependsOnKnightCheck) {
    struct Case {
        const char* fen;
        Square from;
        Texts legal, captures, quiets;
    };
    const Case cases[] = {
        {"4k3/6P1/8/8/8/8/8/K7 w - - 0 1", SqG7, {"g7g8q", "g7g8r", "g7g8b", "g7g8n"}, {"g7g8q"},
         {"g7g8r", "g7g8b", "g7g8n"}},
        {"8/6P1/7k/8/8/8/8/K7 w - - 0 1", SqG7, {"g7g8q", "g7g8n", "g7g8r", "g7g8b"}, {"g7g8q", "g7g8n"},
         {"g7g8r", "g7g8b"}},
        // Capture promotions in the first direction (north-east for white), then the second, then the push.
        {"k4n1n/6P1/8/8/8/8/8/K7 w - - 0 1", SqG7,
         {"g7h8q", "g7h8r", "g7h8b", "g7h8n", "g7f8q", "g7f8r", "g7f8b", "g7f8n", "g7g8q", "g7g8r", "g7g8b",
          "g7g8n"},
         {"g7h8q", "g7f8q", "g7g8q"},
         {"g7h8r", "g7h8b", "g7h8n", "g7f8r", "g7f8b", "g7f8n", "g7g8r", "g7g8b", "g7g8n"}},
        {"K7/8/8/8/8/7k/1p6/2R5 b - - 0 1", SqB2, {"b2c1q", "b2c1r", "b2c1b", "b2c1n", "b2b1q", "b2b1r", "b2b1b", "b2b1n"},
         {"b2c1q", "b2b1q"}, {"b2c1r", "b2c1b", "b2c1n", "b2b1r", "b2b1b", "b2b1n"}},
    };
    for (const Case& c : cases) {
        Game g(c.fen);
        EXPECT_EQ(legalFrom(g.pos, c.from), c.legal) << c.fen;
        Texts captures, quiets;
        // The generators cover the whole board, so king moves and the like are dropped by
        // comparing the origin, the first two characters of the text.
        for (const std::string& m : generated<Captures>(g.pos))
            if (m.substr(0, 2) == squareText(c.from))
                captures.push_back(m);
        for (const std::string& m : generated<Quiets>(g.pos))
            if (m.substr(0, 2) == squareText(c.from))
                quiets.push_back(m);
        EXPECT_EQ(captures, c.captures) << c.fen;
        EXPECT_EQ(quiets, c.quiets) << c.fen;
    }
}

TEST(MoveGeneration, DoubleCheckAllowsOnlyKingMoves) {
    Game g("4r1k1/8/8/8/8/3n4/8/R3K2R w KQ - 0 1");
    // Confirms that the rook on e8 and the knight on d3 both give check; with a single checker the
    // lists below would mean something else.
    ASSERT_TRUE(hasSeveral(g.pos.checkers()));
    // e2 lies behind the king on the rook's line; f2 is left to the legality filter.
    EXPECT_EQ(generated<Evasions>(g.pos), (Texts{"e1d1", "e1f1", "e1d2", "e1f2"}));
    EXPECT_EQ(generated<Legal>(g.pos), (Texts{"e1d1", "e1f1", "e1d2"}));
}

TEST(MoveGeneration, EnPassantEvasionOnlyAgainstTheCheckingPawn) {
    Game pawnChecks("8/8/8/2k5/4p3/8/3P4/4K3 w - - 0 1");
    // The double push has to be played rather than set up, since it is the move that creates the
    // en passant chance and the check together.
    pawnChecks.play({"d2d4"});
    ASSERT_EQ(pawnChecks.pos.checkers(), squareBit(SqD4));
    EXPECT_NE(pawnChecks.move("e4d3"), NoMove);

    // Here the push opens the diagonal from c1 to h6. Taking the pawn would put a piece on d3, off
    // that diagonal, so it would not answer the check.
    Game discovered("8/8/7k/8/4p3/8/3P4/2B1K3 w - - 0 1");
    discovered.play({"d2d4"});
    ASSERT_EQ(discovered.pos.checkers(), squareBit(SqC1));
    EXPECT_EQ(discovered.pos.enPassantSquare(), NoSquare) << "no legal capture, so no square";
    for (const std::string& m : generated<Evasions>(discovered.pos))
        EXPECT_NE(m, "e4d3");
}

TEST(MoveGeneration, PinnedPiecesStayOnTheirLine) {
    // The legality filter fills each gap with the last move, so compare without order.
    auto sorted = [](Texts texts) {
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    // A pinned piece may still move between its king and the pinner and may capture it, so the
    // rook on e2 has e3 up to e7.
    Game g("4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1");
    EXPECT_EQ(sorted(legalFrom(g.pos, SqE2)), (Texts{"e2e3", "e2e4", "e2e5", "e2e6", "e2e7"}));
    Game bishop("4k3/8/8/8/7q/8/5B2/4K3 w - - 0 1");
    EXPECT_EQ(sorted(legalFrom(bishop.pos, SqF2)), (Texts{"f2g3", "f2h4"}));
}

TEST(MoveGeneration, EnPassantExposingTheKingOnTheRank) {
    Game g("8/8/8/K2pP2r/8/8/8/7k w - d6 0 1");
    EXPECT_EQ(g.pos.enPassantSquare(), NoSquare) << "no legal capture, so no square";
    EXPECT_EQ(legalFrom(g.pos, SqE5), (Texts{"e5e6"}));
    // En passant takes both e5 and d5 off the rank at once, which opens the rook on h5 to the king
    // on a5. The move is built by hand because generation no longer offers it.
    EXPECT_FALSE(g.pos.isLegal(makeMove<EnPassant>(SqE5, SqD6)));
}

TEST(MoveGeneration, Castling) {
    struct Case {
        const char* fen;
        bool chess960;
        Texts castling;  // in generation order
    };
    // The king's side comes before the queen's side. Squares the king crosses must not be
    // attacked, but an attack on b1, which only the rook crosses, does not forbid castling.
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, {"e1g1", "e1c1"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false, {"e8g8", "e8c8"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, {"e1h1", "e1a1"}},
        {"r3k2r/8/8/8/8/8/8/RN2K1nR w KQkq - 0 1", false, {}},      // blocked both ways
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", false, {}},           // no rights
        {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", true, {"f1g1"}},          // king lands on the rook's square
        {"1r2k3/8/8/8/8/8/8/1R2K3 w B - 0 1", true, {"e1b1"}},
        {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1", false, {}},           // in check
        {"r3k2r/8/8/8/8/8/8/R3K1bR w KQkq - 0 1", false, {"e1c1"}},      // g1 occupied by an enemy
        {"r3k2r/8/8/8/8/5r2/8/R3K2R w KQkq - 0 1", false, {"e1c1"}},     // f1 attacked
        {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", false, {"e1g1"}},      // b1 occupied
        {"1r2k2r/8/8/8/8/8/8/R3K2R w KQk - 0 1", false, {"e1g1", "e1c1"}},  // b1 attacked does not matter
    };
    for (const Case& c : cases) {
        Game g(c.fen, c.chess960);
        Texts castling;
        for (const ScoredMove& m : MoveList(g.pos))
            if (typeOf(m.move) == Castling)
                castling.push_back(moveToText(m, c.chess960));
        EXPECT_EQ(castling, c.castling) << c.fen;
    }

    // King and rook swap squares, so placing one before the other has been lifted would lose a
    // piece. The expected text also shows the right gone and the halfmove clock raised to 1.
    Game swap("4k3/8/8/8/8/8/8/5KR1 w G - 0 1", true);
    swap.play({"f1g1"});
    EXPECT_EQ(swap.pos.toFen(), "4k3/8/8/8/8/8/8/5RK1 b - - 1 1");
    EXPECT_TRUE(swap.pos.isConsistent());
}

// The king already stands on its target c1 and the rook goes from b1 to d1, which opens the queen
// on a1 to the king. Generation of quiets still offers the move, so isLegal() has to refuse it.
TEST(MoveGeneration, BackRankShieldingRookMakesChess960CastlingIllegal) {
    Game g("1k6/8/8/8/8/8/8/qRK5 w B - 0 1", true);
    Move castle = makeMove<Castling>(SqC1, SqB1);
    ScoredMove quiets[MaxMoves];
    ScoredMove* last = generate<Quiets>(g.pos, quiets);
    EXPECT_NE(std::find(quiets, last, castle), last);
    EXPECT_FALSE(g.pos.isLegal(castle));
    EXPECT_FALSE(MoveList(g.pos).contains(castle));
}

TEST(MoveGeneration, QuietChecks) {
    struct Case {
        const char* fen;
        Texts checks;
    };
    // Expected lists are ordered, with moves that uncover a check ahead of direct ones. In the
    // last case the king on d1 shields h1 from the rook on a1; stepping to c1 or e1 would keep the
    // rank closed.
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", {}},
        {"3k4/8/8/8/8/8/4P3/4K3 w - - 0 1", {}},
        // Every move of a discovering knight, and no rook check through it.
        {"4k3/8/8/8/8/4N3/8/4R1K1 w - - 0 1",
         {"e3d1", "e3f1", "e3c2", "e3g2", "e3c4", "e3g4", "e3d5", "e3f5"}},
        {"8/8/8/3k4/8/8/2P5/K7 w - - 0 1", {"c2c4"}},  // only the double push checks
        {"3k4/8/8/8/8/4P3/8/R3K3 w - - 0 1", {"a1d1", "a1a8"}},
        // A pawn push uncovering the bishop, and the pieces' direct checks after it.
        {"7k/8/8/8/7N/8/1P6/B3K3 w - - 0 1", {"b2b3", "b2b4", "h4g6"}},
        // A king that uncovers a check, but not onto the other king's lines.
        {"8/8/8/8/8/8/8/R2K3k w - - 0 1", {"d1c2", "d1d2", "d1e2"}},
    };
    for (const Case& c : cases) {
        Game g(c.fen);
        EXPECT_EQ(generated<QuietChecks>(g.pos), c.checks) << c.fen;
    }
}

}  // namespace
