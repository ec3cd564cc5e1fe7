#include <gtest/gtest.h>

#include "eval/endgame.h"
#include "eval/evaluate.h"
#include "eval/material_table.h"
#include "eval_test_board.h"

namespace {

// Value evaluators supply the whole classical value: unrounded and without tempo.
TEST(Endgames, ValueEvaluatorsThroughTheClassicalEvaluation) {
    struct Case {
        const char* fen;
        int value;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/1NN1K3 b - - 0 1", 0},
        // Stalemated bare king.
        {"k7/1R6/1K6/8/8/8/8/8 b - - 0 1", 0},
        // Rook 1276 + edge 90 + closeness 140 - 2 x 20, and the known-win bonus.
        {"k7/8/1K6/8/8/8/8/1R6 w - - 0 1", 11466},
        {"k7/8/2K5/8/8/8/8/1R6 b - - 0 1", -(10000 + 1276 + 90 + 100)},
        {"K7/8/1k6/8/8/8/8/1r6 b - - 0 1", 11466},
        // Bishop and knight: the weak king in the corner of the bishop's colour scores 2940.
        {"k7/8/1K6/8/8/8/8/1BN5 w - - 0 1", 10000 + 3520 + 100 + 2940},
        {"k7/8/1K6/8/8/8/8/1NB5 w - - 0 1", 10000 + 3520 + 100},
        {"8/8/8/8/8/6K1/8/1BN4k w - - 0 1", 10000 + 3520 + 100 + 2940},
        // King and pawn, normalised to the d-file: a win, 10000 + 208 + the pawn's rank.
        {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", -10212},
        {"8/8/8/4p3/4k3/8/8/K7 w - - 0 1", -10211},
        {"8/8/8/4p3/4k3/8/8/4K3 w - - 0 1", 0},
        {"8/8/8/8/8/8/4P3/4K1k1 b - - 0 1", -10209},
        // Opposition held: a draw.
        {"8/3k4/8/3K4/3P4/8/8/8 w - - 0 1", 0},
        // Queen against a bishop pawn on the seventh with its king beside it: only closeness.
        {"7Q/8/8/8/3K4/8/p7/1k6 w - - 0 1", 80},
        {"7Q/8/8/8/3K4/8/1p6/2k5 w - - 0 1", 80 + 2682 - 208},
        // Rook against minor pieces: drive the king to the edge (and away from its knight).
        {"4k3/8/8/8/8/8/2b5/4K2R w - - 0 1", 59},
        {"4k3/8/8/8/8/8/2n5/4K2R b - - 0 1", -(59 + 100)},
        {"7k/8/8/8/8/8/1r6/K2Q4 w - - 0 1", 2682 - 1380 + 90 + 0},
        // Two knights against a pawn: the weak king to the edge, the pawn held back.
        {"k7/p7/8/8/8/8/8/1NN1K3 w - - 0 1", 208 + 180 - 10},
        {"k7/p7/8/8/8/8/8/1NN1K3 b - - 0 1", -(208 + 180 - 10)},
        // Rook against pawn: the king in front of the pawn, the defender too far away, the
        // pawn far advanced and supported, and the general race.
        {"7k/8/8/8/4p3/8/8/4K2R w - - 0 1", 1380 - 3},
        {"k7/8/8/3R4/7p/8/8/2K5 w - - 0 1", 1380 - 5},
        {"7R/8/8/4K3/8/1k6/1p6/8 b - - 0 1", -(80 - 8 * 3)},
        {"7K/8/8/2k5/2p5/8/8/R7 w - - 0 1", 200 - 8 * (5 - 2 - 3)},
    };
    EvalTestBoard board;
    for (const Case& c : cases)
        EXPECT_EQ(Eval::classicalValue(board.set(c.fen), board.evalCaches()), c.value) << c.fen;
}

TEST(Endgames, ScalingVerdictsAndTheFallbackToTheStoredFactor) {
    struct Case {
        const char* fen;
        Color strongSide;
        int verdict;      // of the evaluator
        int scaleFactor;  // what the material entry answers
    };
    const Case cases[] = {
        // The defending king on the queening square, its rook behind: a draw with the defender
        // to move, no verdict with the attacking king beside the pawn and on move.
        {"3k4/8/3P4/1K6/8/8/7R/r7 b - - 0 1", White, ScaleDraw, ScaleDraw},
        {"3k4/8/2KP4/8/8/8/7R/r7 w - - 0 1", White, ScaleNone, ScaleNormal},
        {"R7/7r/8/8/1k6/3p4/8/3K4 w - - 0 1", Black, ScaleDraw, ScaleDraw},
        // The defending king blocks the pawn on the bishop's other colour.
        {"4k3/8/8/2b5/8/4P3/8/2B1K3 w - - 0 1", White, ScaleDraw, ScaleDraw},
        // Otherwise only opposite-coloured bishops draw.
        {"2k5/8/8/3b4/8/4P3/8/2B1K3 w - - 0 1", White, ScaleDraw, ScaleDraw},
        {"2k5/8/8/2b5/8/4P3/8/2B1K3 w - - 0 1", White, ScaleNone, ScaleNormal},
        // A rook pawn with the bishop of the wrong colour for its queening square.
        {"7k/8/8/8/8/7P/8/3BK3 w - - 0 1", White, ScaleDraw, ScaleDraw},
        {"7k/8/8/8/8/7P/8/2B1K3 w - - 0 1", White, ScaleNone, ScaleNormal},
        // Rook pawns held by the bare king in front of them.
        {"k7/8/8/8/8/P7/P7/4K3 w - - 0 1", White, ScaleDraw, ScaleDraw},
        // One pawn each: the bitbase decides for a pawn far back, an advanced one has no verdict.
        {"8/8/8/4k3/8/p7/4P3/4K3 w - - 0 1", White, ScaleDraw, ScaleDraw},
        {"8/8/4P3/8/8/p7/8/k3K3 w - - 0 1", White, ScaleNone, ScaleNormal},
        // Queen against a rook on the third rank defended by a pawn beside the king.
        {"6k1/6p1/5r2/8/8/8/4K3/3Q4 w - - 0 1", White, ScaleDraw, ScaleDraw},
        {"6k1/6p1/8/5r2/8/8/4K3/3Q4 w - - 0 1", White, ScaleNone, ScaleNormal},
        // Bishop and pawn against knight: the king in front on the bishop's other colour.
        {"n7/8/4k3/8/4P3/8/8/2B1K3 w - - 0 1", White, ScaleDraw, ScaleDraw},
        {"n7/8/3k4/8/4P3/8/8/2B1K3 w - - 0 1", White, ScaleNone, ScaleNormal},
        // Two connected pawns and opposite bishops: king on the front pawn's stop square,
        // bishop holding the other pawn's advance.
        {"8/1b6/4k3/4P3/3P4/8/8/2B1K3 w - - 0 1", White, ScaleDraw, ScaleDraw},
        {"8/7b/4k3/4P3/3P4/8/8/2B1K3 w - - 0 1", White, ScaleNone, ScaleNormal},
        // Rook and two pawns against rook and pawn, no passer: the king in front, 7 x rank.
        {"6k1/6p1/8/5PP1/8/8/r7/4K2R w - - 0 1", White, ScaleFactor(28), ScaleFactor(28)},
        {"3k4/6p1/8/5PP1/8/8/r7/4K2R w - - 0 1", White, ScaleNone, ScaleNormal},
        // Rook and rook pawn against bishop.
        {"1k6/2b5/8/P7/8/8/8/4K2R w - - 0 1", White, ScaleFactor(24), ScaleFactor(24)},
        {"7k/2b5/8/P7/8/8/8/4K2R w - - 0 1", White, ScaleFactor(48), ScaleFactor(48)},
    };
    EvalTestBoard board;
    for (const Case& c : cases) {
        Position& pos = board.set(c.fen);
        MaterialEntry& e = probeMaterial(pos, board.evalCaches().materialTable);
        ASSERT_NE(e.scalingEvaluator[c.strongSide], nullptr) << c.fen;
        EXPECT_EQ(e.scalingEvaluator[c.strongSide]->evaluate(pos), c.verdict) << c.fen;
        EXPECT_EQ(e.scaleFactorFor(pos, c.strongSide), c.scaleFactor) << c.fen;
    }
}

TEST(Endgames, EachColourRegistersUnderItsOwnKey) {
    for (const char* code : {"KPK", "KNNK", "KBNK", "KRKP", "KRKB", "KRKN", "KQKP", "KQKR", "KNNKP", "KRPKR", "KRPKB",
                             "KBPKB", "KBPKN", "KBPPKB", "KRPPKRP"}) {
        PositionState whiteState, blackState;
        Position white, black;
        Key whiteKey = white.setFromEndgameCode(code, White, &whiteState).materialKey();
        Key blackKey = black.setFromEndgameCode(code, Black, &blackState).materialKey();
        EXPECT_NE(whiteKey, blackKey) << code;
        const bool scaling = Endgames::findScalingEvaluator(whiteKey) != nullptr;
        if (scaling) {
            EXPECT_EQ(Endgames::findScalingEvaluator(whiteKey)->strongSide, White) << code;
            EXPECT_EQ(Endgames::findScalingEvaluator(blackKey)->strongSide, Black) << code;
        } else {
            ASSERT_NE(Endgames::findValueEvaluator(whiteKey), nullptr) << code;
            EXPECT_EQ(Endgames::findValueEvaluator(whiteKey)->strongSide, White) << code;
            EXPECT_EQ(Endgames::findValueEvaluator(blackKey)->strongSide, Black) << code;
        }
    }
}

}  // namespace
