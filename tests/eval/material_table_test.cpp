/*
 * Probes the material table with small positions and compares the entries with values worked out
 * by hand: imbalance, game phase, scale factors and the specialised evaluators attached. An entry
 * depends on piece counts alone, so squares and side to move are arbitrary in these positions. The
 * registry lookups rely on the start-up tables that the global test environment builds before any
 * test. The last tests pin the caching itself: a matching key returns the stored entry as it is,
 * and fresh caches start out zeroed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "eval/eval_caches.h"
#include "eval/material_table.h"
#include "eval_test_board.h"

namespace {

// Imbalance is White's sum minus Black's, divided by 16. For three pawns against two, (9 - 4) x 37
// = 185 gives 11 and (9 - 4) x 39 = 195 gives 12. Truncation shows in the lone knight: -62 / 16 is
// -3.875 and must become -3, so that the mirrored position gives exactly +3.
TEST(MaterialTable, Imbalance) {
    struct Case {
        const char* fen;
        Score imbalance;
    };
    const Case cases[] = {
        // Symmetric material cancels.
        {StartFen, ScoreZero},
        {"2b1kb2/8/8/8/8/8/8/2B1KB2 w - - 0 1", ScoreZero},
        // Pair 1419 + bishops 2 x (60 x knight), against knight -49 + 46 and bishop 10 + 75:
        // (1457, 1467) / 16.
        {"2b1kn2/8/8/8/8/8/8/2B1KB2 w - - 0 1", makeScore(91, 91)},
        // Pawns: 3 x 3 x (37, 39) against 2 x 2 x (37, 39), then / 16.
        {"4k3/pp6/8/8/8/8/PPP5/4K3 w - - 0 1", makeScore(11, 12)},
        // The bishop pair against rook and bishop: (-37, -60) - (1419, 1455), then / 16.
        {"2b1kb2/8/8/8/8/8/8/2B1K2R w - - 0 1", makeScore(-91, -94)},
        // A lone knight: (-49, -62) / 16, truncated toward zero.
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", makeScore(-3, -3)},
        {"4k1n1/8/8/8/8/8/8/4K3 w - - 0 1", makeScore(3, 3)},
    };
    EvalTestBoard board;
    for (const Case& c : cases) {
        const MaterialEntry& e = probeMaterial(board.set(c.fen), board.evalCaches().materialTable);
        // Comparing the halves separately lets a failure show which one is off.
        EXPECT_EQ(mgValue(e.imbalance()), mgValue(c.imbalance)) << c.fen;
        EXPECT_EQ(egValue(e.imbalance()), egValue(c.imbalance)) << c.fen;
    }
}

TEST(MaterialTable, PhaseEvaluatorsAndFactors) {
    // Names the evaluators an entry should carry and the side they belong to. None means that both
    // scaling slots and the value slot are empty.
    enum Pick { None, LoneKingW, LoneKingB, BishopPawnsW, QueenRookW, PawnsOnlyB, PawnVsPawnBoth, RegisteredValue,
                RegisteredScaling };
    struct Case {
        const char* fen;
        // Phase runs from 0 to 128 over non-pawn material between 3915 and 15258, clamped at both
        // ends. A lone rook's 1276 would otherwise give a negative phase, and 3713 x 128 / 11343 =
        // 41.9 truncates to 41.
        int phase;
        Pick pick;
        // A side with a pawn keeps 64, while a pawnless side is cut when its lead is too small:
        // rook against knight and pawn gives White 4 and Black 64. Entries with a lone-king or
        // registered evaluator keep 64 on both sides, even for a pawnless rook against a bishop.
        int factorWhite, factorBlack;
    };
    const Case cases[] = {
        // 16604 non-pawn material is clamped to the full middlegame.
        {StartFen, 128, None, 64, 64},
        // Queen and rook each: (7628 - 3915) x 128 / 11343.
        {"3qk2r/pppppppp/8/8/8/8/PPPPPPPP/3QK2R w - - 0 1", 41, None, 64, 64},
        // A rook against a bare king needs no registry entry; pawns do not matter.
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0, LoneKingW, 64, 64},
        {"4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", 0, LoneKingW, 64, 64},
        {"q3k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, LoneKingB, 64, 64},
        // A knight cannot win without pawns, and neither can a bare king.
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", 0, None, 0, 0},
        // Rook and bishop against two bishops: within a bishop, both above a minor.
        {"2b1kb2/8/8/8/8/8/8/2B1K2R w - - 0 1", 0, None, 14, 14},
        // Less than a bishop ahead: a draw against nothing, hard against a lone minor.
        {"2b1k3/8/8/8/8/8/8/4K2R w - - 0 1", 0, RegisteredValue, 64, 64},
        {"2b1k3/8/8/8/8/8/8/2N1K2R w - - 0 1", 0, None, 64, 0},
        {"1n2k3/p7/8/8/8/8/8/4K2R w - - 0 1", 0, None, 4, 64},
        {"4k3/8/8/8/8/8/1P6/2B1K3 w - - 0 1", 0, BishopPawnsW, 64, 0},
        {"4k3/8/4p3/3r4/8/8/8/3QK3 w - - 0 1", 0, QueenRookW, 64, 64},
        {"4k3/pp6/8/8/8/8/8/4K3 w - - 0 1", 0, PawnsOnlyB, 0, 64},
        {"4k3/p7/8/8/8/8/P7/4K3 w - - 0 1", 0, PawnVsPawnBoth, 64, 64},
        {"4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1", 0, None, 64, 64},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 0, RegisteredValue, 64, 64},
        {"3rk3/8/8/8/8/8/4P3/3RK3 b - - 0 1", 0, RegisteredScaling, 64, 64},
    };

    EvalTestBoard board;
    for (const Case& c : cases) {
        Position& pos = board.set(c.fen);
        MaterialEntry& e = probeMaterial(pos, board.evalCaches().materialTable);
        // The stored key is what lets a later probe recognise this entry.
        EXPECT_EQ(e.key, pos.materialKey()) << c.fen;
        EXPECT_EQ(e.phase(), c.phase) << c.fen;
        EXPECT_EQ(e.factor[White], c.factorWhite) << c.fen;
        EXPECT_EQ(e.factor[Black], c.factorBlack) << c.fen;

        // Value and scaling evaluators have different types, so they are reduced to plain
        // addresses. The checks below therefore demand the very objects held in Endgames, not
        // equivalent ones.
        const void* value = e.valueEvaluator;
        const void* scaleW = e.scalingEvaluator[White];
        const void* scaleB = e.scalingEvaluator[Black];
        switch (c.pick) {
        case None:
            EXPECT_TRUE(!value && !scaleW && !scaleB) << c.fen;
            break;
        case LoneKingW:
            EXPECT_EQ(value, &Endgames::LoneKingEvaluator[White]) << c.fen;
            break;
        case LoneKingB:
            EXPECT_EQ(value, &Endgames::LoneKingEvaluator[Black]) << c.fen;
            break;
        case BishopPawnsW:
            EXPECT_EQ(scaleW, &Endgames::BishopAndPawnsEvaluator[White]) << c.fen;
            EXPECT_EQ(scaleB, nullptr) << c.fen;
            break;
        case QueenRookW:
            EXPECT_EQ(scaleW, &Endgames::QueenVsRookAndPawnsEvaluator[White]) << c.fen;
            EXPECT_EQ(scaleB, nullptr) << c.fen;
            break;
        case PawnsOnlyB:
            EXPECT_EQ(scaleB, &Endgames::PawnsOnlyEvaluator[Black]) << c.fen;
            EXPECT_EQ(scaleW, nullptr) << c.fen;
            break;
        // With one pawn each, either side may be the stronger one, so both slots are filled.
        case PawnVsPawnBoth:
            EXPECT_EQ(scaleW, &Endgames::PawnVsPawnEvaluator[White]) << c.fen;
            EXPECT_EQ(scaleB, &Endgames::PawnVsPawnEvaluator[Black]) << c.fen;
            break;
        case RegisteredValue:
            EXPECT_EQ(value, Endgames::findValueEvaluator(pos.materialKey())) << c.fen;
            // If the registry had no evaluator for this key, both pointers would be null and the
            // comparison above would still pass.
            EXPECT_NE(value, nullptr) << c.fen;
            EXPECT_EQ(e.imbalance(), ScoreZero) << c.fen;
            break;
        case RegisteredScaling:
            // Stored for its own strong side only; imbalance stays zero.
            EXPECT_EQ(scaleW, Endgames::findScalingEvaluator(pos.materialKey())) << c.fen;
            // Rules out a match of two null pointers, as for the value evaluators.
            EXPECT_NE(scaleW, nullptr) << c.fen;
            EXPECT_TRUE(!value && !scaleB) << c.fen;
            EXPECT_EQ(e.imbalance(), ScoreZero) << c.fen;
            break;
        }
    }
}

TEST(MaterialTable, AHitReturnsTheCachedEntryUnchanged) {
    EvalTestBoard board;
    MaterialTable& table = board.evalCaches().materialTable;
    MaterialEntry& first = probeMaterial(board.set("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"), table);
    // The real phase of a rook against a bare king is 0, so 77 can only survive if nothing is
    // recomputed.
    first.gamePhase = 77;  // a hit must not recompute
    // Other squares and the other side to move, but the same pieces and hence the same key. The
    // reference from the first probe stays valid because setting a new position leaves the table
    // in place.
    MaterialEntry& again = probeMaterial(board.set("R3k3/8/8/8/8/8/8/4K3 b - - 0 1"), table);
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(again.phase(), 77);
}

}  // namespace

namespace {

// A probe returns an entry with a matching key without recomputing it, so leftover contents in new
// tables could be taken for real results.
TEST(EvalCaches, StartZeroed) {
    auto caches = std::make_unique<EvalCaches>();
    EXPECT_EQ(caches->contempt, ScoreZero);
    // ASSERT stops at the first bad entry and avoids one failure for every slot of the table.
    for (const MaterialEntry& e : caches->materialTable.entries)
        ASSERT_TRUE(!e.key && !e.valueEvaluator && !e.scalingEvaluator[White] && !e.scalingEvaluator[Black]);
    for (const PawnEntry& e : caches->pawnTable.entries)
        ASSERT_TRUE(!e.key && !e.passedPawns[White] && !e.passedPawns[Black]);
}

}  // namespace
