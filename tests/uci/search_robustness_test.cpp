// End-to-end: unusual and hostile input around searches must neither crash nor hang the
// engine, and must leave it answering normally afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "search_session.h"

namespace {

// Built once, on the first call. It describes the form of the whole line, with an optional
// promotion letter and ponder move, so "bestmove (none)" does not match.
const std::regex& legalLooking() {
    static const std::regex pattern("bestmove [a-h][1-8][a-h][1-8][nbrq]?( ponder [a-h][1-8][a-h][1-8][nbrq]?)?");
    return pattern;
}

// The engine still searches and answers normally.
void expectHealthy(SearchSession& engine) {
    // Sets its own position, so the check does not depend on what the calling test left behind.
    engine.send("position startpos moves g1f3");
    SearchSession::Reply r = engine.search("go depth 4");
    // A failed ASSERT leaves only this helper, not the calling test. It also keeps last() from
    // being called on a reply that may hold no lines.
    ASSERT_TRUE(r.found);
    EXPECT_TRUE(std::regex_match(r.last(), legalLooking())) << r.last();
    EXPECT_EQ(field(infoLines(r.lines).back(), "depth"), 4);
}

// None of these limits may end the search by itself; only the stop does.
TEST(SearchRobustness, LimitsThatMeanNoLimitEndOnStop) {
    for (const char* go : {"go depth 1000", "go nodes 0", "go movetime 0", "go depth 0"}) {
        SCOPED_TRACE(go);
        SearchSession engine;
        engine.send("position startpos");
        engine.send(go);
        // Lets the search run for 300 ms. A bestmove that came this early would be consumed here,
        // and the wait after the stop would then run into its deadline and fail the test.
        engine.until("bestmove", 300);
        engine.send("stop");
        SearchSession::Reply r = engine.until("bestmove", 20000);
        ASSERT_TRUE(r.found);
        EXPECT_TRUE(std::regex_match(r.last(), legalLooking())) << r.last();
        expectHealthy(engine);
    }
}

// No stop is sent, so the engine must end each search itself within 20 seconds. White is to move,
// which makes wtime the clock that counts.
TEST(SearchRobustness, NegativeOrTinyClocksStillGiveAMove) {
    for (const char* go : {"go wtime 0 btime 0", "go wtime -100 btime -100", "go wtime -1 btime 5000", "go wtime 1 btime 1",
                           "go wtime 0 btime 1 winc -50 binc -50", "go wtime 100 btime 100 movestogo -3",
                           "go wtime 100 btime 100 winc 100000"}) {
        SCOPED_TRACE(go);
        SearchSession engine;
        engine.send("position startpos");
        SearchSession::Reply r = engine.search(go, 20000);
        ASSERT_TRUE(r.found);
        EXPECT_TRUE(std::regex_match(r.last(), legalLooking())) << r.last();
    }
}

TEST(SearchRobustness, ThreadAndTableSizesCanChangeBetweenSearches) {
    SearchSession engine;
    // One engine takes all the changes in turn, so the order matters: both table sizes are tried
    // with one thread, and three threads then start on the 1 MiB table.
    for (const char* option : {"setoption name Threads value 512", "setoption name Threads value 1",
                               "setoption name Hash value 1024", "setoption name Hash value 1",
                               "setoption name Threads value 3", "setoption name Clear Hash",
                               "setoption name Hash value 16"}) {
        SCOPED_TRACE(option);
        engine.send(option);
        engine.send("isready");
        ASSERT_TRUE(engine.until("readyok", 120000).found);
        expectHealthy(engine);
    }
}

TEST(SearchRobustness, ClearingForgetsEverythingLearnt) {
    // One thread searches deterministically: after a clear the same search repeats node for node,
    // while a search on the warm table differs.
    for (const char* clear : {"setoption name Clear Hash", "ucinewgame"}) {
        SCOPED_TRACE(clear);
        SearchSession engine;
        // Sends the position again each time and reads the node count from the last report line. A
        // search without a bestmove gives -1, which the check for a positive first count catches.
        auto nodesOfSearch = [&]() {
            engine.send("position startpos moves e2e4 c7c5");
            SearchSession::Reply r = engine.search("go depth 9");
            return r.found ? field(infoLines(r.lines).back(), "nodes") : -1;
        };
        long long first = nodesOfSearch();
        long long warm = nodesOfSearch();
        engine.send(clear);
        long long cleared = nodesOfSearch();
        EXPECT_GT(first, 0);
        EXPECT_EQ(cleared, first);
        // Shows that the engine does carry something from one search to the next. Without this,
        // equal counts before and after the clear would prove nothing.
        EXPECT_NE(warm, first);
    }
}

// A second go ends the running search first (its bestmove comes), then searches.
TEST(SearchRobustness, GoWhileSearchingEndsTheRunningSearchFirst) {
    SearchSession engine;
    engine.send("position startpos");
    engine.send("go infinite");
    engine.send("go depth 3");
    // Reading stops at the first bestmove, so the second reply holds only lines written after it,
    // and the depth checked below belongs to the second search.
    SearchSession::Reply first = engine.until("bestmove", 20000);
    ASSERT_TRUE(first.found);
    SearchSession::Reply second = engine.until("bestmove", 20000);
    ASSERT_TRUE(second.found);
    std::vector<std::string> info = infoLines(second.lines);
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(field(info.back(), "depth"), 3);
}

TEST(SearchRobustness, StopAndPonderhitWithoutASearchAreHarmless) {
    SearchSession engine;
    engine.send("stop");
    engine.send("ponderhit");
    engine.send("isready");
    SearchSession::Reply ready = engine.until("readyok", 10000);
    ASSERT_TRUE(ready.found);
    // The first line is compared with itself, so any identification text passes; what is tested is
    // that exactly two lines came and the second is readyok.
    EXPECT_EQ(ready.lines, std::vector<std::string>({ready.lines.front(), "readyok"}))
        << "only the identification line comes before readyok";
    expectHealthy(engine);
    engine.send("stop");
    engine.send("isready");
    ready = engine.until("readyok", 10000);
    ASSERT_TRUE(ready.found);
    // The stop after a finished search must not produce another bestmove, so readyok is the only
    // line.
    EXPECT_EQ(ready.lines, std::vector<std::string>{"readyok"});
    EXPECT_EQ(engine.quit(), "");
}

TEST(SearchRobustness, QuitDuringASearchEndsCleanly) {
    SearchSession engine;
    engine.send("position startpos");
    engine.send("go infinite");
    // The readyok shows that the engine has taken in the go command and still answers while
    // searching, so the quit arrives during the search.
    engine.send("isready");
    ASSERT_TRUE(engine.until("readyok", 10000).found);
    EXPECT_EQ(engine.quit(), "");
}

TEST(SearchRobustness, UnobtainableTableIsRefusedAndTheOldOneKept) {
    // Where the system promises any amount of memory the allocation would succeed and then be
    // touched page by page; only a refusing system can show the failure path.
    std::ifstream overcommit("/proc/sys/vm/overcommit_memory");
    // Stays 0 where the file cannot be read, and the test then runs.
    int mode = 0;
    if (overcommit >> mode && mode == 1)
        GTEST_SKIP() << "memory overcommit is unlimited here";
    // A sanitizer build would abort on the request instead of refusing it.
    const char* inherited = std::getenv("ASAN_OPTIONS");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string saved = inherited ? inherited : "";
    // Set before the engine starts, because a process receives its environment at launch, and put
    // back right after so that later tests see the old value.
    setenv("ASAN_OPTIONS", (saved + ":allocator_may_return_null=1").c_str(), 1);
    SearchSession engine(true);
    if (inherited)
        setenv("ASAN_OPTIONS", saved.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    // 33554432 MiB is 2^25 times 2^20 bytes, or 32 TiB.
    engine.send("setoption name Hash value 33554432");
    SearchSession::Reply r = engine.until("info string Option Hash", 60000);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.last(), "info string Option Hash: value '33554432' refused, the system cannot give 33554432 MiB; the "
                        "option keeps its value");
    // A search after the refusal shows that the engine still has a table to work with.
    SearchSession::Reply search = engine.search("go depth 6");
    ASSERT_TRUE(search.found);
    EXPECT_EQ(engine.quit(), "");
}

}  // namespace
