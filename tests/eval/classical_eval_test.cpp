#include <gtest/gtest.h>

#include "eval/eval_trace.h"
#include "eval/evaluate.h"
#include "eval_test_board.h"

namespace {

Score traced(EvalTestBoard& board, const char* fen, int term, Color c) {
    Eval::EvalTrace trace{};
    Eval::tracedClassicalValue(board.set(fen), board.evalCaches(), trace);
    return trace.scores[term][c];
}

TEST(ClassicalValue, StartPositionIsTheTempoForEitherSide) {
    EvalTestBoard board;
    for (const char* fen : {StartFen,
                            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"})
        EXPECT_EQ(Eval::classicalValue(board.set(fen), board.evalCaches()), 28) << fen;
}

TEST(ClassicalValue, SpaceCountsOnlyWithEnoughMaterial) {
    EvalTestBoard board;
    // Without queens the non-pawn material is 11528; with both queens, a rook and a bishop
    // fewer it is 11577.
    EXPECT_EQ(traced(board, "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1", Eval::TraceSpace, White),
              ScoreZero);
    EXPECT_NE(traced(board, "rn1qk1n1/pppppppp/8/8/8/8/PPPPPPPP/RNBQK1N1 w - - 0 1", Eval::TraceSpace, White),
              ScoreZero);
    // The start position: 8 safe squares, weight 16 - 3: 8 x 13 x 13 / 16.
    EXPECT_EQ(traced(board, StartFen, Eval::TraceSpace, Black),
              makeScore(84, 0));
}

TEST(ClassicalValue, FarFromBalanceTheLazyExitSkipsTheLaterTerms) {
    EvalTestBoard board;
    Position& pos = board.set("4k3/pppppppp/8/8/8/8/PPPPPPPP/QQQQK3 w - - 0 1");
    Eval::EvalTrace trace{};
    Value v = Eval::tracedClassicalValue(pos, board.evalCaches(), trace);
    for (int term : {int(Eval::TraceMobility), int(King), int(Eval::TracePassed), int(Eval::TraceThreats)})
        EXPECT_EQ(trace.scores[term][White], ScoreZero) << term;
    // Winnable, scaling and rounding still apply.
    EXPECT_EQ((v - 28) % 16, 0);
    EXPECT_NE(trace.scores[Eval::TraceTotal][White], ScoreZero);
}

TEST(ClassicalValue, PassedPawnOnItsThirdRankGetsRankBonusAndFilePenaltyOnly) {
    EvalTestBoard board;
    // (16, 32) for the rank, minus (11, 8) x 3 for the e-file.
    EXPECT_EQ(traced(board, "r5k1/8/8/8/8/4P3/8/R5K1 w - - 0 1", Eval::TracePassed, White), makeScore(-17, 8));
    EXPECT_EQ(traced(board, "r5k1/8/8/8/8/P7/8/R5K1 w - - 0 1", Eval::TracePassed, White), makeScore(16, 32));
}

TEST(ClassicalValue, PassedPawnOnItsFourthRankWeighsKingsAndItsPath) {
    EvalTestBoard board;
    // w = 2: rank (17, 40); kings (0, (3 x 19 / 4 - 4 x 2) x 2) and (0, -5 x 2); the rook covers
    // e8 but not e5, so the path is worth 7 x 2 each; the e-file costs (33, 24).
    EXPECT_EQ(traced(board, "r5k1/8/8/8/4P3/8/8/R5K1 w - - 0 1", Eval::TracePassed, White),
              makeScore(17 + 14 - 33, 40 + 12 - 10 + 14 - 24));
}

TEST(ClassicalValue, KingDangerOfAPawnlessKingFacingTheQueen) {
    EvalTestBoard board;
    // Shelter of a bare king on h1 (-182, 10) less the pawn distance (0, 96). Danger: several
    // safe queen checks 1132, one attacker of weight 10, four weak ring squares 4 x 183, flank
    // attack 3 x 5 x 5 / 8, mobility 114 - 106, shelter -6 x -182 / 8, flank defence -4 x 4,
    // and 37: 2048, costing (2048 x 2048 / 4096, 2048 / 16). Then the pawnless flank (17, 95)
    // and the flank attacks 8 x 5.
    EXPECT_EQ(traced(board, "k7/8/8/8/8/3q4/1Q6/7K w - - 0 1", King, White),
              makeScore(-182 - 1024 - 17 - 40, 10 - 96 - 128 - 95));
}

TEST(ClassicalValue, OppositeBishopEndingScalesByPassedPawns) {
    EvalTestBoard board;
    // Two passers on the queen side, nothing else: complexity 9 x 2 + 12 x 2 + 9 x -5 - 43
    // - 110 = -156 pulls the endgame half in; the factor is 18 + 4 x 2 - 4 (one flank).
    Eval::EvalTrace trace{};
    Eval::tracedClassicalValue(board.set("8/4k3/8/1P3b2/P7/8/4K3/2B5 w - - 0 1"), board.evalCaches(), trace);
    int total = egValue(trace.scores[Eval::TraceTotal][White]);
    int eg = total - egValue(trace.scores[Eval::TraceWinnable][White]);
    ASSERT_GT(eg, 156);
    EXPECT_EQ(total, (eg - 156) * 22 / 64);
}

TEST(ClassicalValue, ALoneMinorWithoutPawnsKeepsNoEndgameHalf) {
    EvalTestBoard board;
    // A bishop against three pawns: the bishop side leads but its factor is 0, and with
    // phase 0 nothing but the tempo is left.
    Eval::EvalTrace trace{};
    Value v = Eval::tracedClassicalValue(board.set("4k3/ppp5/8/8/8/8/8/2B1K3 w - - 0 1"), board.evalCaches(), trace);
    EXPECT_GT(egValue(trace.scores[Eval::TraceTotal][White] - trace.scores[Eval::TraceWinnable][White]), 0);
    EXPECT_EQ(egValue(trace.scores[Eval::TraceTotal][White]), 0);
    EXPECT_EQ(v, 28);
}

TEST(ClassicalValue, ThreatsOfAPawnOnAnUndefendedKnight) {
    EvalTestBoard board;
    // Hanging (69, 36) and attacked by a safe pawn (173, 94); nothing the other way.
    const char* fen = "6k1/8/8/3n4/4P3/8/8/6K1 w - - 0 1";
    EXPECT_EQ(traced(board, fen, Eval::TraceThreats, White), makeScore(69 + 173, 36 + 94));
    EXPECT_EQ(traced(board, fen, Eval::TraceThreats, Black), ScoreZero);
}

TEST(ClassicalValue, KnightOnASideFileOutpostFarFromTargets) {
    EvalTestBoard board;
    // Nb5 defended by a4, no black pawn can ever attack it. With no black piece on the queen
    // side it gets (-7, 36); with two there the full knight outpost (56, 34).
    Score poor = traced(board, "5rrk/8/8/1N6/P7/8/8/4RRK1 w - - 0 1", Knight, White);
    Score full = traced(board, "r2r3k/8/8/1N6/P7/8/8/4RRK1 w - - 0 1", Knight, White);
    EXPECT_EQ(full - poor, makeScore(56 + 7, 34 - 36));
}

TEST(ClassicalValue, CorneredBishopBehindItsPawnInChess960) {
    EvalTestBoard board;
    struct Case {
        const char* fen;
        int times;
    };
    const Case cases[] = {
        {"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w - - 0 1", 1},
        {"bqnbrkrn/pppppppp/8/8/8/2P5/PP1PPPPP/BQNBRKRN w - - 0 1", 2},
        {"bqnbrkrn/pppppppp/8/8/8/1N6/PPPPPPPP/BQ1BRKRN w - - 0 1", 4},
        {"bqnbrkrn/pppppppp/8/8/8/8/P1PPPPPP/BQNBRKRN w - - 0 1", 0},
    };
    for (const Case& c : cases) {
        Eval::EvalTrace trace{};
        Eval::tracedClassicalValue(board.set(c.fen, false), board.evalCaches(), trace);
        Score standard = trace.scores[Bishop][White];
        trace = {};
        Eval::tracedClassicalValue(board.set(c.fen, true), board.evalCaches(), trace);
        EXPECT_EQ(standard - trace.scores[Bishop][White], makeScore(50, 50) * c.times) << c.fen;
    }
}

TEST(ClassicalValue, UnusualPositionsStayInRangeAndSymmetric) {
    // Bare kings, no pawns, many promoted pieces, pawns about to promote.
    const char* const fens[] = {
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
        "k7/8/8/8/8/8/8/7K b - - 0 1",
        "1n2k1n1/8/8/8/8/8/8/RNBQKBNR w KQ - 0 1",
        "rnbqkbnr/8/8/8/8/8/8/QQQQKQQQ w - - 0 1",
        "4k3/8/8/8/8/8/NNNNNNNN/2BBKBB1 w - - 0 1",
        "k7/2PPPPPP/8/8/8/8/pppppp2/7K w - - 0 1",
        "k7/8/8/8/8/8/8/KQQQQQQQ b - - 99 1",
        "3k4/8/8/8/8/8/8/2BBKBB1 w - - 0 1",
        "k7/8/1K6/8/8/8/Q7/QQQQQQQQ b - - 0 1",
    };
    EvalTestBoard board, mirroredBoard;
    for (const char* fen : fens) {
        ASSERT_EQ(fenError(fen, false), "") << fen;
        Position& pos = board.set(fen);
        Position& mirrored = mirroredBoard.set(fen);
        mirrored.mirrorColours();
        Value v = Eval::evaluate(pos, board.evalCaches());
        EXPECT_LE(std::abs(v), 31507) << fen;
        EXPECT_EQ(v, Eval::evaluate(mirrored, mirroredBoard.evalCaches())) << fen;
        EXPECT_EQ(Eval::classicalValue(pos, board.evalCaches()),
                  Eval::classicalValue(mirrored, mirroredBoard.evalCaches()))
            << fen;
        EXPECT_FALSE(Eval::traceEvaluation(pos, board.evalCaches()).empty()) << fen;
    }
}

}  // namespace
