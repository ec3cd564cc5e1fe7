// End-to-end: the benchmark's node count is a fingerprint, so it must repeat exactly.
#include <gtest/gtest.h>

#include <algorithm>

#include "search_session.h"
#include "uci/engine_run.h"

namespace {

// Holds what one bench run printed. runBench fills it from the engine's output, and the tests
// compare these figures between runs or with the length of the built-in list.
struct BenchFigures {
    // Stays -1 when no total was printed, which keeps that apart from a real total of 0, as the
    // eval bench gives.
    long long nodes = -1;
    int positions = 0;
    std::vector<std::string> lines;
};

// Searching backwards from position 0 can only match at the very start, so the prefix elsewhere in
// a line does not count.
int countStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// Sends the command, then collects everything up to the closing speed line and reads the figures
// from it.
BenchFigures runBench(SearchSession& engine, const std::string& command) {
    engine.send(command);
    BenchFigures f;
    SearchSession::Reply r = engine.until("Nodes/second", 600000);
    f.lines = r.lines;
    for (const std::string& line : r.lines) {
        std::smatch m;
        if (std::regex_match(line, m, std::regex("Nodes searched  : ([0-9]+)")))
            f.nodes = std::stoll(m[1]);
        // The printed number must equal the running count, so a position that is skipped, repeated
        // or out of order is reported.
        if (std::regex_match(line, m, std::regex("Position: ([0-9]+)/([0-9]+) \\(.*\\)"))) {
            ++f.positions;
            EXPECT_EQ(std::stoi(m[1]), f.positions) << line;
        }
    }
    return f;
}

TEST(SearchBench, NodeCountRepeatsExactly) {
    SearchSession engine(true);
    BenchFigures first = runBench(engine, "bench 16 1 7");
    // Runs in the same process, so anything the first run left behind, such as table entries,
    // would change this count.
    BenchFigures second = runBench(engine, "bench 16 1 7");
    EXPECT_EQ(first.positions, 47);
    // Without this, two runs that printed no total would compare equal at -1.
    EXPECT_GT(first.nodes, 0);
    EXPECT_EQ(second.nodes, first.nodes);
    // The list leaves its settings behind: the network on, standard chess.
    engine.send("eval");
    EXPECT_TRUE(engine.until("NNUE evaluation", 20000).found);
}

TEST(SearchBench, EvalBenchPrintsEveryBreakdownAndNoNodes) {
    SearchSession engine(true);
    BenchFigures f = runBench(engine, "bench 16 1 1 default eval");
    EXPECT_EQ(f.positions, 47);
    // Also fails if the total line is absent, since nodes would then be -1.
    EXPECT_EQ(f.nodes, 0);
    EXPECT_EQ(countStartingWith(f.lines, "Final evaluation"), 47);
}

TEST(SearchBench, CurrentPositionAndOtherLimits) {
    SearchSession engine(true);
    engine.send("position fen 8/8/8/5N2/8/p7/8/2NK3k w - - 0 1");
    BenchFigures f = runBench(engine, "bench 16 2 20000 current nodes classical");
    EXPECT_EQ(f.positions, 1);
    // Only a lower bound: the limit is noticed at intervals, so the search may pass it a little.
    EXPECT_GE(f.nodes, 20000);
    EXPECT_EQ(countStartingWith(f.lines, "bestmove"), 1);
}

TEST(SearchBench, FromTheCommandLineRunsOnceAndExits) {
    EngineRun run = runEngine("", {"bench", "16", "1", "3"}, 120000);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(countStartingWith(run.lines, "bestmove "), 47);
}

}  // namespace
