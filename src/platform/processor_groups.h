// Placement of search threads on NUMA nodes for machines with many processors: first one
// thread per physical core, filling node 0 before node 1, then the second logical processors
// of the cores, spread round-robin over the nodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The node of each thread index for a machine with the given counts (threads counts two per
// core that runs two logical processors). Empty when there is no node.
std::vector<int> nodePlacement(int nodes, int cores, int threads);

// The processor numbers of a Linux cpu list such as "0-3,8,10-11".
std::vector<int> parseCpuList(const std::string& text);

// Node number for search thread `index` on this machine, or -1 when the system places it.
int nodeForThread(std::uint64_t index);

// Binds the calling thread to the processors of its node. Does nothing on a machine with a
// single node or without topology information. The caller binds only when the pool has more
// threads than this: smaller pools do better left to the system.
constexpr std::uint64_t NodeBindingMinThreads = 8;
void bindThreadToNode(std::uint64_t index);
