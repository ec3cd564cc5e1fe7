#include <gtest/gtest.h>

#include "board/move_text.h"
#include "eval/pawn_table.h"
#include "eval_test_board.h"

namespace {

Bitboard squares(std::initializer_list<Square> list) {
    Bitboard b = 0;
    for (Square s : list)
        b |= squareBit(s);
    return b;
}

TEST(PawnTable, StructureScoresPassedPawnsAndBlockedCount) {
    struct Case {
        const char* fen;
        Score white, black;
        Bitboard whitePassed, blackPassed;
        int blocked;
    };
    const Case cases[] = {
        // No pawns at all.
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", ScoreZero, ScoreZero, 0, 0, 0},
        // A phalanx on d4/e4: 11 x 3 each, endgame 33 x 1 / 4.
        {"4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1", makeScore(66, 16), ScoreZero, squares({SqD4, SqE4}), 0, 0},
        // Connected on the second rank: 15 x (1 - 2) / 4 truncates to -3.
        {"4k3/8/8/8/8/8/5PP1/4K3 w - - 0 1", makeScore(30, -6), ScoreZero, squares({SqF2, SqG2}), 0, 0},
        // Opposed e4 with an own pawn behind: doubled instead of isolated, and doubled again.
        {"4k3/8/4p3/8/4P3/4P3/8/4K3 w - - 0 1", makeScore(-23, -125), makeScore(-3, -15), 0, 0, 0},
        // Unopposed isolated pawns; only the front one of the doubled pair is passed.
        {"4k3/8/8/8/8/1P6/1P6/4K3 w - - 0 1", makeScore(-42, -135), ScoreZero, squares({SqB3}), 0, 0},
        // Backward d3 (c5 attacks its advance square) supports a passed e4.
        {"4k3/8/8/2p5/4P3/3P4/8/4K3 w - - 0 1", makeScore(23, -39), makeScore(-16, -40), squares({SqE4}), 0, 0},
        // Mutually blocked pawns; White's on its fifth rank takes the blocked bonus.
        {"4k3/8/4p3/4P3/8/8/8/4K3 w - - 0 1", makeScore(-18, -18), makeScore(-3, -15), 0, 0, 2},
    };

    EvalTestBoard board;
    for (const Case& c : cases) {
        Position& pos = board.set(c.fen);
        PawnEntry& e = probePawns(pos, board.evalCaches().pawnTable);
        EXPECT_EQ(e.key, pos.pawnKey()) << c.fen;
        EXPECT_EQ(e.scores[White], c.white) << c.fen;
        EXPECT_EQ(e.scores[Black], c.black) << c.fen;
        EXPECT_EQ(e.passedPawns[White], c.whitePassed) << c.fen;
        EXPECT_EQ(e.passedPawns[Black], c.blackPassed) << c.fen;
        EXPECT_EQ(e.blockedCount, c.blocked) << c.fen;
        EXPECT_EQ(e.kingSquares[White], NoSquare) << c.fen;
        EXPECT_EQ(e.pawnAttacks[White], pawnAttacksOf<White>(pos.pieces(White, Pawn))) << c.fen;
    }
}

TEST(PawnTable, AttackSpansSkipBackwardAndBlockedPawns) {
    EvalTestBoard board;
    Position& pos = board.set("4k3/8/8/2p5/4P3/3P4/8/4K3 w - - 0 1");
    PawnEntry& e = probePawns(pos, board.evalCaches().pawnTable);
    Bitboard aheadOfE4 = (FileDBits | FileFBits) & ~(Rank1Bits | Rank2Bits | Rank3Bits | Rank4Bits);
    EXPECT_EQ(e.pawnAttackSpan[White], e.pawnAttacks[White] | aheadOfE4);
    // c5 has no neighbours and d3 attacks its advance square: it counts as backward too.
    EXPECT_EQ(e.pawnAttackSpan[Black], squares({SqB4, SqD4}));

    Position& free = board.set("4k3/8/8/2p5/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(probePawns(free, board.evalCaches().pawnTable).pawnAttackSpan[Black],
              (FileBBits | FileDBits) & (Rank1Bits | Rank2Bits | Rank3Bits | Rank4Bits));

    Position& bare = board.set("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    PawnEntry& empty = probePawns(bare, board.evalCaches().pawnTable);
    EXPECT_EQ(empty.pawnAttacks[White] | empty.pawnAttacks[Black] | empty.pawnAttackSpan[White] |
                  empty.pawnAttackSpan[Black],
              0u);
}

TEST(PawnTable, ShelterOfABareKingAndTheFilesItLooksAt) {
    EvalTestBoard board;
    Position& pos = board.set("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    PawnEntry& e = probePawns(pos, board.evalCaches().pawnTable);
    // Files d, e, f without pawns: shelter -39 -39 -11, storm -17 -17 -8 subtracted, start
    // (5, 5), king file without pawns (6, -5) subtracted, no pawn anywhere (0, 6 x 16).
    EXPECT_EQ(e.evaluateShelter<White>(pos, SqE1), makeScore(-48, 10));
    EXPECT_EQ(e.kingSafety<White>(pos), makeScore(-48, 10 - 96));
    EXPECT_EQ(e.kingSquares[White], SqE1);

    // A king on a1 looks at files a-c only, one on h8 at files f-h.
    struct Case {
        const char* fen;
        Color side;
        Square king;
        bool matters;
    };
    const Case cases[] = {
        {"7k/8/8/8/8/8/3P4/K7 w - - 0 1", White, SqA1, false},
        {"7k/8/8/8/8/8/2P5/K7 w - - 0 1", White, SqA1, true},
        {"7k/4p3/8/8/8/8/8/K7 w - - 0 1", Black, SqH8, false},
        {"7k/5p2/8/8/8/8/8/K7 w - - 0 1", Black, SqH8, true},
    };
    for (const Case& c : cases) {
        Position& bare = board.set("7k/8/8/8/8/8/8/K7 w - - 0 1");
        PawnEntry& none = probePawns(bare, board.evalCaches().pawnTable);
        Score withoutPawns = c.side == White ? none.evaluateShelter<White>(bare, c.king)
                                             : none.evaluateShelter<Black>(bare, c.king);
        Position& p = board.set(c.fen);
        PawnEntry& some = probePawns(p, board.evalCaches().pawnTable);
        Score withPawn = c.side == White ? some.evaluateShelter<White>(p, c.king) : some.evaluateShelter<Black>(p, c.king);
        EXPECT_EQ(withPawn != withoutPawns, c.matters) << c.fen;
    }
}

TEST(PawnTable, CastlingRightsCreditTheBetterShelterAndChangesForceARecompute) {
    EvalTestBoard board;
    // The king may still castle short behind f2 g2 h2.
    Position& pos = board.set("4k3/8/8/8/8/8/5PPP/4K2R w K - 0 1");
    PawnEntry& e = probePawns(pos, board.evalCaches().pawnTable);
    Score onG1 = e.evaluateShelter<White>(pos, SqG1);
    ASSERT_GT(mgValue(onG1), mgValue(e.evaluateShelter<White>(pos, SqE1)));
    EXPECT_EQ(e.kingSafety<White>(pos), onG1 - makeScore(0, 16));
    EXPECT_EQ(e.castlingRights[White], WhiteKingSide);

    // Moving the rook gives up the right: same pawns, same entry, fresh king safety.
    board.play(moveFromText(pos, "h1g1"));
    PawnEntry& again = probePawns(pos, board.evalCaches().pawnTable);
    ASSERT_EQ(&again, &e);
    EXPECT_EQ(again.kingSafety<White>(pos), again.evaluateShelter<White>(pos, SqE1) - makeScore(0, 16));
    EXPECT_EQ(again.castlingRights[White], 0);

    // A worse shelter on g1 leaves the king's own one.
    Position& open = board.set("4k3/8/8/8/8/8/3PPP2/4K2R w K - 0 1");
    PawnEntry& o = probePawns(open, board.evalCaches().pawnTable);
    ASSERT_LE(mgValue(o.evaluateShelter<White>(open, SqG1)), mgValue(o.evaluateShelter<White>(open, SqE1)));
    EXPECT_EQ(o.kingSafety<White>(open), o.evaluateShelter<White>(open, SqE1) - makeScore(0, 16));

    // A king move keeps the pawn part and recomputes the shelter for the new square.
    board.play(moveFromText(open, "e1f1"));
    board.play(moveFromText(open, "e8d8"));
    PawnEntry& moved = probePawns(open, board.evalCaches().pawnTable);
    ASSERT_EQ(&moved, &o);
    EXPECT_EQ(moved.kingSafety<White>(open), moved.evaluateShelter<White>(open, SqF1) - makeScore(0, 16));
    EXPECT_EQ(moved.kingSquares[White], SqF1);
}

}  // namespace
