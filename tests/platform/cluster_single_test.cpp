// The ordinary build started by mpirun: only the launcher's first process runs, and says why.
#include <cstdlib>
#include <iostream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/cluster.h"

namespace {

// The launcher's variables for one of its processes, removed again at the end.
struct LaunchedAs {
    LaunchedAs(const char* count, const char* number) {
        setenv("OMPI_COMM_WORLD_SIZE", count, 1);
        setenv("OMPI_COMM_WORLD_RANK", number, 1);
    }
    ~LaunchedAs() {
        unsetenv("OMPI_COMM_WORLD_SIZE");
        unsetenv("OMPI_COMM_WORLD_RANK");
    }
};

std::string startAndCapture(bool& runs) {
    std::ostringstream captured;
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    runs = Cluster::start(0, nullptr);
    std::cout.rdbuf(old);
    return captured.str();
}

TEST(ClusterSingle, UnderMpirunTheFirstProcessRunsAloneAndTheOthersEndSilently) {
    bool runs = false;
    {
        LaunchedAs first("3", "0");
        EXPECT_EQ(startAndCapture(runs).rfind("info string This build has no cluster support", 0), 0u);
        EXPECT_TRUE(runs);
    }
    {
        LaunchedAs second("3", "2");
        EXPECT_EQ(startAndCapture(runs), "");
        EXPECT_FALSE(runs);
    }
    EXPECT_EQ(startAndCapture(runs), "");  // no launcher: nothing to say
    EXPECT_TRUE(runs);
    EXPECT_EQ(Cluster::size(), 1);
}

}  // namespace
