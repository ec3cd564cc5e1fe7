#include <gtest/gtest.h>

#include <sstream>

#include "board_test_support.h"

namespace {

TEST(PositionQueries, StaticExchange) {
    struct Case {
        const char* fen;
        const char* move;
        int threshold;
        bool expected;
    };
    const Case cases[] = {
        {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0, true},      // pawn takes defended knight
        {"4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1", "d2d5", 0, false},     // queen takes pawn defended by pawn
        {"4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", 127, false},      // rook takes undefended pawn
        {"4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", 126, true},
        {"4k3/8/8/8/8/8/8/3RK3 w - - 0 1", "d1d5", 0, true},           // quiet move to a safe square
        {"4k3/8/8/4p3/8/8/8/3RK3 w - - 0 1", "d1d4", 0, false},        // quiet move onto a pawn's attack
        {"4k3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 126, true},   // battery: R takes, R retakes, R takes
        {"4k3/3r4/8/3p4/8/8/3R4/4K3 w - - 0 1", "d2d5", 1, false},     // without the second rook
        {"4k3/3q4/8/3p4/8/8/3R4/3QK3 w - - 0 1", "d2d5", 126, true},   // x-ray queen behind the rook
        {"4k3/8/8/3p4/4K3/8/8/8 w - - 0 1", "e4d5", 126, true},
        // A pinned defender does not recapture while its pinner stands.
        {"4k3/4n3/8/3p4/8/8/8/3RR2K w - - 0 1", "d1d5", 126, true},
        {"4k3/4n3/8/3p4/8/8/8/3R1R1K w - - 0 1", "d1d5", 126, false},
        {"3k4/8/4p3/3p4/8/1B6/8/3RK3 w - - 0 1", "d1d5", 0, false},
        {"4k3/8/8/3p4/2P5/8/8/B3K3 w - - 0 1", "c4d5", 126, true},
    };
    for (const Case& c : cases) {
        Game g(c.fen);
        Move m = g.move(c.move);
        ASSERT_NE(m, NoMove) << c.fen << " " << c.move;
        EXPECT_EQ(g.pos.seeAtLeast(m, Value(c.threshold)), c.expected) << c.fen << " " << c.move << " " << c.threshold;
    }

    // Special moves compare only zero with the threshold.
    struct Special {
        const char* fen;
        const char* move;
    };
    const Special specials[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1"},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6"},
    };
    for (const Special& s : specials) {
        Game g(s.fen);
        Move m = g.move(s.move);
        ASSERT_NE(m, NoMove) << s.move;
        EXPECT_TRUE(g.pos.seeAtLeast(m, Value(0))) << s.move;
        EXPECT_TRUE(g.pos.seeAtLeast(m, Value(-500))) << s.move;
        EXPECT_FALSE(g.pos.seeAtLeast(m, Value(1))) << s.move;
    }
}

TEST(PositionQueries, GivesCheck) {
    struct Case {
        const char* fen;
        const char* move;
        bool expected;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "g1f3", false},
        {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "g1e2", false},
        {"4k3/8/8/5N2/8/8/8/4K3 w - - 0 1", "f5d6", true},              // direct
        {"4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1", "e2c3", true},            // discovered
        {"3k4/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", true},
        {"3k4/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8r", true},
        {"3k4/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8b", false},
        {"3k4/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", false},
        {"1k6/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8b", false},
        {"8/8/8/1k1pP2R/8/8/8/4K3 w - d6 0 1", "e5d6", true},           // en passant uncovers the rook
        {"8/8/8/1k1pP3/8/8/8/4K3 w - d6 0 1", "e5d6", false},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},               // the castled rook checks
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", true},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", false},
        {"4k3/8/8/8/8/8/4P3/4R1K1 w - - 0 1", "e2e4", false},           // stays on the line
        {"4k3/8/8/8/8/8/3P4/2B1K3 b - - 0 1", "e8e7", false},
    };
    for (const Case& c : cases) {
        Game g(c.fen);
        Move m = g.move(c.move);
        ASSERT_NE(m, NoMove) << c.fen << " " << c.move;
        EXPECT_EQ(g.pos.givesCheck(m), c.expected) << c.fen << " " << c.move;
        g.play({c.move});
        EXPECT_EQ(g.pos.checkers() != 0, c.expected) << c.fen << " " << c.move;
    }
}

TEST(PositionQueries, PseudoLegality) {
    struct Case {
        const char* fen;
        Move move;
        bool expected;
    };
    const Case cases[] = {
        {StartFen, makeMove(SqE2, SqE4), true},
        {StartFen, makeMove(SqE2, SqE5), false},
        {StartFen, makeMove(SqE3, SqE4), false},                                // empty origin
        {StartFen, makeMove(SqE7, SqE5), false},                                // opponent's piece
        {StartFen, makeMove(SqD1, SqD2), false},                                // own piece on the target
        {StartFen, makeMove(SqF1, SqC4), false},                                // slider through a piece
        {StartFen, makeMove(SqG1, SqF3), true},
        {StartFen, Move(makeMove(SqG1, SqF3) | 0x3000), false},                 // promotion bits on a normal move
        {StartFen, makeMove<Castling>(SqE1, SqH1), false},
        {"4k3/8/8/8/8/4p3/4P3/4K3 w - - 0 1", makeMove(SqE2, SqE4), false},     // double push blocked
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", makeMove(SqE2, SqE4), true},
        {"4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", makeMove(SqE3, SqE5), false},      // double push off rank 2
        {"4k3/8/8/8/8/3p4/4P3/4K3 w - - 0 1", makeMove(SqE2, SqD3), true},
        {"4k3/8/8/8/8/3P4/4P3/4K3 w - - 0 1", makeMove(SqE2, SqF3), false},    // pawn diagonal to empty square
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", makeMove(SqA7, SqA8), false},       // promotion written as a normal move
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", makeMove<Promotion>(SqA7, SqA8, Queen), true},
        {"r3k3/P7/8/8/8/8/8/4K3 w - - 0 1", makeMove<Promotion>(SqA7, SqA8, Queen), false},
        // In check.
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", makeMove(SqE1, SqF1), false},       // away along the checking line
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", makeMove(SqE1, SqE2), true},
        {"4k3/8/8/8/8/8/8/r3K1N1 w - - 0 1", makeMove(SqG1, SqE2), false},     // does not answer the check
        {"4k3/8/8/8/8/8/8/r3KN2 w - - 0 1", makeMove(SqF1, SqD2), false},
        {"4k3/8/8/8/8/8/8/r2NK3 w - - 0 1", makeMove(SqD1, SqC3), true},       // pinned, yet pseudo-legal
        {"4k3/8/8/8/8/1N6/8/r3K3 w - - 0 1", makeMove(SqB3, SqC1), true},      // interposes
        {"4k3/8/8/8/8/1N6/8/r3K3 w - - 0 1", makeMove(SqB3, SqA1), true},      // captures the checker
        {"4k3/8/8/8/8/1N1n4/8/r3K3 w - - 0 1", makeMove(SqB3, SqA1), false},   // double check
    };
    for (const Case& c : cases) {
        Game g(c.fen);
        EXPECT_EQ(g.pos.isPseudoLegal(c.move), c.expected) << c.fen << " " << moveToText(c.move, false);
    }
}

TEST(PositionQueries, SliderBlockersAndAttackers) {
    Game pin("4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1");
    EXPECT_EQ(pin.pos.kingBlockers(White), squareBit(SqE2));
    EXPECT_EQ(pin.pos.pinningPieces(Black), squareBit(SqE7));
    EXPECT_EQ(pin.pos.kingBlockers(Black), squareBit(SqE7));
    EXPECT_EQ(pin.pos.pinningPieces(White), squareBit(SqE2));

    Game ownBlocker("4k3/4r3/8/8/4p3/8/8/4K3 w - - 0 1");
    EXPECT_EQ(ownBlocker.pos.kingBlockers(White), squareBit(SqE4));
    EXPECT_EQ(ownBlocker.pos.pinningPieces(Black), 0u);

    Game twoBlockers("4k3/4r3/8/4P3/8/8/4R3/4K3 w - - 0 1");
    EXPECT_EQ(twoBlockers.pos.kingBlockers(White), 0u);

    Game attacks("4k3/8/8/3p4/2N5/8/1B2R3/4K3 w - - 0 1");
    EXPECT_EQ(attacks.pos.attackersTo(SqE4), squareBit(SqE2) | SqD5);
    EXPECT_EQ(attacks.pos.attackersTo(SqD5), 0u);
    EXPECT_EQ(attacks.pos.attackersTo(SqE5), squareBit(SqE2) | SqB2 | SqC4);
    EXPECT_EQ(attacks.pos.attackersTo(SqE5, attacks.pos.pieces() | SqE4), squareBit(SqB2) | SqC4);
    EXPECT_EQ(attacks.pos.attackersTo(SqD2), squareBit(SqE1) | SqE2 | SqC4);
}

TEST(PositionQueries, FiftyMoveRuleAndRepetitionDraws) {
    struct Case {
        const char* fen;
        bool drawn;
    };
    const Case cases[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 100 80", false},  // mated: the last move wins
        {"7k/8/6K1/8/8/8/8/6Q1 b - - 100 80", true},
        {"7k/8/6K1/8/8/8/8/6Q1 b - - 99 80", false},
        {"7k/8/5K2/8/8/8/8/7Q b - - 100 80", true},    // in check with a way out
    };
    for (const Case& c : cases)
        EXPECT_EQ(Game(c.fen).pos.isDraw(0), c.drawn) << c.fen;

    Game g(StartFen);
    g.play({"g1f3", "g8f6", "f3g1"});
    EXPECT_FALSE(g.pos.hasRepeated());
    g.play({"f6g8"});
    EXPECT_TRUE(g.pos.isDraw(5));   // the earlier occurrence lies after the root
    EXPECT_FALSE(g.pos.isDraw(4));  // it lies at or before the root
    EXPECT_TRUE(g.pos.hasRepeated());
    g.play({"g1f3", "g8f6", "f3g1", "f6g8"});
    EXPECT_TRUE(g.pos.isDraw(0));   // repeated twice: always a draw
    EXPECT_TRUE(g.pos.hasRepeated());
}

// Material with which no sequence of moves can mate is a draw by the rules, wherever the
// pieces stand; material that could mate with the loser's help is not.
TEST(PositionQueries, InsufficientMaterialDraws) {
    const struct {
        const char* fen;
        bool drawn;
    } cases[] = {
        {"8/8/8/8/8/8/8/K6k w - - 0 1", true},
        {"8/8/8/8/8/8/8/K6k b - - 0 1", true},
        {"8/8/8/8/8/8/8/KN5k w - - 0 1", true},
        {"8/8/8/8/8/8/8/K5bk b - - 0 1", true},
        {"8/8/8/8/8/8/1B6/K6k w - - 0 1", true},      // the king in the bishop's corner
        {"8/8/8/8/8/2b5/1B6/K6k w - - 0 1", true},    // bishops on one colour
        {"B1B5/8/4B3/8/8/8/8/K6k b - - 0 1", true},   // three promoted ones on light squares
        {"8/8/8/8/8/8/1Bb5/K6k w - - 0 1", false},    // opposite colours: a corner mate exists
        {"8/8/8/8/8/8/1BB5/K6k w - - 0 1", false},
        {"8/8/8/8/8/8/1Nn5/K6k w - - 0 1", false},
        {"8/8/8/8/8/8/1Bn5/K6k w - - 0 1", false},
        {"8/8/8/8/8/8/1NN5/K6k w - - 0 1", false},
        {"8/8/8/8/8/8/1P6/K6k w - - 0 1", false},
        {"8/8/8/8/8/8/1R6/K6k w - - 0 1", false},
        {"8/8/8/8/8/8/1q6/K6k w - - 0 1", false},
    };
    for (const auto& c : cases) {
        Game g(c.fen);
        EXPECT_EQ(g.pos.hasInsufficientMaterial(), c.drawn) << c.fen;
        EXPECT_EQ(g.pos.isDraw(0), c.drawn) << c.fen;
        g.pos.mirrorColours();
        EXPECT_EQ(g.pos.isDraw(0), c.drawn) << "mirrored " << c.fen;
    }
}

TEST(PositionQueries, UpcomingRepetition) {
    Game g(StartFen);
    g.play({"g1f3", "g8f6"});
    EXPECT_FALSE(g.pos.hasUpcomingRepetition(10));  // fewer than 3 reversible plies
    g.play({"f3g1"});
    EXPECT_TRUE(g.pos.hasUpcomingRepetition(4));    // ...Ng8 repeats after the root
    EXPECT_FALSE(g.pos.hasUpcomingRepetition(3));   // it would repeat the root itself only once
    g.play({"f6g8", "g1f3", "g8f6", "f3g1"});
    EXPECT_TRUE(g.pos.hasUpcomingRepetition(1));    // the position to be reached has occurred twice

    // The rook went round from a4 to a1; going straight back repeats unless something stands between.
    struct Case {
        const char* fen;
        int ply;
        bool expected;
    };
    const Case cases[] = {
        {"4k3/8/8/8/R7/8/8/4K3 b - - 0 1", 10, true},
        {"4k3/8/8/8/R7/8/8/4K3 b - - 0 1", 7, false},  // would repeat at the root, seen once only
        {"4k3/8/8/8/R7/N7/8/4K3 b - - 0 1", 10, false},
    };
    for (const Case& c : cases) {
        Game round(c.fen);
        round.play({"e8d8", "a4b4", "d8d7", "b4b1", "d7d8", "b1a1", "d8e8"});
        EXPECT_EQ(round.pos.hasUpcomingRepetition(c.ply), c.expected) << c.fen << " " << c.ply;
    }
}

TEST(PositionQueries, KeyAfterMatchesQuietPieceMoves) {
    const char* fens[] = {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w - - 0 1",
                          "4k3/8/2p5/3n4/4P3/8/8/4K3 b - - 0 1"};
    for (const char* fen : fens) {
        Game g(fen);
        for (const ScoredMove& m : MoveList(g.pos)) {
            if (typeOf(m.move) != NormalMove || typeOf(g.pos.movedPiece(m)) == Pawn)
                continue;
            Key predicted = g.pos.keyAfter(m);
            PositionState st;
            g.pos.makeMove(m, st);
            EXPECT_EQ(g.pos.key(), predicted) << fen << " " << moveToText(m, false);
            g.pos.unmakeMove(m);
        }
    }
}

TEST(PositionQueries, Picture) {
    Game g(StartFen);
    std::ostringstream os;
    printPosition(os, g.pos);
    const std::string rule = " +---+---+---+---+---+---+---+---+\n";
    std::ostringstream key;
    key << std::hex << std::uppercase;
    key.width(16);
    key.fill('0');
    key << g.pos.key();
    EXPECT_EQ(os.str(), "\n" + rule + " | r | n | b | q | k | b | n | r | 8\n" + rule +
                            " | p | p | p | p | p | p | p | p | 7\n" + rule + " |   |   |   |   |   |   |   |   | 6\n" +
                            rule + " |   |   |   |   |   |   |   |   | 5\n" + rule +
                            " |   |   |   |   |   |   |   |   | 4\n" + rule + " |   |   |   |   |   |   |   |   | 3\n" +
                            rule + " | P | P | P | P | P | P | P | P | 2\n" + rule +
                            " | R | N | B | Q | K | B | N | R | 1\n" + rule + "   a   b   c   d   e   f   g   h\n" +
                            "\nFen: " + StartFen + "\nKey: " + key.str() + "\nCheckers: ");
    // The stream is left in decimal with blank fill.
    os.str("");
    os << 255;
    EXPECT_EQ(os.str(), "255");

    Game check("4k3/8/8/8/8/8/3n4/r3K3 w - - 0 1");
    std::ostringstream checkers;
    printPosition(checkers, check.pos);
    EXPECT_NE(checkers.str().find("\nCheckers: a1 "), std::string::npos);
}

}  // namespace
