// The placement of threads and the parsing of Linux cpu lists.
#include "platform/processor_groups.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A run of equal node numbers, one per thread, which is how a stretch of the placement on a single
// node looks.
std::vector<int> repeated(int count, int node) { return std::vector<int>(std::size_t(count), node); }

TEST(NodePlacement, FillsCoresNodeByNodeThenSecondThreadsRoundRobin) {
    std::vector<int> twoNodes = repeated(8, 0);
    twoNodes.insert(twoNodes.end(), 8, 1);
    // The 16 cores take threads 0 to 15, eight to a node. The 16 second threads then alternate, so
    // thread 16 goes to node 0 and thread 17 to node 1.
    for (int t = 0; t < 16; ++t)
        twoNodes.push_back(t % 2);

    struct Case {
        int nodes, cores, threads;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {1, 4, 8, repeated(8, 0)},
        {2, 16, 32, twoNodes},
        {1, 6, 6, repeated(6, 0)},
        {0, 4, 8, {}},  // no node reported: nothing to place on
    };
    for (const Case& c : cases)
        EXPECT_EQ(nodePlacement(c.nodes, c.cores, c.threads), c.expected)
            << c.nodes << " nodes, " << c.cores << " cores, " << c.threads << " threads";
}

TEST(ParseCpuList, ExpandsRangesAndSingles) {
    struct Case {
        const char* text;
        std::vector<int> expected;
    };
    // A trailing comma and an empty text add no entry: "0-1," gives just 0 and 1.
    const Case cases[] = {
        {"0-3,8,10-11", {0, 1, 2, 3, 8, 10, 11}},
        {"5", {5}},
        {"0-1,", {0, 1}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseCpuList(c.text), c.expected) << '"' << c.text << '"';
}

TEST(NodeForThread, IndexesBeyondTheMachineAreLeftToTheSystem) {
    EXPECT_EQ(nodeForThread(std::uint64_t(1) << 40), -1);
    // What thread 0 gets depends on the machine running the test, -1 or a node number, so only the
    // lower bound can be checked.
    EXPECT_GE(nodeForThread(0), -1);
    bindThreadToNode(0);  // one node or none here: must be harmless
}

}  // namespace
