#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "board/move_text.h"
#include "search/thread.h"
#include "search_runner.h"

namespace {

std::vector<std::string> infoDepthLines(const std::vector<std::string>& lines) {
    std::vector<std::string> result;
    for (const std::string& line : linesStartingWith(lines, "info depth"))
        if (line.find(" currmove ") == std::string::npos)
            result.push_back(line);
    return result;
}

std::string bestMoveOf(const std::vector<std::string>& lines) {
    const auto best = linesStartingWith(lines, "bestmove");
    return best.size() == 1 ? wordAfter(best[0], "bestmove") : "(missing or repeated)";
}

}  // namespace

TEST(RootSearch, DepthOneIsOneIterationThenBestmove) {
    const auto lines = searchLines({StartFen, {}}, depthLimit(1));
    const auto info = infoDepthLines(lines);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(wordAfter(info[0], "depth"), "1");
    EXPECT_EQ(wordAfter(info[0], "multipv"), "1");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << "bestmove comes last";

    Position pos;
    PositionState st;
    pos.setFromFen(StartFen, false, &st, nullptr);
    EXPECT_NE(moveFromText(pos, bestMoveOf(lines)), NoMove);
    EXPECT_EQ(wordAfter(info[0], "pv"), bestMoveOf(lines));
}

TEST(RootSearch, RootWithoutLegalMoves) {
    struct Case {
        const char* fen;
        const char* depthZeroLine;
    } cases[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "info depth 0 score mate 0"},  // checkmated
        {"7k/8/6QK/8/8/8/8/8 b - - 0 1", "info depth 0 score cp 0"},      // stalemate
    };
    for (const Case& c : cases) {
        const auto lines = searchLines({c.fen, {}}, depthLimit(5));
        EXPECT_EQ(linesStartingWith(lines, "info depth").size(), 1u) << c.fen;
        EXPECT_EQ(linesStartingWith(lines, c.depthZeroLine).size(), 1u) << c.fen;
        EXPECT_EQ(bestMoveOf(lines), "(none)") << c.fen;
    }
}

TEST(RootSearch, SameSearchAfterClearingGivesTheSameTree) {
    const GameSetup game{"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", {}};
    std::string nodes[2], best[2];
    for (int run = 0; run < 2; ++run) {
        clearSearch();
        const auto lines = searchLines(game, depthLimit(9));
        nodes[run] = wordAfter(infoDepthLines(lines).back(), "nodes");
        best[run] = bestMoveOf(lines);
    }
    EXPECT_EQ(nodes[0], nodes[1]);
    EXPECT_EQ(best[0], best[1]);
    EXPECT_NE(nodes[0], "");
}

TEST(RootSearch, DepthLimitEndsAfterThatIteration) {
    for (int depth : {2, 7}) {
        const auto info = infoDepthLines(searchLines({StartFen, {}}, depthLimit(depth)));
        ASSERT_EQ(int(info.size()), depth);
        for (int d = 1; d <= depth; ++d)
            EXPECT_EQ(wordAfter(info[d - 1], "depth"), std::to_string(d));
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
        const auto info = infoDepthLines(searchLines({c.fen, {}}, depthLimit(depth), options));
        ASSERT_EQ(int(info.size()), depth * c.linesPerDepth) << c.fen;
        std::set<std::string> firstMoves;
        for (int i = 0; i < int(info.size()); ++i) {
            EXPECT_EQ(wordAfter(info[i], "depth"), std::to_string(i / c.linesPerDepth + 1)) << c.fen;
            EXPECT_EQ(wordAfter(info[i], "multipv"), std::to_string(i % c.linesPerDepth + 1)) << c.fen;
            if (i >= (depth - 1) * c.linesPerDepth)
                firstMoves.insert(wordAfter(info[i], "pv"));
        }
        EXPECT_EQ(int(firstMoves.size()), c.linesPerDepth) << "distinct moves in the last iteration";
    }
}

TEST(RootSearch, SearchMovesRestrictTheRoot) {
    SearchLimits limits = depthLimit(6);
    Position pos;
    PositionState st;
    pos.setFromFen(StartFen, false, &st, nullptr);
    limits.searchmoves = {moveFromText(pos, "a2a3"), moveFromText(pos, "h2h4")};
    const auto lines = searchLines({StartFen, {}}, limits);
    for (const std::string& line : infoDepthLines(lines))
        EXPECT_TRUE(wordAfter(line, "pv") == "a2a3" || wordAfter(line, "pv") == "h2h4") << line;
    const std::string best = bestMoveOf(lines);
    EXPECT_TRUE(best == "a2a3" || best == "h2h4") << best;

    // Words that are no legal move leave nothing to search.
    limits.searchmoves = {NoMove};
    const auto none = searchLines({StartFen, {}}, limits);
    EXPECT_EQ(linesStartingWith(none, "info depth 0 score cp 0").size(), 1u);
    EXPECT_EQ(bestMoveOf(none), "(none)");
}

TEST(RootSearch, NodeLimitStopsSoonAfterIt) {
    for (std::int64_t nodes : {600, 20000}) {
        clearSearch();  // the clock check countdown starts afresh
        SearchLimits limits;
        limits.nodes = nodes;
        const auto lines = searchLines({StartFen, {}}, limits);
        EXPECT_EQ(linesStartingWith(lines, "bestmove").size(), 1u);
        // Checked at every node below 1024 and every nodes / 1024 nodes above; quiescence
        // nodes in between make the small overshoot.
        EXPECT_GE(Threads.totalNodes(), std::uint64_t(nodes));
        EXPECT_LT(Threads.totalNodes(), std::uint64_t(nodes + nodes / 4 + 200));
    }
}

TEST(RootSearch, MateLimitAndMateScores) {
    struct Case {
        const char* fen;
        int mate;
        const char* score;
        const char* best;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 1, "mate 1", "a1a8"},
        {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 2, "mate 2", "a1a6"},
    };
    for (const Case& c : cases) {
        clearSearch();
        SearchLimits limits;
        limits.mate = c.mate;
        const auto lines = searchLines({c.fen, {}}, limits);
        const auto info = infoDepthLines(lines);
        ASSERT_FALSE(info.empty());
        EXPECT_NE(info.back().find(std::string(" score ") + c.score + " "), std::string::npos) << info.back();
        EXPECT_EQ(bestMoveOf(lines), c.best) << c.fen;
        EXPECT_LT(info.size(), 20u) << "the search stops once the mate is proven";
    }
}

TEST(RootSearch, BeingMatedIsANegativeMate) {
    // Black's only move Kb8 allows Qg8 mate.
    const auto lines = searchLines({"k7/8/1K6/8/8/8/8/6Q1 b - - 0 1", {}}, depthLimit(6));
    const auto info = infoDepthLines(lines);
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(wordAfter(info.back(), "score"), "mate");
    EXPECT_EQ(info.back().find(" score mate -"), info.back().find(" score ")) << info.back();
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
        ::testing::internal::CaptureStdout();
        startSearch({StartFen, {}}, limits, testOptions(), c.ponder);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (c.ponder && !c.ponderhitReleases) {
            Threads.ponderhit();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const auto before = splitLines(::testing::internal::GetCapturedStdout());
        EXPECT_TRUE(linesStartingWith(before, "bestmove").empty()) << c.name;

        ::testing::internal::CaptureStdout();
        if (c.ponderhitReleases)
            Threads.ponderhit();
        else
            Threads.stopSearch();
        Threads.waitForSearchFinished();
        const auto after = splitLines(::testing::internal::GetCapturedStdout());
        EXPECT_EQ(linesStartingWith(after, "bestmove").size(), 1u) << c.name;
    }
}

TEST(RootSearch, ReportsPonderMove) {
    const auto lines = searchLines({StartFen, {"e2e4"}}, depthLimit(8));
    const auto best = linesStartingWith(lines, "bestmove");
    ASSERT_EQ(best.size(), 1u);
    EXPECT_NE(wordAfter(best[0], "ponder"), "") << best[0];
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
        const auto lines = searchLines(looseQueen, depthLimit(3), options);
        const RootMoves& rootMoves = Threads.main()->rootMoves;
        const auto scored = std::count_if(rootMoves.begin(), rootMoves.end(),
                                          [](const RootMove& rm) { return rm.score != -InfiniteValue; });
        if (skill == 20) {
            EXPECT_EQ(scored, 1) << "lines searched at skill 20";
            EXPECT_EQ(bestMoveOf(lines), "d1d5");
        } else
            EXPECT_GE(scored, 4) << "lines searched at skill 0";
        EXPECT_EQ(infoDepthLines(lines).size(), 3u) << "the info block still shows one line";
        EXPECT_EQ(bestMoveOf(lines), moveToText(rootMoves[0].pv[0], false));
    }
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
        const auto lines = searchLines({c.fen, {}}, limits, options);
        EXPECT_EQ(linesStartingWith(lines, "bestmove").size(), 1u) << c.fen;
        EXPECT_LE(Threads.totalNodes(), c.maxNodes) << c.fen;
        EXPECT_GE(Threads.totalNodes(), c.minNodes) << c.fen;
    }
    clearSearch();
}

TEST(RootSearch, TablebaseProbesInsideTheTree) {
    const std::string path = CORVATINE_SYZYGY_DIR;
    if (!std::ifstream(path + "/KNPvK.rtbw"))
        GTEST_SKIP() << "no tablebases in " << path;
    Threads.clearSearch(path);
    // Six pieces at the root; the rook trade leads into a five-piece table.
    const auto lines = searchLines({"4k3/8/8/8/8/8/r3P3/R3K1N1 w - - 0 1", {}}, depthLimit(10));
    const auto info = infoDepthLines(lines);
    ASSERT_FALSE(info.empty());
    EXPECT_GT(Threads.totalTablebaseHits(), 0u);
    EXPECT_EQ(wordAfter(info.back(), "tbhits"), std::to_string(Threads.totalTablebaseHits()));
    EXPECT_EQ(bestMoveOf(lines), "a1a2") << "the trade into a won table";
    clearSearch();
}
