// The cluster build under mpirun with 2 and 3 ranks on this machine: one engine's answers,
// summed counts, a stop that reaches every rank, and a rank that dies ending the run.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "search_session.h"

namespace {

// A session with the engine started by mpirun over `ranks` ranks (the wrapper made by the build).
std::string clusterCommand(int ranks) { return std::string(CORVATINE_CLUSTER_WRAPPER) + std::to_string(ranks); }

class ClusterRun : public ::testing::TestWithParam<int> {
protected:
    ClusterRun() : engine(clusterCommand(GetParam())) {}
    ~ClusterRun() override {
        engine.send("quit");
        engine.finish(now() + 20000);
    }

    std::vector<std::string> until(const std::string& prefix, TimePoint timeoutMs = 60000) {
        std::vector<std::string> lines;
        const TimePoint deadline = now() + timeoutMs;
        for (std::string line; engine.readLine(line, deadline) == EngineProcess::Read::Line;) {
            lines.push_back(line);
            if (line.rfind(prefix, 0) == 0)
                return lines;
        }
        ADD_FAILURE() << "no line starting with '" << prefix << "' in time";
        return lines;
    }

    EngineProcess engine;
};

long long count(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

TEST_P(ClusterRun, AnswersOnceForAllRanks) {
    engine.send("uci");
    engine.send("isready");
    const auto lines = until("readyok");
    EXPECT_EQ(count(lines, "id name"), 1);
    EXPECT_EQ(count(lines, "uciok"), 1);
    EXPECT_EQ(count(lines, "readyok"), 1);
    engine.send("go depth 10");
    auto search = until("bestmove");
    // A second answer from another rank would come straight after the first.
    engine.send("isready");
    const auto after = until("readyok");
    search.insert(search.end(), after.begin(), after.end());
    EXPECT_EQ(count(search, "bestmove"), 1);
    EXPECT_EQ(field(infoLines(search).back(), "depth"), 10);
}

TEST_P(ClusterRun, StopEndsAnInfiniteSearchAtOnce) {
    engine.send("position startpos moves e2e4 c7c5");
    engine.send("go infinite");
    until("info depth 5");
    const TimePoint stopped = now();
    engine.send("stop");
    until("bestmove");
    EXPECT_LT(now() - stopped, 1000);
}

TEST_P(ClusterRun, NodeLimitCountsEveryRank) {
    // Large enough that the other ranks' late counts stay small beside it on a busy machine.
    constexpr long long Limit = 1000000;
    engine.send("go nodes " + std::to_string(Limit));
    const auto lines = until("bestmove");
    const long long nodes = field(infoLines(lines).back(), "nodes");
    EXPECT_GE(nodes, Limit);
    // Other ranks' counts arrive a round late: a few milliseconds of their search. Counting
    // rank 0's nodes alone would end near Limit times the number of ranks.
    EXPECT_LT(nodes, Limit * 3 / 2);
}

TEST_P(ClusterRun, PerftCountsAsOneEngine) {
    engine.send("go perft 5");
    const auto lines = until("Nodes searched");
    EXPECT_EQ(lines.back(), "Nodes searched: 4865609");
    EXPECT_EQ(count(lines, "a2a3"), 1);
}

// The process ids of the ranks: the children of this test's child, mpirun.
std::vector<pid_t> rankProcesses() {
    std::vector<pid_t> launchers, ranks;
    auto parentOf = [](pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        std::istringstream rest(text.substr(text.rfind(')') + 1));
        std::string state;
        pid_t parent = -1;
        rest >> state >> parent;
        return parent;
    };
    std::vector<pid_t> all;
    DIR* proc = opendir("/proc");
    for (dirent* entry; (entry = readdir(proc));)
        if (pid_t pid = pid_t(std::atoi(entry->d_name)); pid > 0)
            all.push_back(pid);
    closedir(proc);
    for (pid_t pid : all)
        if (parentOf(pid) == getpid())
            launchers.push_back(pid);
    for (pid_t pid : all)
        if (std::find(launchers.begin(), launchers.end(), parentOf(pid)) != launchers.end())
            ranks.push_back(pid);
    std::sort(ranks.begin(), ranks.end());
    return ranks;
}

TEST_P(ClusterRun, RankKilledMidSearchEndsTheRunWithItsMessage) {
    engine.send("go infinite");
    until("info depth 5");
    const std::vector<pid_t> ranks = rankProcesses();
    ASSERT_EQ(ranks.size(), std::size_t(GetParam()));
    ASSERT_EQ(kill(ranks.back(), SIGKILL), 0);
    const auto lines = until("info string Cluster run ended", 20000);
    EXPECT_EQ(lines.back(), "info string Cluster run ended: another rank stopped unexpectedly or could not start");
    EXPECT_NE(engine.finish(now() + 20000), EngineProcess::NoExitInTime);
}

INSTANTIATE_TEST_SUITE_P(Ranks, ClusterRun, ::testing::Values(2, 3), ::testing::PrintToStringParamName());

TEST(ClusterBuild, WithoutMpirunSaysSoAndRunsAsOneEngine) {
    SearchSession session;
    session.send("isready");
    const auto reply = session.until("readyok");
    ASSERT_FALSE(reply.lines.empty());
    EXPECT_EQ(reply.lines.front().rfind("info string This is a cluster build started without mpirun", 0), 0u);
    EXPECT_TRUE(session.search("go depth 8").found);
}

}  // namespace
