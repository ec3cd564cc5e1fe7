// The ordinary build started by mpirun: only the launcher's first process runs, and says why.
#include <cstdlib>
#include <iostream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/cluster.h"

namespace {

// An empty value removes the variable.
void setVariable(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    if (*value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

// The launcher's variables for one of its processes, removed again at the end.
struct LaunchedAs {
    LaunchedAs(const char* count, const char* number) {
        setVariable("OMPI_COMM_WORLD_SIZE", count);
        setVariable("OMPI_COMM_WORLD_RANK", number);
    }
    ~LaunchedAs() {
        setVariable("OMPI_COMM_WORLD_SIZE", "");
        setVariable("OMPI_COMM_WORLD_RANK", "");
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
