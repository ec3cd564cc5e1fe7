// End-to-end: each limit of `go` ends the search where it should, and infinite or ponder
// searches end only when the interface says so. Deadlines are generous; only the order of
// events and the engine's own figures are checked.
#include <gtest/gtest.h>

#include "search_session.h"

namespace {

// One engine serves all four limits. The position sent here stays in force for the first three
// searches, so a limit that lingered from one go to the next would show up in the following
// figures.
TEST(SearchLimits, DepthNodesMovetimeAndMateEndTheSearch) {
    SearchSession engine;
    engine.send("position startpos moves e2e4 e7e5 g1f3");

    SearchSession::Reply depth = engine.search("go depth 7");
    ASSERT_TRUE(depth.found);
    std::vector<std::string> info = infoLines(depth.lines);
    ASSERT_FALSE(info.empty());
    // The last line shows that the limit was reached, and the loop after it that no line went
    // beyond.
    EXPECT_EQ(field(info.back(), "depth"), 7);
    for (const std::string& line : info)
        EXPECT_LE(field(line, "depth"), 7) << line;

    SearchSession::Reply nodes = engine.search("go nodes 30000");
    ASSERT_TRUE(nodes.found);
    info = infoLines(nodes.lines);
    ASSERT_FALSE(info.empty());
    // The count is checked every few nodes; one thread overshoots by little.
    EXPECT_GE(field(info.back(), "nodes"), 30000);
    // The final count must lie from 30000 to 32047.
    EXPECT_LT(field(info.back(), "nodes"), 30000 + 2048);

    SearchSession::Reply movetime = engine.search("go movetime 1200");
    ASSERT_TRUE(movetime.found);
    // The time is checked twice, by the test's own clock here and by the engine's figure below, so
    // neither an early move nor a wrong report gets through.
    EXPECT_GE(movetime.elapsed, 1200);
    info = infoLines(movetime.lines);
    ASSERT_FALSE(info.empty());
    EXPECT_GE(field(info.back(), "time"), 1200);
    EXPECT_GE(field(info.back(), "hashfull"), 0) << "past one second the table's fill is shown";

    engine.send("position fen 2k5/8/1K6/8/8/8/8/7R w - - 0 1");
    SearchSession::Reply mate = engine.search("go mate 2");
    ASSERT_TRUE(mate.found);
    // The rook on d1 takes d7 and d8 from the king, whose only move is to b8, and then the rook
    // mates on d8. That is two moves by White, hence mate 2.
    EXPECT_EQ(bestMoveOf(mate.last()), "h1d1");
    info = infoLines(mate.lines);
    ASSERT_FALSE(info.empty());
    // The spaces around the score keep a longer number such as 20 from matching.
    EXPECT_NE(info.back().find(" score mate 2 "), std::string::npos) << info.back();
}

// Each clock gets a new engine. In the last case the clocks come in the opposite order and White,
// who is to move, has the 1000, so the words must be read by name and not by place.
TEST(SearchLimits, ClockSearchMovesInTime) {
    const char* const cases[] = {"go wtime 3000 btime 3000", "go wtime 3000 btime 3000 winc 100 binc 100",
                                 "go wtime 3000 btime 3000 movestogo 1", "go btime 10 wtime 1000"};
    for (const char* go : cases) {
        SCOPED_TRACE(go);
        SearchSession engine;
        engine.send("position startpos");
        SearchSession::Reply r = engine.search(go, 30000);
        ASSERT_TRUE(r.found);
        EXPECT_TRUE(std::regex_match(r.last(), std::regex("bestmove [a-h][1-8][a-h][1-8].*"))) << r.last();
    }
}

// However little is left on the clock, the move is the best of a completed first iteration,
// which finds the mate and the free queen.
TEST(SearchLimits, LowClockPlaysTheFirstIterationsBestMove) {
    // Each position has one move that is clearly best even at depth 1, so the expected answer does
    // not depend on how far the search gets.
    const struct {
        const char* fen;
        const char* move;
    } positions[] = {
        {"r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "h5f7"},  // mates
        {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5"},                                // takes the queen
        {"4k3/8/8/4p3/3Q4/8/8/4K3 b - - 0 1", "e5d4"},
    };
    // Several clocks leave nothing once the overhead is taken off: 1 with an overhead of 10 gives
    // -9. The search still has to finish its first iteration then.
    const struct {
        int overhead;
        const char* go;
    } clocks[] = {
        {10, "go wtime 650 btime 650"},
        {10, "go wtime 1 btime 1"},
        {10, "go wtime 0 btime 0 winc 1000 binc 1000"},
        {10, "go wtime -100 btime -100"},
        {10, "go wtime 30 btime 30 movestogo 1"},
        {100, "go wtime 5000 btime 5000"},
        {5000, "go wtime 60000 btime 60000"},
        {0, "go movetime 1"},
    };
    // One engine plays all 24 searches. The overhead is set again for each clock and holds for its
    // three positions.
    SearchSession engine;
    for (const auto& clock : clocks) {
        engine.send("setoption name Move Overhead value " + std::to_string(clock.overhead));
        for (const auto& p : positions) {
            SCOPED_TRACE(std::string(clock.go) + ", overhead " + std::to_string(clock.overhead) + ": " + p.fen);
            engine.send(std::string("position fen ") + p.fen);
            SearchSession::Reply r = engine.search(clock.go, 30000);
            ASSERT_TRUE(r.found);
            EXPECT_EQ(bestMoveOf(r.last()), p.move) << r.last();
            const std::vector<std::string> info = infoLines(r.lines);
            ASSERT_FALSE(info.empty());
            EXPECT_GE(field(info.back(), "depth"), 1) << info.back();
            // The reported line and the move played must agree, so a move taken from an unfinished
            // iteration would be noticed.
            EXPECT_EQ(firstPvMove(info.back()), p.move) << info.back();
        }
    }
}

// For each pair the search must stay silent until the releasing command, even when its own limit
// has long been met, and then answer it.
TEST(SearchLimits, InfiniteAndPonderWaitForTheInterface) {
    const struct { const char* go; const char* release; } cases[] = {
        {"go infinite", "stop"},
        {"go infinite depth 2", "stop"},            // depth reached long before stop
        {"go ponder depth 2", "ponderhit"},
        {"go ponder depth 2", "stop"},
        {"go ponder wtime 300 btime 300", "stop"},  // clock used up while pondering
        {"go ponder wtime 300 btime 300", "ponderhit"},
        {"go ponder", "stop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.go) + " / " + c.release);
        SearchSession engine;
        engine.send("position startpos moves d2d4");
        engine.send(c.go);
        engine.send("isready");
        SearchSession::Reply ready = engine.until("readyok", 10000);
        ASSERT_TRUE(ready.found) << "isready must be answered during the search";
        // These lines have already been read, so a bestmove sent before readyok would be missed by
        // the wait below unless it is looked for here.
        for (const std::string& line : ready.lines)
            EXPECT_NE(line.rfind("bestmove", 0), 0u) << line;
        // Here running out of time is the success. The wait of 1500 is well past the clock of 300
        // in the ponder cases, so a search that obeyed its clock would be caught.
        EXPECT_FALSE(engine.until("bestmove", 1500).found);

        engine.send(c.release);
        SearchSession::Reply r = engine.until("bestmove", 20000);
        ASSERT_TRUE(r.found);
        EXPECT_TRUE(std::regex_match(r.last(), std::regex("bestmove [a-h][1-8][a-h][1-8].*"))) << r.last();
    }
}

}  // namespace
