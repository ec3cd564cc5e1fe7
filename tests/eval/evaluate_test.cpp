#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "eval/evaluate.h"
#include "eval/piece_square_table.h"
#include "eval_test_board.h"
#include "nnue/nnue.h"

namespace {

TEST(Evaluate, ClassicalValueDampedByTheFiftyMoveCounter) {
    struct Case {
        const char* fen;
        int value;
    };
    // Damping multiplies by (100 - clock) / 100 with truncation: at clock 99, 11466 x 1 / 100
    // gives 114. The clamp acts on the value before damping, so the last case is -25205 and not
    // -31507.
    const Case cases[] = {
        {StartFen, 28},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 50 40", 14},
        {"k7/8/1K6/8/8/8/8/1R6 w - - 0 1", 11466},
        {"k7/8/1K6/8/8/8/8/1R6 w - - 50 80", 5733},
        {"k7/8/1K6/8/8/8/8/1R6 w - - 99 80", 114},
        {"k7/8/1K6/8/8/8/8/1R6 w - - 100 80", 0},
        // Past a hundred plies the value stays a draw instead of changing sign.
        {"k7/8/1K6/8/8/8/8/1R6 w - - 130 80", 0},
        // Enough material against a bare king is clamped below the tablebase-win values.
        {"k7/8/1K6/8/8/8/Q7/QQQQQQQQ w - - 0 1", 31507},
        {"k7/8/1K6/8/8/8/Q7/QQQQQQQQ b - - 20 1", -31507 * 80 / 100},
    };
    EvalTestBoard board;
    ASSERT_EQ(board.evalCaches().network, nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(Eval::evaluate(board.set(c.fen), board.evalCaches()), c.value) << c.fen;
}

// Balanced or unbalanced, sampled or not: which evaluation gives the value.
class EvaluateWithNetwork : public ::testing::Test {
protected:
    // The choice is declared before the board and so destroyed after it, which keeps it alive
    // while the caches hold the pointer taken from it.
    void SetUp() override {
        Eval::NNUE::init(choice, true, Eval::NNUE::DefaultNetworkName);
        board.evalCaches().network = choice.inUse();
    }

    // Recomputes the expected network value independently of Eval::evaluate. The scale grows with
    // material: 16604 non-pawn material and 16 pawns give 679 + 18620 / 32 = 1260, so raw is
    // multiplied by 1260 / 1024. It reads the board's accumulators, so pos must be the position
    // currently set on the board.
    Value networkValue(const Position& pos) {
        int npm = pos.nonPawnMaterial();
        int pawns = countBits(pos.pieces(Pawn));
        int raw = Eval::NNUE::evaluate(*choice.weights, pos, board.evalCaches().accumulators,
                                       board.evalCaches().refreshCache);
        Value v = Value(raw * (679 + (npm + 126 * pawns) / 32) / 1024 + 28);
        // The added 28 is damped too. Neither helper floors the factor at zero, so they only fit
        // clocks up to 100.
        return Value(v * (100 - pos.halfmoveClock()) / 100);
    }
    Value classical(const Position& pos) {
        return Value(Eval::classicalValue(pos, board.evalCaches()) * (100 - pos.halfmoveClock()) / 100);
    }

    Eval::NNUE::NetworkChoice choice;
    EvalTestBoard board;
};

// Where neither side can mate, both evaluations say draw; four promoted bishops on one colour
// are more material than the classical path takes by itself.
TEST_F(EvaluateWithNetwork, InsufficientMaterialIsADrawOnEitherPath) {
    const char* fens[] = {
        "8/8/8/8/8/8/8/K6k w - - 0 1",
        "8/8/8/8/8/8/8/K6k b - - 0 1",
        "8/8/8/8/8/8/8/KN5k w - - 0 1",
        "8/8/8/8/8/3b4/8/K6k b - - 0 1",
        "8/8/8/8/8/2b5/1B6/K6k w - - 0 1",
        "B1B5/8/4B3/3B4/8/8/8/K6k w - - 0 1",
    };
    for (const char* fen : fens) {
        Position& pos = board.set(fen);
        EXPECT_EQ(Eval::evaluate(pos, board.evalCaches()), DrawValue) << fen;
        EXPECT_EQ(Eval::classicalValue(pos, board.evalCaches()), DrawValue) << fen;
        board.evalCaches().network = nullptr;
        EXPECT_EQ(Eval::evaluate(pos, board.evalCaches()), DrawValue) << fen << " without the network";
        board.evalCaches().network = choice.inUse();
    }
}

TEST_F(EvaluateWithNetwork, ChoosesByMaterialPlacementAndSampling) {
    ASSERT_NE(board.evalCaches().network, nullptr);
    std::atomic<std::uint64_t>& nodes = board.owner().nodes;

    // Rook against king: low material always takes the classical path.
    Position& krk = board.set("k7/8/1K6/8/8/8/8/1R6 w - - 0 1");
    // Every set call returns the same Position object, so krk must be used up before the next set.
    // The two candidates have to differ, or the check below could not tell which was chosen.
    ASSERT_NE(classical(krk), networkValue(krk));
    EXPECT_EQ(Eval::evaluate(krk, board.evalCaches()), classical(krk));

    // Balanced placement (after 1. e4 the endgame half is -27): the network, sampled or not.
    Position& balanced = board.set("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 10 1");
    ASSERT_NE(classical(balanced), networkValue(balanced));
    // At clock 10 the network value is damped by 90 / 100 as well, so this also covers its
    // damping.
    for (std::uint64_t n : {0, 1}) {
        nodes = n;
        EXPECT_EQ(Eval::evaluate(balanced, board.evalCaches()), networkValue(balanced)) << n;
    }

    // A pawn up: below the classical threshold but above 31, sampled nodes go classical.
    Position& pawnUp = board.set("rnbqkbnr/ppppppp1/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    ASSERT_NE(classical(pawnUp), networkValue(pawnUp));
    // The mask 11 is binary 1011: a node is sampled when bits 0, 1 and 3 are clear.
    nodes = 8;  // 8 & 11 == 8
    EXPECT_EQ(Eval::evaluate(pawnUp, board.evalCaches()), networkValue(pawnUp));
    nodes = 4;  // 4 & 11 == 0
    EXPECT_EQ(Eval::evaluate(pawnUp, board.evalCaches()), classical(pawnUp));

    // A queen up: classical, unless its value is small.
    Position& queenUp = board.set("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    ASSERT_NE(classical(queenUp), networkValue(queenUp));
    EXPECT_EQ(Eval::evaluate(queenUp, board.evalCaches()), classical(queenUp));
    // The contempt cancels the placement sum, which pulls the classical value close to zero
    // although the queen is still missing.
    board.evalCaches().contempt = -Eval::psq(queenUp, board.evalCaches().placementSums);
    // The factor 16 cancels, leaving the condition |v| < 176.
    ASSERT_LT(std::abs(Eval::classicalValue(queenUp, board.evalCaches())) * 16, 176 * 16);
    ASSERT_NE(classical(queenUp), networkValue(queenUp));
    EXPECT_EQ(Eval::evaluate(queenUp, board.evalCaches()), networkValue(queenUp));
    board.evalCaches().contempt = ScoreZero;
}

TEST_F(EvaluateWithNetwork, OppositeBishopsHandOverCloseClassicalValuesOnSampledNodes) {
    std::atomic<std::uint64_t>& nodes = board.owner().nodes;
    // A rook up with one bishop each on opposite colours.
    Position& pos = board.set("rnbqk1n1/pppppppp/8/8/8/8/PPPPPPPP/RNBQK1NR w KQq - 0 1");
    board.evalCaches().contempt = makeScore(-1000, -1000);
    int npm = pos.nonPawnMaterial();
    Value v = Eval::classicalValue(pos, board.evalCaches());
    // Ruling out |v| < 176 excludes the small-value handover of the previous test, so a network
    // result here must come from the opposite bishops.
    ASSERT_GE(std::abs(v) * 16, 176 * 16);
    ASSERT_LT(std::abs(v) * 16, (682 + npm / 64) * 16);
    ASSERT_NE(classical(pos), networkValue(pos));

    // Sampling works the other way round here: a sampled node turns from classical to network, an
    // unsampled one stays classical.
    nodes = 0;
    EXPECT_EQ(Eval::evaluate(pos, board.evalCaches()), networkValue(pos));
    nodes = 1;
    EXPECT_EQ(Eval::evaluate(pos, board.evalCaches()), classical(pos));
    board.evalCaches().contempt = ScoreZero;
}

// A file that can't be opened yields an empty string and no error, so callers have to check for
// that.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(TraceEvaluation, StartPositionMatchesTheGoldenText) {
    EvalTestBoard board;
    ASSERT_EQ(board.evalCaches().network, nullptr);
    board.evalCaches().contempt = makeScore(50, 20);  // the trace always runs without contempt
    std::string expected = readFile(std::string(CORVATINE_SOURCE_DIR) + "/tests/eval/golden/startpos_eval.txt");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Eval::traceEvaluation(board.set(StartFen), board.evalCaches()), expected);
    // The trace leaves the contempt cleared in the caches and does not restore the earlier (50,
    // 20).
    EXPECT_EQ(board.evalCaches().contempt, ScoreZero);
}

// The queen on h5 checks e8 through g6 and f7, so one fixed line without a newline replaces the
// whole table.
TEST(TraceEvaluation, RefusesPositionsInCheck) {
    EvalTestBoard board;
    const Position& check = board.set("rnbqkbnr/ppppp1pp/8/5p1Q/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 1 2");
    EXPECT_EQ(Eval::traceEvaluation(check, board.evalCaches()), "Final evaluation: none (in check)");
}

TEST(TraceEvaluation, ValuesAreFromWhitesSide) {
    EvalTestBoard board;
    // Black to move: the values are still given from White's side.
    const Position& pos = board.set("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    std::string lines = Eval::traceEvaluation(pos, board.evalCaches());
    // Side to move gets 28 in the symmetric start position, hence -28 for White. The newlines at
    // both ends force a match of the complete line.
    EXPECT_NE(lines.find("\nClassical evaluation: -0.13 (white side)\n"), std::string::npos);
    EXPECT_NE(lines.find("\nFinal evaluation:     -0.13 (white side)\n"), std::string::npos);
}

}  // namespace
