// The reading of Windows processor topology records into a thread placement.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/processor_groups.h"
#include "platform/processor_groups_windows.h"

namespace {

// A buffer as GetLogicalProcessorInformationEx fills it: variable-length records, here with
// cache and group records between the ones that count.
class RecordBuffer {
public:
    RecordBuffer& node() { return add(RelationNumaNode, sizeof(NUMA_NODE_RELATIONSHIP), 0); }
    // The SMT flag is the only difference between a core of one thread and one of two, so the
    // thread count has to come from it.
    RecordBuffer& core(bool twoThreads) {
        return add(RelationProcessorCore, sizeof(PROCESSOR_RELATIONSHIP), twoThreads ? LTP_PC_SMT : 0);
    }
    RecordBuffer& cache() { return add(RelationCache, sizeof(CACHE_RELATIONSHIP), 0); }

    const std::vector<unsigned char>& bytes() const { return buffer; }

private:
    RecordBuffer& add(LOGICAL_PROCESSOR_RELATIONSHIP relation, std::size_t bodySize, BYTE flags) {
        SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX record{};
        record.Relationship = relation;
        // Size covers the header up to the union plus the body of this kind alone. Records
        // therefore differ in length, and a reader must step by Size, not by sizeof the whole
        // structure.
        record.Size = DWORD(offsetof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, Processor) + bodySize);
        record.Processor.Flags = flags;
        // The old end is kept as an offset, because resize may move the bytes; the pointer is
        // taken from data() only afterwards.
        const std::size_t end = buffer.size();
        buffer.resize(end + record.Size);
        std::memcpy(buffer.data() + end, &record, record.Size);
        return *this;
    }

    std::vector<unsigned char> buffer;
};

TEST(ProcessorRecords, CountNodesCoresAndThreadsIntoThePlacement) {
    RecordBuffer oneNode;
    oneNode.node();
    for (int core = 0; core < 4; ++core)
        oneNode.core(true).cache();

    RecordBuffer twoNodes;
    twoNodes.node().node();
    // Cores 0 and 2 have two threads, which makes 4 + 2 = 6 threads. The four cores fill the nodes
    // as 0, 0, 1, 1 and the two second threads alternate 0, 1. The cache records before each core
    // must not be counted.
    for (int core = 0; core < 4; ++core)
        twoNodes.cache().core(core % 2 == 0);

    RecordBuffer noNode;
    noNode.core(true).core(true);

    const struct {
        const char* machine;
        // Held by reference, so the buffers above have to outlive the table of cases.
        const RecordBuffer& records;
        std::vector<int> placement;
    } cases[] = {
        {"one node, 4 cores of 2 threads", oneNode, nodePlacement(1, 4, 8)},
        {"two nodes, 4 cores, 2 with 2 threads", twoNodes, {0, 0, 1, 1, 0, 1}},
        {"no node", noNode, {}},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char>& bytes = c.records.bytes();
        EXPECT_EQ(placementFromProcessorRecords(bytes.data(), bytes.size()), c.placement) << c.machine;
    }
}

// A record cut short by the buffer's end, or one claiming size 0, ends the walk instead of
// being read past.
TEST(ProcessorRecords, DamagedBuffersStopTheWalk) {
    RecordBuffer records;
    records.node().core(false).core(false);
    std::vector<unsigned char> bytes = records.bytes();
    // One byte short leaves the last core incomplete: the node and the first core still count,
    // giving one thread on node 0.
    EXPECT_EQ(placementFromProcessorRecords(bytes.data(), bytes.size() - 1), nodePlacement(1, 1, 1));
    // Four bytes hold the relationship but not the size that follows it, so not even the first
    // record can be read.
    EXPECT_EQ(placementFromProcessorRecords(bytes.data(), 4), std::vector<int>{});
    // With size 0 a walk could never advance. The first record is the node, so stopping there
    // leaves nothing to place threads on.
    reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(bytes.data())->Size = 0;
    EXPECT_EQ(placementFromProcessorRecords(bytes.data(), bytes.size()), std::vector<int>{});
}

}  // namespace
