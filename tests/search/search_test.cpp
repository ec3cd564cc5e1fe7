#include <gtest/gtest.h>

#include <cstring>

#include "eval/evaluate.h"
#include "search/search.h"
#include "search/engine.h"
#include "search/transposition_table.h"
#include "search/tt_value.h"
#include "search_runner.h"

namespace {

// Runs single nodes of the searches on the idle main thread's tables, away from the root.
class NodeSearch : public ::testing::Test {
protected:
    void SetUp() override {
        clearSearch();
        testEngine().threads.limits = SearchLimits();
        testEngine().threads.stop = false;
        std::memset(static_cast<void*>(frames), 0, sizeof(frames));
        for (SearchFrame& f : frames)
            f.pairHistory = searcher().histories.nullMoveTable();
    }

    Position& setUp(const std::string& fen, int ply) {
        pos.setFromFen(fen, false, &state, &searcher());
        searcher().evalCaches.startLine(pos);
        frame()->ply = ply;
        frame()->pv = pv;
        return pos;
    }

    SearchFrame* frame() { return frames + 7; }
    MainThread& searcher() { return *testEngine().threads.main(); }
    TranspositionTable& table() { return testEngine().tt; }

    template <NodeKind Kind>
    Value search(Value alpha, Value beta, Depth depth) {
        return alphaBeta<Kind>(searcher(), pos, frame(), alpha, beta, depth, false);
    }

    SearchFrame frames[16];
    Move pv[MaxPly + 1];
    Position pos;
    PositionState state;
};

constexpr const char* Stalemate = "7k/8/6QK/8/8/8/8/8 b - - 0 1";
constexpr const char* Checkmated = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1";
// By a capture, so that no late-move pruning of quiet moves can skip it.
constexpr const char* MateInOne = "r5k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";

}  // namespace

TEST_F(NodeSearch, TerminalPositions) {
    struct Case {
        const char* fen;
        int ply;
        Depth depth;
        Value value;
    } cases[] = {
        {Stalemate, 3, 2, DrawValue},      // exactly 0, not a draw score of +-1
        {Checkmated, 3, 2, matedIn(3)},
        {Checkmated, 3, 0, matedIn(3)},    // found by the quiescence search too
        {MateInOne, 1, 2, mateIn(2)},
        {MateInOne, 5, 4, mateIn(6)},
    };
    for (const Case& c : cases) {
        clearSearch();
        setUp(c.fen, c.ply);
        EXPECT_EQ(search<PvNode>(-InfiniteValue, InfiniteValue, c.depth), c.value) << c.fen << " at ply " << c.ply;
    }
}

TEST_F(NodeSearch, MateIsStoredRelativeToTheNode) {
    setUp(MateInOne, 5);
    ASSERT_EQ(search<PvNode>(-InfiniteValue, InfiniteValue, 3), mateIn(6));
    bool found;
    const TranspositionEntry* entry = table().probe(pos.key(), found);
    ASSERT_TRUE(found);
    EXPECT_EQ(entry->value(), mateIn(1));
    EXPECT_EQ(entry->bound(), BoundLower);  // the mate reaches the bound that mate-distance pruning set
    EXPECT_EQ(entry->move(), makeMove(SqA1, SqA8));
    EXPECT_EQ(pv[0], makeMove(SqA1, SqA8));
}

TEST_F(NodeSearch, DrawsByRuleScoreOneEitherWay) {
    // Fifty moves without a capture or pawn move; material with which no side can mate.
    for (const char* fen : {"8/8/3k4/8/8/3K4/8/R7 w - - 100 80", "8/8/3k4/8/8/3K4/8/R7 b - - 100 80",
                            "8/8/3k4/8/8/3K4/8/8 w - - 0 80", "8/8/3k4/8/8/3K4/8/N7 b - - 0 80"}) {
        setUp(fen, 2);
        const Value v = search<PvNode>(-InfiniteValue, InfiniteValue, 3);
        EXPECT_TRUE(v == 1 || v == -1) << fen << ": " << v;
    }
}

TEST_F(NodeSearch, MaximumPlyReturnsTheStaticEvaluation) {
    const char* quiet = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    setUp(quiet, MaxPly);
    const Value eval = Eval::evaluate(pos, searcher().evalCaches);
    EXPECT_EQ(search<NonPvNode>(Value(-1), DrawValue, 5), eval);
    EXPECT_EQ(quiescence<PvNode>(searcher(), pos, frame(), -InfiniteValue, InfiniteValue, 0), eval);

    // In check there is no static evaluation to return.
    setUp("4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", MaxPly);
    EXPECT_EQ(quiescence<NonPvNode>(searcher(), pos, frame(), Value(-1), DrawValue, 0), DrawValue);
    const Value v = search<NonPvNode>(Value(-1), DrawValue, 5);
    EXPECT_TRUE(v == 1 || v == -1) << v;
}

TEST_F(NodeSearch, TableCutoffRefusedNearTheFiftyMoveLimit) {
    // A deep lower bound far above beta (beyond the futility margin's reach): trusted at clock
    // 89, ignored from 90 on.
    struct Case {
        int halfmoveClock;
        bool cutoff;
    } cases[] = {{0, true}, {89, true}, {90, false}, {95, false}};
    for (const Case& c : cases) {
        clearSearch();
        setUp("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - " + std::to_string(c.halfmoveClock) +
                  " 30",
              2);
        bool found;
        table().save(table().probe(pos.key(), found), pos.key(), Value(20000), false, BoundLower, 30, NoMove,
                     NoneValue);
        const Value v = search<NonPvNode>(Value(99), Value(100), 4);
        EXPECT_EQ(v == 20000, c.cutoff) << "clock " << c.halfmoveClock << ": " << v;
    }
}

TEST_F(NodeSearch, ProbCutNeedsATableCapture) {
    // A deep upper bound far above beta and no stored move: ProbCut must search its captures
    // rather than take the bound for a winning capture (a1 is occupied, so the empty move's
    // destination is not empty). Nothing wins here, so the node fails low.
    setUp("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 2);
    bool found;
    table().save(table().probe(pos.key(), found), pos.key(), Value(5000), false, BoundUpper, 30, NoMove, NoneValue);
    EXPECT_LT(search<NonPvNode>(Value(299), Value(300), 5), Value(300));
}

TEST_F(NodeSearch, QuiescenceTakesTheLooseQueen) {
    setUp("4k3/8/8/3q4/8/2N5/8/R3K3 w - - 0 1", 2);
    const Value standPat = Eval::evaluate(pos, searcher().evalCaches);
    EXPECT_GT(quiescence<PvNode>(searcher(), pos, frame(), -InfiniteValue, InfiniteValue, 0), standPat + 1000);
    EXPECT_EQ(pv[0], makeMove(SqC3, SqD5));
}
