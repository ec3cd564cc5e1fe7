#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "board/move_text.h"
#include "board/movegen.h"
#include "board/position.h"
#include "tablebase_test_support.h"
#include "tablebases/root_ranking.h"

namespace {

using namespace Tablebases;

// The fields the ranking uses, as the search's root move record has them.
struct TestRootMove {
    explicit TestRootMove(Move m) : pv(1, m) {}
    std::vector<Move> pv;
    int tbRank = 0;
    Value tbScore = DrawValue;
};

struct RankedRoot {
    std::vector<TestRootMove> moves;
    std::vector<Move> generated;  // the order before ranking
    ProbeSettings settings;
};

RankedRoot rank(const std::string& fen, int probeLimit = 7, int probeDepth = 1, bool rule50 = true) {
    PositionState st;
    Position pos;
    pos.setFromFen(fen, false, &st, nullptr);
    RankedRoot root;
    for (Move m : MoveList(pos)) {
        root.moves.emplace_back(m);
        root.generated.push_back(m);
    }
    root.settings = rankRootMoves(testTables(), pos, root.moves, probeLimit, probeDepth, rule50);
    EXPECT_EQ(pos.toFen(), fen);
    return root;
}

const TestRootMove& find(const RankedRoot& root, const char* move) {
    auto it = std::find_if(root.moves.begin(), root.moves.end(),
                           [&](const TestRootMove& m) { return moveToText(m.pv[0], false) == move; });
    EXPECT_NE(it, root.moves.end()) << move;
    return *it;
}

// Ranks are sorted best first, moves of equal rank kept in generation order.
void expectStablySorted(const RankedRoot& root) {
    for (std::size_t i = 1; i < root.moves.size(); ++i) {
        const TestRootMove &a = root.moves[i - 1], &b = root.moves[i];
        ASSERT_GE(a.tbRank, b.tbRank);
        if (a.tbRank == b.tbRank) {
            auto position = [&](Move m) { return std::find(root.generated.begin(), root.generated.end(), m); };
            EXPECT_LT(position(a.pv[0]), position(b.pv[0]));
        }
    }
}

TEST(TablebaseRanking, RankAndScoreFromDtz) {
    struct Case {
        int dtz, rule50Plies;
        bool repeated;
        int bound, rank, score;
    };
    constexpr Case Cases[] = {
        {15, 0, false, 900, 1000, 31753},   // a safe win
        {15, 90, false, 900, 895, 98},      // in danger of the fifty-move rule
        {15, 90, false, 1, 895, 31753},     // without the rule every win shows as won
        {15, 0, true, 900, 985, 31753},     // after a repetition wins rank by distance
        {1, 98, false, 900, 1000, 31753},   // mate or zeroing just in time
        {101, 0, false, 900, 899, 102},     // a cursed win
        {0, 50, false, 900, 0, 0},
        {-10, 0, false, 900, -1000, -31753},
        {-60, 50, false, 900, -890, -93},   // the loser may reach a fifty-move draw
        {-60, 50, false, 1, -890, -31753},
        {-60, 0, false, 900, -940, -31753},
        {-1, 99, false, 900, -900, -31753},
        {-2, 30, false, 900, -1000, -31753},
        {800, 0, false, 900, 200, 3},       // shown scores never drop below three centipawns' worth
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(testing::Message() << c.dtz << " " << c.rule50Plies << " " << c.repeated);
        EXPECT_EQ(rankFromDtz(c.dtz, c.rule50Plies, c.repeated), c.rank);
        EXPECT_EQ(scoreFromRank(c.rank, c.bound), c.score);
    }
}

TEST(TablebaseRanking, NothingIsRankedWithoutTables) {
    init(testTables(), "<empty>", tableReports());
    const RankedRoot root = rank("8/K7/8/4k3/7R/8/8/8 w - - 0 1");
    EXPECT_FALSE(root.settings.rootInTablebases);
    EXPECT_EQ(root.settings.cardinality, 0);
    EXPECT_EQ(root.settings.probeDepth, 0);
    for (std::size_t i = 0; i < root.moves.size(); ++i) {
        EXPECT_EQ(root.moves[i].tbRank, 0);
        EXPECT_EQ(root.moves[i].pv[0], root.generated[i]);
    }
}

TEST(TablebaseRanking, CastlingRightsOrAZeroLimitLeaveTheRootAlone) {
    REQUIRE_TEST_TABLES();
    struct Case {
        const char* fen;
        int probeLimit;
        int cardinality;
    };
    constexpr Case Cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", 7, 5},
        {"8/K7/8/4k3/7R/8/8/8 w - - 0 1", 0, 0},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.fen);
        const RankedRoot root = rank(c.fen, c.probeLimit);
        EXPECT_FALSE(root.settings.rootInTablebases);
        EXPECT_EQ(root.settings.cardinality, c.cardinality);
        for (std::size_t i = 0; i < root.moves.size(); ++i) {
            EXPECT_EQ(root.moves[i].tbRank, 0);
            EXPECT_EQ(root.moves[i].pv[0], root.generated[i]);
        }
    }
}

TEST(TablebaseRanking, DtzRankingSortsWinsFirstAndStopsProbing) {
    REQUIRE_TEST_TABLES();
    const RankedRoot root = rank("8/K7/8/4k3/7R/8/8/8 w - - 0 1", 5, 3, true);
    EXPECT_TRUE(root.settings.rootInTablebases);
    EXPECT_EQ(root.settings.cardinality, 0);
    EXPECT_EQ(root.settings.probeDepth, 3);
    EXPECT_TRUE(root.settings.useRule50);
    expectStablySorted(root);
    EXPECT_EQ(root.moves.front().tbRank, 1000);
    EXPECT_EQ(root.moves.front().tbScore, MateInMaxPly - 1);
    // Giving the rook away draws.
    EXPECT_EQ(find(root, "h4e4").tbRank, 0);
    EXPECT_EQ(find(root, "h4e4").tbScore, DrawValue);
}

TEST(TablebaseRanking, FiftyMoveCounterLowersLateWins) {
    REQUIRE_TEST_TABLES();
    // Qf5 leaves black lost in 14 plies, so the move wins in 15.
    const RankedRoot late = rank("8/8/8/K7/8/8/2Q5/5k2 w - - 90 1");
    expectStablySorted(late);
    EXPECT_EQ(find(late, "c2f5").tbRank, 895);
    EXPECT_EQ(find(late, "c2f5").tbScore, 98);
    // A mate needs no further plies: it alone still ranks as a safe win at 98.
    const RankedRoot mating = rank("k7/8/1K6/8/8/8/7Q/8 w - - 98 1");
    EXPECT_TRUE(mating.settings.rootInTablebases);
    EXPECT_EQ(moveToText(mating.moves[0].pv[0], false), "h2h8");
    EXPECT_EQ(mating.moves[0].tbRank, 1000);
    EXPECT_LT(mating.moves[1].tbRank, 1000);
    // Without the fifty-move rule every win shows as won.
    const RankedRoot free = rank("8/8/8/K7/8/8/2Q5/5k2 w - - 90 1", 7, 1, false);
    EXPECT_FALSE(free.settings.useRule50);
    EXPECT_EQ(find(free, "c2f5").tbScore, MateInMaxPly - 1);
}

// After the root position has occurred before, even safe wins rank by their distance.
TEST(TablebaseRanking, RepetitionMakesWinsRankByDistance) {
    REQUIRE_TEST_TABLES();
    std::deque<PositionState> states(1);
    Position pos;
    pos.setFromFen("8/8/8/K7/8/8/2Q5/5k2 w - - 0 1", false, &states.back(), nullptr);
    for (const char* text : {"a5b5", "f1e1", "b5a5", "e1f1"})
        pos.makeMove(moveFromText(pos, text), states.emplace_back());
    ASSERT_TRUE(pos.hasRepeated());
    std::vector<TestRootMove> moves;
    for (Move m : MoveList(pos))
        moves.emplace_back(m);
    const ProbeSettings settings = rankRootMoves(testTables(), pos, moves, 5, 1, true);
    EXPECT_TRUE(settings.rootInTablebases);
    // Qf5 wins in 15 plies: 1000 - (15 + the four reversible plies played).
    const auto qf5 = std::find_if(moves.begin(), moves.end(),
                                  [](const TestRootMove& m) { return moveToText(m.pv[0], false) == "c2f5"; });
    ASSERT_NE(qf5, moves.end());
    EXPECT_EQ(qf5->tbRank, 981);
    EXPECT_LT(moves.front().tbRank, 1000);
    EXPECT_EQ(rank("8/8/8/K7/8/8/2Q5/5k2 w - - 4 3").moves.front().tbRank, 1000);
}

TEST(TablebaseRanking, WdlRankingKeepsTheSearchProbingAWin) {
    REQUIRE_TEST_TABLES();
    TempDirectory wdlOnly("wdl-only");
    for (const auto& entry : std::filesystem::directory_iterator(TestTableDirectory))
        if (entry.path().extension() == ".rtbw")
            wdlOnly.link(entry.path().filename().string());
    init(testTables(), wdlOnly.path(), tableReports());

    const RankedRoot winning = rank("8/K7/8/4k3/7R/8/8/8 w - - 0 1", 6, 2);
    EXPECT_TRUE(winning.settings.rootInTablebases);
    EXPECT_EQ(winning.settings.cardinality, 5);
    EXPECT_EQ(winning.settings.probeDepth, 0);
    expectStablySorted(winning);
    for (const TestRootMove& m : winning.moves)
        EXPECT_TRUE(m.tbRank == 1000 || m.tbRank == 0) << m.tbRank;
    EXPECT_EQ(winning.moves.front().tbScore, MateInMaxPly - 1);

    const RankedRoot losing = rank("8/8/8/K4Q2/8/8/8/5k2 b - - 0 1", 5, 2);
    EXPECT_TRUE(losing.settings.rootInTablebases);
    EXPECT_EQ(losing.settings.cardinality, 0);
    EXPECT_EQ(losing.moves.front().tbRank, -1000);

    // Cursed wins and blessed losses rank apart and, under the rule, score near a draw.
    const RankedRoot cursed = rank("8/q7/P6k/Q7/8/8/8/6K1 w - - 0 1");
    EXPECT_EQ(cursed.moves.front().tbRank, 899);
    EXPECT_EQ(cursed.moves.front().tbScore, 2);
    const RankedRoot ignored = rank("8/q7/P6k/Q7/8/8/8/6K1 w - - 0 1", 7, 1, false);
    EXPECT_EQ(ignored.moves.front().tbRank, 899);
    EXPECT_EQ(ignored.moves.front().tbScore, MateInMaxPly - 1);
}

}  // namespace
