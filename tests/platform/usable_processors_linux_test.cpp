// The usable processors follow the affinity mask the process was started with.
#include "platform/usable_processors.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>
#include <vector>

namespace {

// Keeps the calling thread on a subset of its processors for one case and gives the whole
// mask back afterwards.
class MaskRestorer {
public:
    MaskRestorer() { EXPECT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0); }
    ~MaskRestorer() { sched_setaffinity(0, sizeof saved, &saved); }
    std::vector<int> processors() const {
        std::vector<int> list;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &saved))
                list.push_back(cpu);
        return list;
    }

private:
    cpu_set_t saved;
};

TEST(UsableProcessors, CountsTheAffinityMaskNotTheMachine) {
    const MaskRestorer restorer;
    const std::vector<int> allowed = restorer.processors();
    ASSERT_FALSE(allowed.empty());
    EXPECT_EQ(usableProcessorCount(), int(allowed.size()));
    EXPECT_LE(usableProcessorCount(), int(std::thread::hardware_concurrency()));

    // The first processor, the first two, and every other one of the mask (not contiguous).
    struct Case {
        const char* name;
        std::vector<int> processors;
    };
    std::vector<Case> cases = {{"one", {allowed[0]}}};
    if (allowed.size() >= 2)
        cases.push_back({"two", {allowed[0], allowed[1]}});
    std::vector<int> alternate;
    for (std::size_t i = 0; i < allowed.size(); i += 2)
        alternate.push_back(allowed[i]);
    cases.push_back({"every other", alternate});
    for (const Case& c : cases) {
        cpu_set_t mask;
        CPU_ZERO(&mask);
        for (int cpu : c.processors)
            CPU_SET(cpu, &mask);
        ASSERT_EQ(sched_setaffinity(0, sizeof mask, &mask), 0) << c.name;
        EXPECT_EQ(usableProcessorCount(), int(c.processors.size())) << c.name;
    }
}

}  // namespace
