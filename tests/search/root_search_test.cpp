#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "board/move_text.h"
#include "search/engine.h"
#include "search_runner.h"


TEST(RootSearch, DepthOneIsOneIterationThenBestmove) {
    const SearchReport report = searchReport({StartFen, {}}, depthLimit(1));
    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_EQ(report.lines[0].depth, 1);
    EXPECT_EQ(report.lines[0].multiPv, 1u);
    EXPECT_EQ(report.lines[0].bound, ScoreBound::Exact);
    EXPECT_EQ(report.order, (std::vector{SearchReport::Evaluation, SearchReport::Lines, SearchReport::Best}))
        << "the evaluation in use first, bestmove last";
    EXPECT_EQ(report.evaluationsInUse, std::vector<bool>{false});

    Position pos;
    PositionState st;
    pos.setFromFen(StartFen, false, &st, nullptr);
    EXPECT_NE(moveFromText(pos, report.bestMoveText()), NoMove);
    EXPECT_EQ(firstMoveText(report.lines[0]), report.bestMoveText());
}

TEST(RootSearch, RootWithoutLegalMoves) {
    struct Case {
        const char* fen;
        Value score;
    } cases[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", -MateValue},  // checkmated
        {"7k/8/6QK/8/8/8/8/8 b - - 0 1", DrawValue},     // stalemate
    };
    for (const Case& c : cases) {
        const SearchReport report = searchReport({c.fen, {}}, depthLimit(5));
        EXPECT_TRUE(report.lines.empty()) << c.fen;
        EXPECT_EQ(report.noLegalMoves, std::vector<Value>{c.score}) << c.fen;
        ASSERT_EQ(report.bestMoves.size(), 1u) << c.fen;
        EXPECT_EQ(report.bestMoves[0].best, NoMove) << c.fen;
        EXPECT_EQ(report.bestMoves[0].ponder, NoMove) << c.fen;
    }
}

TEST(RootSearch, SameSearchAfterClearingGivesTheSameTree) {
    const GameSetup game{"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", {}};
    std::uint64_t nodes[2] = {};
    std::string best[2];
    for (int run = 0; run < 2; ++run) {
        clearSearch();
        const SearchReport report = searchReport(game, depthLimit(9));
        ASSERT_FALSE(report.lines.empty());
        nodes[run] = report.lines.back().nodes;
        best[run] = report.bestMoveText();
    }
    EXPECT_EQ(nodes[0], nodes[1]);
    EXPECT_EQ(best[0], best[1]);
    EXPECT_NE(nodes[0], 0u);
}

TEST(RootSearch, DepthLimitEndsAfterThatIteration) {
    for (int depth : {2, 7}) {
        const auto info = searchReport({StartFen, {}}, depthLimit(depth)).lines;
        ASSERT_EQ(int(info.size()), depth);
        for (int d = 1; d <= depth; ++d)
            EXPECT_EQ(info[d - 1].depth, d);
    }
}

TEST(RootSearch, MultiPvLinesPerIteration) {
    struct Case {
        const char* fen;
        int multiPv;
        int linesPerDepth;
    } cases[] = {
        {StartFen, 3, 3},
        {"7k/8/8/8/8/8/r7/K6r w - - 0 1", 3, 1},  // the king's only move is to take the rook
        {"k7/8/8/8/8/8/8/R6K b - - 0 1", 3, 2},  // two king moves out of check
    };
    for (const Case& c : cases) {
        SearchOptions options = testOptions();
        options.multiPv = c.multiPv;
        const int depth = 4;
        const SearchReport report = searchReport({c.fen, {}}, depthLimit(depth), options);
        const auto& info = report.lines;
        ASSERT_EQ(int(info.size()), depth * c.linesPerDepth) << c.fen;
        std::set<std::string> firstMoves;
        for (int i = 0; i < int(info.size()); ++i) {
            EXPECT_EQ(info[i].depth, i / c.linesPerDepth + 1) << c.fen;
            EXPECT_EQ(int(info[i].multiPv), i % c.linesPerDepth + 1) << c.fen;
            if (i >= (depth - 1) * c.linesPerDepth)
                firstMoves.insert(firstMoveText(info[i]));
        }
        EXPECT_EQ(int(firstMoves.size()), c.linesPerDepth) << "distinct moves in the last iteration";
        // The last iteration's block lists its lines best first, and the best line's move is played.
        const std::vector<PvLine>& last = report.blocks.back();
        ASSERT_EQ(int(last.size()), c.linesPerDepth) << c.fen;
        for (std::size_t i = 1; i < last.size(); ++i)
            EXPECT_GE(last[i - 1].score, last[i].score) << c.fen << " line " << i + 1;
        EXPECT_EQ(firstMoveText(last[0]), report.bestMoveText()) << c.fen;
    }
}

TEST(RootSearch, SearchMovesRestrictTheRoot) {
    SearchLimits limits = depthLimit(6);
    Position pos;
    PositionState st;
    pos.setFromFen(StartFen, false, &st, nullptr);
    limits.searchmoves = {moveFromText(pos, "a2a3"), moveFromText(pos, "h2h4")};
    const SearchReport report = searchReport({StartFen, {}}, limits);
    for (const PvLine& line : report.lines)
        EXPECT_TRUE(firstMoveText(line) == "a2a3" || firstMoveText(line) == "h2h4") << firstMoveText(line);
    const std::string best = report.bestMoveText();
    EXPECT_TRUE(best == "a2a3" || best == "h2h4") << best;

    // Words that are no legal move leave nothing to search.
    limits.searchmoves = {NoMove};
    const SearchReport none = searchReport({StartFen, {}}, limits);
    EXPECT_EQ(none.noLegalMoves, std::vector<Value>{DrawValue});
    EXPECT_EQ(none.bestMoveText(), "(none)");
}

TEST(RootSearch, NodeLimitStopsSoonAfterIt) {
    for (std::int64_t nodes : {600, 20000}) {
        clearSearch();  // the clock check countdown starts afresh
        SearchLimits limits;
        limits.nodes = nodes;
        EXPECT_EQ(searchReport({StartFen, {}}, limits).bestMoves.size(), 1u);
        // Checked at every node below 1024 and every nodes / 1024 nodes above; quiescence
        // nodes in between make the small overshoot.
        EXPECT_GE(testEngine().threads.totalNodes(), std::uint64_t(nodes));
        EXPECT_LT(testEngine().threads.totalNodes(), std::uint64_t(nodes + nodes / 4 + 200));
    }
}

TEST(RootSearch, MateLimitAndMateScores) {
    struct Case {
        const char* fen;
        int mate;
        const char* best;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 1, "a1a8"},
        {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 2, "a1a6"},
    };
    for (const Case& c : cases) {
        clearSearch();
        SearchLimits limits;
        limits.mate = c.mate;
        const SearchReport report = searchReport({c.fen, {}}, limits);
        const auto& info = report.lines;
        ASSERT_FALSE(info.empty());
        EXPECT_EQ(info.back().score, mateIn(2 * c.mate - 1)) << c.fen;  // plies to the mate
        EXPECT_EQ(info.back().bound, ScoreBound::Exact) << c.fen;
        EXPECT_EQ(int(info.back().pv.size()), 2 * c.mate - 1) << "the mating line, to the mate";
        EXPECT_EQ(report.bestMoveText(), c.best) << c.fen;
        EXPECT_LT(info.size(), 20u) << "the search stops once the mate is proven";
    }
}

// Where no mate of the length asked for exists, the search gives up once it has searched four
// plies for each ply of that mate (or the depth limit, if smaller), and reports its move.
TEST(RootSearch, MateSearchEndsAtItsDepthWithoutAMate) {
    struct Case {
        int mate, depth;
        Depth lastDepth;
    } cases[] = {{1, 0, 4}, {2, 0, 12}, {2, 5, 5}, {1, 9, 4}};
    for (const Case& c : cases) {
        SearchLimits limits;
        limits.mate = c.mate;
        limits.depth = c.depth;
        const SearchReport report = searchReport({StartFen, {}}, limits);
        ASSERT_FALSE(report.lines.empty());
        EXPECT_EQ(report.lines.back().depth, c.lastDepth) << "mate " << c.mate << " depth " << c.depth;
        EXPECT_EQ(report.bestMoves.size(), 1u);
    }
}

// However soon "stop" comes, the search first completes depth 1: the move it reports is that
// iteration's, never the first legal move unsearched.
TEST(RootSearch, StopBeforeTheFirstIterationWaitsForIt) {
    const GameSetup scholar{"r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 2 3", {}};
    struct Case {
        const char* name;
        bool infinite, ponder, clock;
    } cases[] = {{"infinite", true, false, false}, {"clock", false, false, true}, {"ponder", false, true, true},
                 {"no limit", false, false, false}};
    for (const Case& c : cases) {
        SearchLimits limits;
        limits.infinite = c.infinite;
        limits.clockGiven = c.clock;
        limits.time[White] = limits.time[Black] = c.clock ? 100000 : 0;
        startSearch(scholar, limits, testOptions(), c.ponder);
        testEngine().threads.stopSearch();
        testEngine().threads.waitForSearchFinished();
        const SearchReport report = recorder().take();
        ASSERT_FALSE(report.lines.empty()) << c.name;
        EXPECT_EQ(report.lines.front().depth, 1) << c.name;
        EXPECT_EQ(report.bestMoveText(), "h5f7") << c.name;
        EXPECT_EQ(firstMoveText(report.lines.back()), "h5f7") << c.name;
    }
}

TEST(RootSearch, BeingMatedIsANegativeMate) {
    // Black's only move Kb8 allows Qg8 mate.
    const auto info = searchReport({"k7/8/1K6/8/8/8/8/6Q1 b - - 0 1", {}}, depthLimit(6)).lines;
    ASSERT_FALSE(info.empty());
    // Mated on White's next move: two plies from the root.
    EXPECT_EQ(info.back().score, -MateValue + 2);
}

TEST(RootSearch, InfiniteAndPonderWaitForTheirSignal) {
    struct Case {
        const char* name;
        bool ponder;
        bool infinite;
        bool ponderhitReleases;  // else only "stop" does
    } cases[] = {{"infinite", false, true, false}, {"ponder", true, false, true}, {"ponder infinite", true, true, false}};
    for (const Case& c : cases) {
        SearchLimits limits = depthLimit(2);
        limits.infinite = c.infinite;
        startSearch({StartFen, {}}, limits, testOptions(), c.ponder);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (c.ponder && !c.ponderhitReleases) {
            testEngine().threads.ponderhit();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const SearchReport before = recorder().take();
        EXPECT_TRUE(before.bestMoves.empty()) << c.name;
        ASSERT_EQ(before.lines.size(), 2u) << c.name << ": both iterations, then the wait";

        if (c.ponderhitReleases)
            testEngine().threads.ponderhit();
        else
            testEngine().threads.stopSearch();
        testEngine().threads.waitForSearchFinished();
        const SearchReport after = recorder().take();
        EXPECT_EQ(after.order, std::vector{SearchReport::Best}) << c.name;
        ASSERT_EQ(after.bestMoves.size(), 1u) << c.name;
        EXPECT_EQ(after.bestMoves[0].best, before.lines.back().pv[0]) << c.name << ": the last line's move";
    }
}

TEST(RootSearch, ReportsPonderMove) {
    const SearchReport report = searchReport({StartFen, {"e2e4"}}, depthLimit(8));
    ASSERT_EQ(report.bestMoves.size(), 1u);
    EXPECT_NE(report.bestMoves[0].ponder, NoMove);
    EXPECT_EQ(report.bestMoves[0].best, report.lines.back().pv[0]);
}

TEST(RootSearch, LowSkillSearchesFourLinesAndReportsOneOfThem) {
    // Taking the queen is so much the best move that at full strength, once the root moves
    // are sorted, no other move raises alpha: only it keeps a score. Each of the four lines
    // of a low skill level scores at least its own first move (a later move that raises alpha
    // in a line is scored too).
    const GameSetup looseQueen{"4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1", {}};
    for (int skill : {20, 0}) {
        SearchOptions options = testOptions();
        options.skillLevel = skill;
        const SearchReport report = searchReport(looseQueen, depthLimit(3), options);
        const RootMoves& rootMoves = testEngine().threads.main()->rootMoves;
        const auto scored = std::count_if(rootMoves.begin(), rootMoves.end(),
                                          [](const RootMove& rm) { return rm.score != -InfiniteValue; });
        if (skill == 20) {
            EXPECT_EQ(scored, 1) << "lines searched at skill 20";
            EXPECT_EQ(report.bestMoveText(), "d1d5");
        } else
            EXPECT_GE(scored, 4) << "lines searched at skill 0";
        // One line per iteration, not four; level 0 chooses its move after depth 1 and ends there.
        EXPECT_EQ(report.lines.size(), skill == 20 ? 3u : 1u) << "skill " << skill;
        EXPECT_EQ(report.bestMoveText(), moveToText(rootMoves[0].pv[0], false));
    }
}

TEST(RootSearch, LimitedStrengthEndsOnceItsMoveIsChosen) {
    // Skill level 2 picks its move after depth 3: with an hour on the clock the search ends
    // there instead of spending the clock on iterations whose result it would not play.
    SearchOptions options = testOptions();
    options.skillLevel = 2;
    SearchLimits limits;
    limits.time[White] = limits.time[Black] = 3600000;
    limits.clockGiven = true;
    const SearchReport report = searchReport({StartFen, {"e2e4"}}, limits, options);
    ASSERT_FALSE(report.lines.empty());
    EXPECT_EQ(report.lines.back().depth, 3);
    ASSERT_EQ(report.bestMoves.size(), 1u);
}

TEST(RootSearch, ClockInNodesStopsTheSearch) {
    // "nodestime" counts the clock in nodes, so the stop points are exact node counts.
    struct Case {
        const char* fen;
        std::int64_t wtime;
        std::uint64_t minNodes, maxNodes;
    } cases[] = {
        // 1000 ms at 100 nodes/ms: hard limit min(0.8 * 100000 - 10, 4 * 1559) = 6236 nodes,
        // read every 1024 nodes of the main thread.
        {StartFen, 1000, 1, 6236 + 1024},
        // One legal move: stop after the first iteration past 500 units, whatever the clock.
        {"7k/8/8/8/8/8/r7/K6r w - - 0 1", 100000000, 501, 5000},
    };
    for (const Case& c : cases) {
        clearSearch();  // a new game: the node budget is set afresh
        SearchOptions options = testOptions();
        options.nodestime = 100;
        SearchLimits limits;
        limits.time[White] = limits.time[Black] = c.wtime;
        limits.clockGiven = true;
        EXPECT_EQ(searchReport({c.fen, {}}, limits, options).bestMoves.size(), 1u) << c.fen;
        EXPECT_LE(testEngine().threads.totalNodes(), c.maxNodes) << c.fen;
        EXPECT_GE(testEngine().threads.totalNodes(), c.minNodes) << c.fen;
    }
    clearSearch();
}

TEST(RootSearch, TablebaseProbesInsideTheTree) {
    const std::string path = CORVATINE_SYZYGY_DIR;
    if (!std::ifstream(path + "/KNPvK.rtbw"))
        GTEST_SKIP() << "no tablebases in " << path;
    testEngine().threads.clearSearch(path, recorder());
    // Six pieces at the root; the rook trade leads into a five-piece table.
    const SearchReport report = searchReport({"4k3/8/8/8/8/8/r3P3/R3K1N1 w - - 0 1", {}}, depthLimit(10));
    ASSERT_FALSE(report.lines.empty());
    EXPECT_GT(testEngine().threads.totalTablebaseHits(), 0u);
    EXPECT_EQ(report.lines.back().tablebaseHits, testEngine().threads.totalTablebaseHits());
    EXPECT_EQ(report.bestMoveText(), "a1a2") << "the trade into a won table";
    clearSearch();
}
