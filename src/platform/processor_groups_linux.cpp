// Thread placement on Linux: the topology from sysfs, binding with the thread affinity mask.
#include "platform/processor_groups.h"

#include <pthread.h>
#include <sched.h>

#include <fstream>
#include <set>

namespace {

std::string firstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

struct Topology {
    std::vector<std::vector<int>> nodeCpus;  // processors of each node, nodes in number order
    std::vector<int> placement;
};

Topology readTopology() {
    Topology topology;
    for (int node : parseCpuList(firstLine("/sys/devices/system/node/online")))
        topology.nodeCpus.push_back(
            parseCpuList(firstLine("/sys/devices/system/node/node" + std::to_string(node) + "/cpulist")));
    // A core is one distinct set of sibling processors; it counts two threads when it runs
    // more than one logical processor.
    std::set<std::string> cores;
    int threads = 0;
    for (int cpu : parseCpuList(firstLine("/sys/devices/system/cpu/online"))) {
        std::string siblings =
            firstLine("/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/thread_siblings_list");
        if (siblings.empty() || !cores.insert(siblings).second)
            continue;
        threads += parseCpuList(siblings).size() > 1 ? 2 : 1;
    }
    topology.placement = nodePlacement(int(topology.nodeCpus.size()), int(cores.size()), threads);
    return topology;
}

const Topology& machineTopology() {
    static const Topology topology = readTopology();
    return topology;
}

}  // namespace

int nodeForThread(std::uint64_t index) {
    const std::vector<int>& placement = machineTopology().placement;
    return index < placement.size() ? placement[index] : -1;
}

void bindThreadToNode(std::uint64_t index) {
    const Topology& topology = machineTopology();
    int node = nodeForThread(index);
    if (node < 0 || topology.nodeCpus.size() < 2)
        return;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    for (int cpu : topology.nodeCpus[node])
        if (cpu < CPU_SETSIZE)
            CPU_SET(cpu, &cpus);
    pthread_setaffinity_np(pthread_self(), sizeof(cpus), &cpus);
}
