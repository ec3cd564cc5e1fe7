// End-to-end: unusual and hostile input around searches must neither crash nor hang the
// engine, and must leave it answering normally afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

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
    // while a search on the warm table differs. A new table size or thread count clears the
    // histories as well as the table, so it forgets as much.
    const std::vector<std::vector<std::string>> clears = {
        {"setoption name Clear Hash"},
        {"ucinewgame"},
        {"setoption name Hash value 32", "setoption name Hash value 16"},
        {"setoption name Threads value 2", "setoption name Threads value 1"},
    };
    for (const std::vector<std::string>& clear : clears) {
        SCOPED_TRACE(clear.front());
        SearchSession engine;
        auto nodesOfSearch = [&]() {
            engine.send("position startpos moves e2e4 c7c5");
            SearchSession::Reply r = engine.search("go depth 9");
            return r.found ? field(infoLines(r.lines).back(), "nodes") : -1;
        };
        long long first = nodesOfSearch();
        long long warm = nodesOfSearch();
        for (const std::string& line : clear)
            engine.send(line);
        long long cleared = nodesOfSearch();
        EXPECT_GT(first, 0);
        EXPECT_EQ(cleared, first);
        EXPECT_NE(warm, first);
    }
}

// However early it ends, a search reports a move from a completed iteration: depth 1 takes well
// under a millisecond, and the first legal move would be a blunder (a2a3 beside a mate in one).
TEST(SearchRobustness, StopRightAfterGoStillReportsACompletedIteration) {
    const struct {
        const char* position;
        const char* go;
        const char* best;  // the move that must come, or empty for any
    } cases[] = {
        {"position startpos", "go infinite", ""},
        {"position startpos", "go wtime 100000 btime 100000", ""},
        {"position startpos", "go ponder wtime 100000 btime 100000", ""},
        {"position fen r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 2 3", "go wtime 10000 btime 10000",
         "h5f7"},
        {"position fen r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 2 3", "go infinite", "h5f7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.position) + " / " + c.go);
        SearchSession engine;
        engine.send(c.position);
        engine.send(c.go);
        engine.send("stop");
        SearchSession::Reply r = engine.until("bestmove", 20000);
        ASSERT_TRUE(r.found);
        const std::vector<std::string> info = infoLines(r.lines);
        ASSERT_FALSE(info.empty()) << "no iteration was reported before " << r.last();
        EXPECT_GE(field(info.back(), "depth"), 1);
        EXPECT_EQ(bestMoveOf(r.last()), firstPvMove(info.back())) << r.last();
        if (*c.best) {
            EXPECT_EQ(bestMoveOf(r.last()), c.best);
        }
    }
}

// A command that would change what the search uses waits for a search with a bound of its own
// to end by itself (it reaches its depth or its time), and its answer comes after; a second
// "go" starts once the first has reported.
TEST(SearchRobustness, CommandsDuringABoundedSearchWaitForIt) {
    const struct {
        const char* go;
        const char* command;
        const char* completed;  // a line the search prints only when it was not cut short
    } cases[] = {
        {"go depth 12", "setoption name Hash value 32", "info depth 12 "},
        {"go depth 12", "ucinewgame", "info depth 12 "},
        {"go depth 12", "setoption name Threads value 2", "info depth 12 "},
        {"go depth 12", "setoption name MultiPV value 2", "info depth 12 "},
        {"go depth 12", "go depth 2", "info depth 12 "},
        {"go movetime 1000", "setoption name Threads value 1", "bestmove "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.go) + " / " + c.command);
        SearchSession engine;
        engine.send("position startpos");
        const TimePoint start = now();
        engine.send(c.go);
        engine.send(c.command);
        engine.send("isready");
        SearchSession::Reply r = engine.until("bestmove", 60000, start);
        ASSERT_TRUE(r.found);
        EXPECT_NE(std::find_if(r.lines.begin(), r.lines.end(),
                               [&](const std::string& l) { return l.rfind(c.completed, 0) == 0; }),
                  r.lines.end());
        if (std::string(c.go) == "go movetime 1000") {
            EXPECT_GE(r.elapsed, 1000);
        }
        // The second search runs while "isready" is answered: either line may come first.
        const bool secondSearch = std::string(c.command) == "go depth 2";
        bool ready = false, secondBest = false;
        for (std::string line; !(ready && (secondBest || !secondSearch));) {
            SearchSession::Reply next = engine.until("", 60000);
            ASSERT_TRUE(next.found);
            line = next.last();
            ready = ready || line == "readyok";
            if (line.rfind("info depth 2 ", 0) == 0 || line.rfind("bestmove ", 0) == 0) {
                ASSERT_TRUE(secondSearch) << line;
            }
            secondBest = secondBest || line.rfind("bestmove ", 0) == 0;
        }
        expectHealthy(engine);
    }
}

// While a command waits for the search, "stop" still ends the search at once and the command
// runs after its bestmove; the stop also reaches a "go" sent before it, which reports its
// first iteration. "quit" ends the search and drops what waits.
TEST(SearchRobustness, StopAndQuitActWhileCommandsWait) {
    SearchSession engine;
    engine.send("position startpos");
    engine.send("go depth 60");
    engine.send("setoption name Hash value 32");
    engine.send("isready");
    engine.send("go depth 3");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const TimePoint stopped = now();
    engine.send("stop");
    SearchSession::Reply first = engine.until("bestmove", 20000, stopped);
    ASSERT_TRUE(first.found);
    EXPECT_LT(first.elapsed, 10000);
    SearchSession::Reply ready = engine.until("readyok", 20000);
    ASSERT_TRUE(ready.found);
    SearchSession::Reply second = engine.until("bestmove", 20000);
    ASSERT_TRUE(second.found);
    ASSERT_FALSE(infoLines(second.lines).empty());
    EXPECT_EQ(bestMoveOf(second.last()), firstPvMove(infoLines(second.lines).back()));
    engine.send("isready");
    SearchSession::Reply after = engine.until("readyok", 20000);
    EXPECT_EQ(after.lines, std::vector<std::string>{"readyok"}) << "one bestmove per go";

    // The stop reaches the search of every "go" that waited before it, however deep its limit,
    // so nothing behind them waits for ever.
    SearchSession queued;
    queued.send("position startpos");
    queued.send("go depth 60");
    queued.send("go depth 60");
    queued.send("setoption name Hash value 32");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const TimePoint queuedStop = now();
    queued.send("stop");
    queued.send("isready");
    EXPECT_TRUE(queued.until("bestmove", 20000, queuedStop).found);
    EXPECT_TRUE(queued.until("bestmove", 20000, queuedStop).found);
    SearchSession::Reply queuedReady = queued.until("readyok", 20000, queuedStop);
    ASSERT_TRUE(queuedReady.found);
    EXPECT_LT(queuedReady.elapsed, 10000);

    SearchSession quitting;
    quitting.send("go depth 60");
    quitting.send("go depth 1");
    quitting.send("isready");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const TimePoint quit = now();
    EXPECT_EQ(quitting.quit(), "");
    EXPECT_LT(now() - quit, 10000);
}

// A mate found at the root ends a clock search once the depth searched is well beyond it,
// instead of iterating to the deepest depth on every move; infinite analysis and pondering
// still wait for "stop" and "ponderhit".
TEST(SearchRobustness, ProvenMateEndsAClockSearch) {
    const std::string mateInOne = "position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";
    SearchSession engine;
    engine.send(mateInOne);
    SearchSession::Reply r = engine.search("go wtime 60000 btime 60000");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(bestMoveOf(r.last()), "a1a8");
    EXPECT_LE(infoLines(r.lines).size(), 3u) << infoLines(r.lines).back();

    for (const char* go : {"go infinite", "go ponder wtime 60000 btime 60000"}) {
        SCOPED_TRACE(go);
        engine.send(mateInOne);
        engine.send(go);
        SearchSession::Reply waiting = engine.until("bestmove", 500);
        EXPECT_FALSE(waiting.found);
        engine.send(std::string(go) == "go infinite" ? "stop" : "ponderhit");
        SearchSession::Reply answer = engine.until("bestmove", 20000);
        ASSERT_TRUE(answer.found);
        EXPECT_EQ(bestMoveOf(answer.last()), "a1a8");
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
