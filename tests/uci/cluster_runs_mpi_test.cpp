// The cluster build under mpirun with 2 and 3 ranks on this machine: one engine's answers,
// summed counts, a stop that reaches every rank, and a rank that dies or stops answering
// ending the run.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "search_session.h"

namespace {

// A session with the engine started by mpirun over `ranks` ranks (the wrapper made by the build).
std::string clusterCommand(int ranks) { return std::string(CORVATINE_CLUSTER_WRAPPER) + std::to_string(ranks); }

// The lines up to the first that starts with `prefix`.
std::vector<std::string> linesUntil(EngineProcess& engine, const std::string& prefix, TimePoint timeoutMs = 60000) {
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

class ClusterRun : public ::testing::TestWithParam<int> {
protected:
    ClusterRun() : engine(clusterCommand(GetParam())) {}
    ~ClusterRun() override {
        engine.send("quit");
        engine.finish(now() + 20000);
    }

    std::vector<std::string> until(const std::string& prefix, TimePoint timeoutMs = 60000) {
        return linesUntil(engine, prefix, timeoutMs);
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

// The process of each rank: the children of this test's child, mpirun, each with its rank in
// its environment.
std::map<int, pid_t> rankProcesses() {
    auto parentOf = [](pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        std::istringstream rest(text.substr(text.rfind(')') + 1));
        std::string state;
        pid_t parent = -1;
        rest >> state >> parent;
        return parent;
    };
    auto rankOf = [](pid_t pid) {
        std::ifstream environment("/proc/" + std::to_string(pid) + "/environ");
        const std::string name = "OMPI_COMM_WORLD_RANK=";
        for (std::string entry; std::getline(environment, entry, '\0');)
            if (entry.rfind(name, 0) == 0)
                return std::atoi(entry.c_str() + name.size());
        return -1;
    };
    std::vector<pid_t> all, launchers;
    DIR* proc = opendir("/proc");
    for (dirent* entry; (entry = readdir(proc));)
        if (pid_t pid = pid_t(std::atoi(entry->d_name)); pid > 0)
            all.push_back(pid);
    closedir(proc);
    for (pid_t pid : all)
        if (parentOf(pid) == getpid())
            launchers.push_back(pid);
    std::map<int, pid_t> ranks;
    for (pid_t pid : all)
        if (std::find(launchers.begin(), launchers.end(), parentOf(pid)) != launchers.end())
            ranks[rankOf(pid)] = pid;
    return ranks;
}

INSTANTIATE_TEST_SUITE_P(Ranks, ClusterRun, ::testing::Values(2, 3), ::testing::PrintToStringParamName());

// A rank lost mid-search ends the run with one line saying how: mpirun ends the other ranks
// when one dies, rank 0 ends the run when one stops answering (a stopped rank used to hold
// every answer after "stop" until it went on), and rank 0's own end is not another rank's.
TEST(ClusterRunEnd, LostRankEndsTheRunWithOneLineSayingHow) {
    const std::string ended = "info string Cluster run ended: ";
    for (int rankCount : {2, 3}) {
        const int last = rankCount - 1;
        const struct {
            int signal;
            int rank;
            std::string line;
        } cases[] = {
            {SIGKILL, last, ended + "another rank stopped unexpectedly or could not start"},
            {SIGTERM, last, ended + "another rank stopped unexpectedly or could not start"},
            {SIGSTOP, last, ended + "rank " + std::to_string(last) + " did not answer for 3 seconds"},
            {SIGTERM, 0, ended + "rank 0 was terminated (SIGTERM)"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(rankCount) + " ranks: " + c.line);
            // The only engine of this test process, so that the ranks found are its own.
            EngineProcess run(clusterCommand(rankCount));
            run.send("go infinite");
            linesUntil(run, "info depth 5");
            const std::map<int, pid_t> ranks = rankProcesses();
            ASSERT_EQ(ranks.size(), std::size_t(rankCount));
            ASSERT_EQ(ranks.count(c.rank), 1u);
            ASSERT_EQ(kill(ranks.at(c.rank), c.signal), 0);
            run.send("stop");
            run.send("go depth 5");
            run.send("isready");
            std::vector<std::string> lines = linesUntil(run, ended, 20000);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), c.line);
            for (std::string line; run.readLine(line, now() + 20000) == EngineProcess::Read::Line;)
                lines.push_back(line);
            EXPECT_EQ(count(lines, ended), 1);
            if (c.signal == SIGSTOP)
                kill(ranks.at(c.rank), SIGCONT);  // should the run have left it behind
            EXPECT_NE(run.finish(now() + 20000), EngineProcess::NoExitInTime);
        }
    }
}

TEST(ClusterBuild, WithoutMpirunSaysSoAndRunsAsOneEngine) {
    SearchSession session;
    session.send("isready");
    const auto reply = session.until("readyok");
    ASSERT_FALSE(reply.lines.empty());
    EXPECT_EQ(reply.lines.front().rfind("info string This is a cluster build started without mpirun", 0), 0u);
    EXPECT_TRUE(session.search("go depth 8").found);
}

}  // namespace
