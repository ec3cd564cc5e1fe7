/*
 * Checks how a position is set up from text and how its state follows the moves played on it, with
 * the written FEN and the key as the main evidence. Most tests walk a table of cases: each builds
 * a Game from a FEN, may play moves given as text, and compares the result with the expected
 * value. Castling tests also write the position out, read it back and compare FEN, key and legal
 * moves. Moves made directly on a position need a PositionState from the caller, which must stay
 * alive until the move is unmade.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board_test_support.h"

namespace {

TEST(Position, FenRoundTrips) {
    // The text must come back unchanged, so each en passant field here names a square where a pawn
    // can really take, as e5 takes on f6. An idle square would be dropped on reading and the
    // strings would differ. The last two entries cover partial rights for one side and for both.
    const char* fens[] = {
        StartFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b Kq d3 0 3",
        "4k3/8/8/8/8/8/8/4K2R b K - 37 80",
        "r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1",
    };
    for (const char* fen : fens) {
        Game g(fen);
        EXPECT_EQ(g.pos.toFen(), fen);
        EXPECT_TRUE(g.pos.isConsistent()) << fen;
    }

    // With the Chess960 flag set, rights are written as rook files instead of K and Q. The third
    // position gives White no right at all, so only Black's letters appear.
    const char* chess960[] = {
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
        "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9",
        "qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9",
    };
    for (const char* fen : chess960)
        EXPECT_EQ(Game(fen, true).pos.toFen(), fen);
    // The flag chooses the notation, not the input: KQkq is read in Chess960 mode and written as
    // HAha, and HAha is read in standard mode and written as KQkq, because those rooks are the
    // outermost ones.
    EXPECT_EQ(Game(StartFen, true).pos.toFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1");
    EXPECT_EQ(Game("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1").pos.toFen(), StartFen);
}

TEST(Position, EnPassantSquareOnlyWhenCapturable) {
    Game g(StartFen);
    // No black pawn stands on d4 or f4, so nothing can take on e3 and the field stays "-" despite
    // the double step.
    g.play({"e2e4"});
    EXPECT_EQ(g.pos.toFen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    // Now the white pawn on e5 stands beside the pawn that has just reached d5, so d6 is recorded.
    g.play({"g8f6", "e4e5", "d7d5"});
    EXPECT_EQ(g.pos.toFen(), "rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3");
    EXPECT_TRUE(g.pos.isConsistent());

    struct Case {
        const char* fen;
        Square expected;
    };
    // A square survives only if it has the right rank for the side to move, is empty, has a pushed
    // pawn in front of it and can be captured on legally. The truncated field "e" has no rank and
    // must read as no square.
    const Case cases[] = {
        {"rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", SqD6},
        {"rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 3", NoSquare},  // wrong rank
        {"rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 3", NoSquare},  // no pawn pushed
        {"rnbqkb1r/ppp1pppp/3n4/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", NoSquare},  // square occupied
        {"4k3/8/8/3p4/8/8/8/4K3 w - d6 0 1", NoSquare},                               // nobody can take
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", SqE3},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e", NoSquare},
        // A capture that would leave the king attacked does not count.
        {"8/8/8/K1pP3r/8/8/8/7k w - c6 0 2", NoSquare},   // both pawns leave the rank
        {"8/8/8/8/k2pP2Q/8/8/4K3 b - e3 0 1", NoSquare},  // the same, for Black
        {"8/8/8/8/3pP3/8/2k5/N3K3 b - e3 0 1", NoSquare}, // in check from a knight
        {"k6b/8/8/2pP4/8/8/K7/8 w - c6 0 1", SqC6},       // a bishop beside the line stays harmless
        {"8/8/8/8/2k1pP2/8/8/4K1B1 b - f3 0 1", SqF3},     // the pushed pawn gives check: taking it helps
        {"4k3/8/8/2pPp3/8/8/8/4K3 w - c6 0 1", SqC6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Game(c.fen).pos.enPassantSquare(), c.expected) << c.fen;

    // After a double step likewise, so that the position reached again later has the same key.
    Game pinned("8/2p5/8/K2P3r/8/8/8/7k b - - 0 1");
    // Taking on c6 would remove the pawns on c5 and d5 together and open the fifth rank from the
    // rook on h5 to the king on a5, so no square is set.
    pinned.play({"c7c5"});
    EXPECT_EQ(pinned.pos.enPassantSquare(), NoSquare);
    const Key first = pinned.pos.key();
    pinned.play({"a5a6", "h1g1", "a6a5", "g1h1"});
    // Both kings step away and return in four plies. Had the double step put an en passant square
    // into the key, the first occurrence would differ from the second and the repetition would be
    // missed.
    EXPECT_EQ(pinned.pos.key(), first);
    EXPECT_EQ(pinned.pos.currentState()->repetitionDistance, 4);
    // The same pawns with the king on a4, off the rook's rank: the capture is legal and the square
    // is kept.
    Game free("8/2p5/8/3P3r/K7/8/8/7k b - - 0 1");
    free.play({"c7c5"});
    EXPECT_EQ(free.pos.enPassantSquare(), SqC6);
    EXPECT_TRUE(free.pos.isConsistent());
}

TEST(Position, MoveNumbersAndMissingFields) {
    struct Case {
        const char* fen;
        int gamePly, halfmoveClock;
        const char* written;
    };
    // The game ply is twice the move number less one, plus one when Black is to move: move 40 with
    // Black gives 2 * 39 + 1 = 79. Missing counters read as clock 0 and move 1. Move number 0 must
    // not give a negative ply; it counts as ply 0 and is written back as 1.
    const Case cases[] = {
        {"8/8/8/8/8/8/8/K6k w - - 0 1", 0, 0, "8/8/8/8/8/8/8/K6k w - - 0 1"},
        {"8/8/8/8/8/8/8/K6k b - - 0 1", 1, 0, "8/8/8/8/8/8/8/K6k b - - 0 1"},
        {"8/8/8/8/8/8/8/K6k w - -", 0, 0, "8/8/8/8/8/8/8/K6k w - - 0 1"},
        {"8/8/8/8/8/8/8/K6k b - - 12 40", 79, 12, "8/8/8/8/8/8/8/K6k b - - 12 40"},
        {"8/8/8/8/8/8/8/K6k w", 0, 0, "8/8/8/8/8/8/8/K6k w - - 0 1"},
        {"8/8/8/8/8/8/8/K6k w - - 3 0", 0, 3, "8/8/8/8/8/8/8/K6k w - - 3 1"},
    };
    for (const Case& c : cases) {
        Game g(c.fen);
        EXPECT_EQ(g.pos.gamePly(), c.gamePly) << c.fen;
        EXPECT_EQ(g.pos.halfmoveClock(), c.halfmoveClock) << c.fen;
        EXPECT_EQ(g.pos.toFen(), c.written) << c.fen;
    }
}

TEST(Position, CastlingLettersWithoutSuitableRookAreDropped) {
    struct Case {
        const char* fen;
        bool chess960;
        const char* written;
    };
    // Each letter is judged alone, so a bad one does not cost the others their right. In "GBCg"
    // only G finds a rook of its own colour on its file: b1 and c1 are empty, and Black's rook
    // stands on b8, not g8.
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", false, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", false, "r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1"},
        {"4k3/8/8/8/8/8/4K3/R6R w KQ - 0 1", false, "4k3/8/8/8/8/8/4K3/R6R w - - 0 1"},  // king off the back rank
        {"4k3/8/8/8/8/8/8/R3K2r w KQ - 0 1", false, "4k3/8/8/8/8/8/8/R3K2r w Q - 0 1"},  // enemy rook on h1
        {"1r2k3/8/8/8/8/8/8/4K1R1 w GBCg - 0 1", true, "1r2k3/8/8/8/8/8/8/4K1R1 w G - 0 1"},
        {"4k3/8/8/8/8/8/8/RR2K3 w Q - 0 1", false, "4k3/8/8/8/8/8/8/RR2K3 w Q - 0 1"},
        // Standard chess writes castling as the king's step to c1 or g1: a king one square or
        // none away would share that text with a king move, so only Chess960 keeps the right.
        {"4k3/8/8/8/8/8/8/RK6 w Q - 0 1", false, "4k3/8/8/8/8/8/8/RK6 w - - 0 1"},
        {"4k3/8/8/8/8/8/8/RK6 w Q - 0 1", true, "4k3/8/8/8/8/8/8/RK6 w A - 0 1"},
        {"4k3/8/8/8/8/8/8/5K1R w K - 0 1", false, "4k3/8/8/8/8/8/8/5K1R w - - 0 1"},
        {"4k3/8/8/8/8/8/8/R2K4 w Q - 0 1", false, "4k3/8/8/8/8/8/8/R2K4 w - - 0 1"},
        {"4k3/8/8/8/8/8/8/R1K5 w Q - 0 1", false, "4k3/8/8/8/8/8/8/R1K5 w - - 0 1"},
        {"4k3/8/8/8/8/8/8/6KR w K - 0 1", false, "4k3/8/8/8/8/8/8/6KR w - - 0 1"},
        {"r3k3/8/8/8/8/8/8/3K3R w Kq - 0 1", false, "r3k3/8/8/8/8/8/8/3K3R w Kq - 0 1"},  // d1 to g1
        {"rk6/8/8/8/8/8/8/R3K3 w Qq - 0 1", false, "rk6/8/8/8/8/8/8/R3K3 w Q - 0 1"},
    };
    for (const Case& c : cases) {
        Game g(c.fen, c.chess960);
        EXPECT_EQ(g.pos.toFen(), c.written) << c.fen;
        EXPECT_TRUE(g.pos.isConsistent()) << c.fen;
    }
    // "Q" takes the outermost rook.
    EXPECT_EQ(Game("4k3/8/8/8/8/8/8/RR2K3 w Q - 0 1").pos.castlingRookSquare(WhiteQueenSide), SqA1);
    // The Chess960 counterpart: K and Q pick the rooks on h1 and b1, and the rights come back as
    // HB.
    EXPECT_EQ(Game("4k3/8/8/8/8/8/8/1R2K2R w KQ - 0 1", true).pos.toFen(), "4k3/8/8/8/8/8/8/1R2K2R w HB - 0 1");
}

TEST(Position, CastlingClearSquares) {
    Game standard(StartFen);
    // The path holds the squares that king and rook cross or land on, less the two they start
    // from. On the queen side b8 is included although only the rook passes over it.
    EXPECT_EQ(standard.pos.castlingPath(WhiteKingSide), SqF1 | SqG1);
    EXPECT_EQ(standard.pos.castlingPath(BlackQueenSide), squareBit(SqB8) | SqC8 | SqD8);
    // King b1 and rook a1 castle queen side to c1 and d1: a1 and b1 themselves need not be empty.
    Game chess960("1k6/8/8/8/8/8/8/RK6 w A - 0 1", true);
    EXPECT_EQ(chess960.pos.castlingPath(WhiteQueenSide), SqC1 | SqD1);
    // King f1 and rook g1 castle king side by swapping places: nothing needs to be empty.
    Game swap("4k3/8/8/8/8/8/8/5KR1 w G - 0 1", true);
    EXPECT_EQ(swap.pos.castlingPath(WhiteKingSide), 0u);
    // The rook's side of the king decides the right: f1 is queen side of a king on g1.
    Game rookLeft("4k3/8/8/8/8/8/8/5RK1 w F - 0 1", true);
    EXPECT_TRUE(rookLeft.pos.canCastle(WhiteQueenSide));
    EXPECT_EQ(rookLeft.pos.castlingPath(WhiteQueenSide), squareBit(SqC1) | SqD1 | SqE1);
}

std::vector<Move> sortedLegalMoves(const Position& pos) {
    MoveList list(pos);
    // Relies on a ScoredMove converting to a plain Move, which drops the score. Sorting makes the
    // comparison one of move sets, independent of the order in which the generator lists them.
    std::vector<Move> moves(list.begin(), list.end());
    std::sort(moves.begin(), moves.end());
    return moves;
}

// The position a FEN writes reads back as itself: the same FEN, key and moves. Search threads
// take their root position this way.
void expectSameAfterRereading(const Position& pos, bool chess960, const std::string& what) {
    const std::string written = pos.toFen();
    // The copy must use the mode of the original: the same rights are spelled differently in the
    // two modes, so a wrong flag would make the FEN comparison fail.
    Game copy(written, chess960);
    EXPECT_EQ(copy.pos.toFen(), written) << what;
    EXPECT_EQ(copy.pos.key(), pos.key()) << what << ": " << written;
    EXPECT_EQ(sortedLegalMoves(copy.pos), sortedLegalMoves(pos)) << what << ": " << written;
}

// A right naming a rook that is not the outermost of its side is kept in standard chess too
// and written with the rook's file, since "K" and "Q" name the outermost rook. The leaf counts
// come from a separate counter and equal Chess960's.
TEST(Position, CastlingWithAnInnerRookSurvivesTheFen) {
    // The last column is the number of legal moves. For "4K1RR w G" the king has 5, the rook on g1
    // has 8, the rook on h1 has 7, and castling with the inner rook adds one: 21. In the last two
    // rows the rook on b1 blocks castling with a1, hence 21 for A and 22 for B.
    const struct {
        const char* fen;
        const char* written;
        std::uint64_t moves;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/RR2K2R w BH - 0 1", "4k3/8/8/8/8/8/8/RR2K2R w KB - 0 1", 32},
        {"4k3/8/8/8/8/8/8/R1R1K3 w C - 0 1", "4k3/8/8/8/8/8/8/R1R1K3 w C - 0 1", 23},
        {"4k3/8/8/8/8/8/8/R2RK3 w D - 0 1", "4k3/8/8/8/8/8/8/R2RK3 w D - 0 1", 23},  // the rook stays
        {"4k3/8/8/8/8/8/8/4K1RR w G - 0 1", "4k3/8/8/8/8/8/8/4K1RR w G - 0 1", 21},
        {"4k3/8/8/8/8/8/8/4KR1R w F - 0 1", "4k3/8/8/8/8/8/8/4KR1R w F - 0 1", 21},  // the rook stays
        {"4k3/8/8/8/8/8/8/RR2K1RR w BG - 0 1", "4k3/8/8/8/8/8/8/RR2K1RR w GB - 0 1", 38},
        {"4k3/8/8/8/8/8/8/R1R1K1RR w CG - 0 1", "4k3/8/8/8/8/8/8/R1R1K1RR w GC - 0 1", 39},
        {"4k3/8/8/8/8/8/8/RR2KR1R w BF - 0 1", "4k3/8/8/8/8/8/8/RR2KR1R w FB - 0 1", 38},
        {"4k3/8/8/8/8/8/8/R3K1RR w GA - 0 1", "4k3/8/8/8/8/8/8/R3K1RR w GQ - 0 1", 32},
        {"rr2k2r/8/8/8/8/8/8/4K3 b bh - 0 1", "rr2k2r/8/8/8/8/8/8/4K3 b kb - 0 1", 32},
        {"r1r1k1rr/8/8/8/8/8/8/4K3 b cg - 0 1", "r1r1k1rr/8/8/8/8/8/8/4K3 b gc - 0 1", 39},
        {"rr2k2r/8/8/8/8/8/8/RR2K2R w BHbh - 0 1", "rr2k2r/8/8/8/8/8/8/RR2K2R w KBkb - 0 1", 32},
        // The same rook named twice, and two rooks for one side: the first letter stands.
        {"4k3/8/8/8/8/8/8/RR2K3 w QA - 0 1", "4k3/8/8/8/8/8/8/RR2K3 w Q - 0 1", 21},
        {"4k3/8/8/8/8/8/8/RR2K3 w BQ - 0 1", "4k3/8/8/8/8/8/8/RR2K3 w B - 0 1", 22},
    };
    for (const auto& c : cases) {
        Game g(c.fen);
        EXPECT_EQ(g.pos.toFen(), c.written) << c.fen;
        EXPECT_EQ(countLeaves(g.pos, 1), c.moves) << c.fen;
        Game chess960(c.fen, true);
        EXPECT_EQ(countLeaves(chess960.pos, 1), c.moves) << c.fen << " in Chess960";
        expectSameAfterRereading(g.pos, false, c.fen);
        // Mirroring hands the rights to the other colour, which runs the same rook choice and FEN
        // letters for Black. It changes the position in place, so the checks on the original come
        // first.
        g.pos.mirrorColours();
        EXPECT_EQ(countLeaves(g.pos, 1), c.moves) << "mirrored " << c.fen;
        expectSameAfterRereading(g.pos, false, std::string("mirrored ") + c.fen);
    }
}

// Rights that name different rooks are different positions, also where play brings a rook
// beyond the one a right names.
TEST(Position, CastlingKeyNamesTheRook) {
    EXPECT_NE(Game("4k3/8/8/8/8/8/8/RR2K2R w KQ - 0 1").pos.key(), Game("4k3/8/8/8/8/8/8/RR2K2R w KB - 0 1").pos.key());
    EXPECT_NE(Game("4k3/8/8/8/8/8/8/RR2K3 w A - 0 1", true).pos.key(),
              Game("4k3/8/8/8/8/8/8/RR2K3 w B - 0 1", true).pos.key());
    for (bool chess960 : {false, true}) {
        // At the start b1 is the outermost rook, so Q names it. After the move to a1 the right
        // still belongs to b1 but Q would now mean a1, so it has to be written as B.
        Game g("4k3/8/8/8/R7/8/8/1R2K3 w Q - 0 1", chess960);
        g.play({"a4a1"});
        EXPECT_EQ(g.pos.toFen(), "4k3/8/8/8/8/8/8/RR2K3 b B - 1 1");
        expectSameAfterRereading(g.pos, chess960, "after a4a1");
        // A waiting move by Black gives White the turn, so that castling can appear in the move
        // list.
        g.play({"e8d8"});
        // Castling is encoded as the king moving to its own rook's square, here e1 to b1, which
        // says exactly which rook takes part.
        EXPECT_TRUE(MoveList(g.pos).contains(makeMove<Castling>(SqE1, SqB1))) << chess960;
        expectSameAfterRereading(g.pos, chess960, "after e8d8");
    }
}

TEST(Position, EndgameCodes) {
    struct Case {
        const char* code;
        Color strong;
        const char* fen;
    };
    // The second K starts the weaker side's pieces, and a "v" before it changes nothing. The
    // stronger side is placed on rank 2 and the other on rank 7 whichever colour is strong; White
    // is to move in all of these.
    const Case cases[] = {
        {"KBPKN", White, "8/kn6/8/8/8/8/KBP5/8 w - - 0 10"},
        {"KBPKN", Black, "8/KN6/8/8/8/8/kbp5/8 w - - 0 10"},
        {"KRKP", White, "8/kp6/8/8/8/8/KR6/8 w - - 0 10"},
        {"KQvKR", White, "8/kr6/8/8/8/8/KQ6/8 w - - 0 10"},
    };
    for (const Case& c : cases) {
        PositionState st;
        Position pos;
        pos.setFromEndgameCode(c.code, c.strong, &st);
        EXPECT_EQ(pos.toFen(), c.fen) << c.code;
    }
}

TEST(Position, MirrorColours) {
    // Ranks are flipped, files stay, and colours, side to move and rights are exchanged: "Kq"
    // becomes "Qk" and d6 becomes d3. Both counters are kept.
    const char* fens[][2] = {
        {StartFen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"},
        {"rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
         "rnbqkbnr/pppp1ppp/8/8/3Pp3/5N2/PPP1PPPP/RNBQKB1R b KQkq d3 0 3"},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w Kq - 5 20",
         "r3k2r/pppbbppp/2n2q1P/1P2p3/3pn3/BN2PNP1/P1PPQPB1/R3K2R b Qk - 5 20"},
    };
    for (auto [fen, mirrored] : fens) {
        Game g(fen);
        Key before = g.pos.key();
        g.pos.mirrorColours();
        EXPECT_EQ(g.pos.toFen(), mirrored);
        EXPECT_TRUE(g.pos.isConsistent());
        g.pos.mirrorColours();
        EXPECT_EQ(g.pos.toFen(), fen);
        // Mirroring twice must also restore the key, not just the text.
        EXPECT_EQ(g.pos.key(), before);
    }
}

// Snapshot of the raw bytes of a position and of its current state record.
struct Snapshot {
    // Comparing bytes covers each field without naming it, but padding and pointers count too. It
    // therefore suits one object before and after a change, not two positions that are merely
    // equal.
    unsigned char position[sizeof(Position)];
    unsigned char state[sizeof(PositionState)];
    // Unmaking has to return to the very same record, not to another with equal contents.
    const PositionState* current;

    explicit Snapshot(const Position& pos) : current(pos.currentState()) {
        std::memcpy(position, static_cast<const void*>(&pos), sizeof(Position));
        std::memcpy(state, static_cast<const void*>(current), sizeof(PositionState));
    }
    bool operator==(const Snapshot& other) const {
        return current == other.current && !std::memcmp(position, other.position, sizeof(Position)) &&
               !std::memcmp(state, other.state, sizeof(PositionState));
    }
};

TEST(Position, MakeUnmakeRestoresEverything) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
    };
    for (const char* fen : fens) {
        Game g(fen);
        Snapshot before(g.pos);
        // The list is generated once, before the first move is played, so each move has to be
        // fully taken back before the next is valid.
        for (const ScoredMove& m : MoveList(g.pos)) {
            PositionState st;
            g.pos.makeMove(m, st);
            EXPECT_TRUE(g.pos.isConsistent()) << fen << " " << moveToText(m, false);
            g.pos.unmakeMove(m);
            EXPECT_TRUE(Snapshot(g.pos) == before) << fen << " " << moveToText(m, false);
        }
        PositionState st;
        // A null move would leave a checked king in check, so it is tried only when there is no
        // check.
        if (!g.pos.checkers()) {
            g.pos.makeNullMove(st);
            EXPECT_TRUE(g.pos.isConsistent());
            // Passing gives up the en passant capture; the third FEN starts with d6 set and so
            // exercises this.
            EXPECT_EQ(g.pos.enPassantSquare(), NoSquare);
            g.pos.unmakeNullMove();
            EXPECT_TRUE(Snapshot(g.pos) == before) << fen;
        }
    }
}

TEST(Position, CapturingACastlingRookClearsItsRight) {
    Game g("r3k2r/8/8/8/8/8/6b1/R3K2R b KQkq - 0 1");
    g.play({"g2h1"});
    EXPECT_EQ(g.pos.toFen(), "r3k2r/8/8/8/8/8/8/R3K2b w Qkq - 0 2");
    // One move clears two rights: White's queen side, because the rook leaves a1, and Black's,
    // because the rook on a8 is captured.
    g.play({"a1a8"});
    EXPECT_EQ(g.pos.toFen(), "R3k2r/8/8/8/8/8/8/4K2b b k - 0 2");
    EXPECT_TRUE(g.pos.isConsistent());
}

TEST(Position, RepetitionDistance) {
    Game g(StartFen);
    g.play({"g1f3", "g8f6", "f3g1"});
    // Zero means that the position has not occurred before.
    EXPECT_EQ(g.pos.currentState()->repetitionDistance, 0);
    g.play({"f6g8"});
    // The distance is counted in plies back to the previous occurrence, here the starting
    // position.
    EXPECT_EQ(g.pos.currentState()->repetitionDistance, 4);
    g.play({"g1f3", "g8f6", "f3g1", "f6g8"});
    // The sign turns negative when the earlier occurrence was itself a repetition, that is, from
    // the third occurrence on.
    EXPECT_EQ(g.pos.currentState()->repetitionDistance, -4);
    // A pawn move cuts the reversible stretch.
    g.play({"e2e4", "e7e5", "g1f3", "g8f6", "f3g1", "f6g8"});
    EXPECT_EQ(g.pos.currentState()->repetitionDistance, 4);
    // A null move cuts it too.
    PositionState nullState;
    g.pos.makeNullMove(nullState);
    EXPECT_EQ(g.pos.currentState()->repetitionDistance, 0);
    g.pos.unmakeNullMove();
}

TEST(Position, ChangedPiecesForTheNetwork) {
    struct Case {
        const char* fen;
        const char* move;
        ChangedPieces expected;
    };
    // Entries read as count, pieces, origins and targets. NoSquare as a target means the piece
    // leaves the board, and as an origin that it appears. A capturing promotion needs three: the
    // pawn goes, the rook on b8 goes, the queen appears on b8. In an en passant capture the
    // removed pawn comes from d5, not from the target d6.
    const Case cases[] = {
        {StartFen, "g1f3", {1, {WhiteKnight}, {SqG1}, {SqF3}}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", {2, {WhiteKing, WhiteRook}, {SqE1, SqH1}, {SqG1, SqF1}}},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", {2, {WhitePawn, BlackPawn}, {SqE5, SqD5}, {SqD6, NoSquare}}},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q",
         {3, {WhitePawn, BlackRook, WhiteQueen}, {SqA7, SqB8, NoSquare}, {NoSquare, NoSquare, SqB8}}},
    };
    for (const Case& c : cases) {
        Game g(c.fen);
        g.play({c.move});
        const ChangedPieces& changed = g.pos.currentState()->changedPieces;
        // Stops the test on a mismatch, since the loop below uses the count as its bound. Slots
        // past the count are not compared.
        ASSERT_EQ(changed.count, c.expected.count) << c.move;
        for (int i = 0; i < changed.count; ++i) {
            EXPECT_EQ(changed.piece[i], c.expected.piece[i]) << c.move << " " << i;
            EXPECT_EQ(changed.from[i], c.expected.from[i]) << c.move << " " << i;
            EXPECT_EQ(changed.to[i], c.expected.to[i]) << c.move << " " << i;
        }
    }
}

TEST(Position, CuckooTablesHoldEveryReversiblePieceMove) {
    int entries = 0;
    for (int i = 0; i < 8192; ++i) {
        if (CuckooMoves[i] == NoMove) {
            EXPECT_EQ(CuckooKeys[i], 0u);
            continue;
        }
        ++entries;
        Key k = CuckooKeys[i];
        // A lookup probes just these two slots, so an entry stored anywhere else would never be
        // found.
        EXPECT_TRUE(cuckooH1(k) == i || cuckooH2(k) == i) << i;
        Square s1 = fromSquare(CuckooMoves[i]), s2 = toSquare(CuckooMoves[i]);
        bool matched = false;
        // The stored move does not say which piece makes it, so each one is tried. The key is the
        // difference between the positions before and after the move: the piece on both squares
        // and the side to move. Pawns are left out because their moves cannot be undone.
        for (Piece pc : AllRealPieces)
            matched |= typeOf(pc) != Pawn && (PseudoAttackTable[typeOf(pc)][s1] & s2) &&
                       k == (ZobristKeys.piece[pc][s1] ^ ZobristKeys.piece[pc][s2] ^ ZobristKeys.side);
        // A move and its return have the same key, so each pair of squares is stored once, lower
        // square first.
        EXPECT_TRUE(s1 < s2 && matched) << i;
    }
    // Unordered pairs on an empty board: knight 168, bishop 280, rook 448, queen 728, king 210,
    // together 1834, times two colours. A lower count would mean that an insertion had lost an
    // entry.
    EXPECT_EQ(entries, 3668);
}

TEST(Position, NodeCounterAndSetUpState) {
    PositionOwner owner;
    // Two records are needed: the position still refers to the first as the predecessor of the one
    // the move fills.
    PositionState st, next;
    Position pos;
    pos.setFromFen(StartFen, false, &st, &owner);
    EXPECT_EQ(st.previous, nullptr);
    pos.makeMove(moveFromText(pos, "e2e4"), next);
    // Setting up does not count as a node; only the move made does.
    EXPECT_EQ(owner.nodes.load(), 1u);
    EXPECT_EQ(pos.owner(), &owner);
}

}  // namespace
