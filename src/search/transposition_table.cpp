// Sizing, clearing, probing and storing the transposition table.
#include "search/transposition_table.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/fatal_error.h"
#include "platform/large_page_memory.h"
#include "platform/processor_groups.h"
#ifdef CORVATINE_CLUSTER
#include "search/cluster_search.h"
#endif

namespace {

constexpr std::uint64_t BytesPerMebibyte = 1024 * 1024;
// The generation counts in the top five bits of ageBound, in steps of 8; adding this before
// masking makes the age come out right across the counter's wrap-around (and keeps the low bits
// of the entry out of it).
constexpr int GenerationWrapOffset = 263;
constexpr int GenerationMask = 0xFF & ~(GenerationStep - 1);
// An entry of the same position is replaced by a shallower result only down to this many
// plies less.
constexpr int ReplaceDepthMargin = 4;
// hashfull looks at this many clusters and counts in per mille.
constexpr std::uint64_t HashfullSample = 1000;
constexpr int PerMille = 1000;

}  // namespace

TranspositionTable::~TranspositionTable() { freeLargePages(clusters); }

bool TranspositionTable::resize(std::size_t mebibytes, std::size_t threadCount) {
    // The old table goes first: a larger one may need its memory.
    const std::uint64_t oldCount = clusterCount;
    freeLargePages(clusters);
    clusterCount = std::uint64_t(mebibytes) * BytesPerMebibyte / sizeof(TranspositionCluster);
    clusters = static_cast<TranspositionCluster*>(allocateLargePages(clusterCount * sizeof(TranspositionCluster)));
    const bool granted = clusters != nullptr;
    if (!granted && oldCount) {
        clusterCount = oldCount;
        clusters = static_cast<TranspositionCluster*>(allocateLargePages(clusterCount * sizeof(TranspositionCluster)));
    }
    if (!clusters)
        exitWithError(("Failed to allocate " + std::to_string(mebibytes) + "MB for transposition table.").c_str());
    clear(threadCount);
    return granted;
}

void TranspositionTable::clear(std::size_t threadCount) {
    const std::size_t n = threadCount ? threadCount : 1;
    auto clearShare = [this, n](std::size_t i) {
        const std::uint64_t stride = clusterCount / n;
        const std::uint64_t start = stride * i;
        const std::uint64_t length = i == n - 1 ? clusterCount - start : stride;
        std::memset(static_cast<void*>(&clusters[start]), 0, length * sizeof(TranspositionCluster));
    };
    std::vector<std::thread> workers;
    workers.reserve(n);
    std::size_t i = 0;
    try {
        for (; i < n; ++i)
            workers.emplace_back([clearShare, i, n] {
                if (n > NodeBindingMinThreads)
                    bindThreadToNode(i);
                clearShare(i);
            });
    } catch (const std::system_error&) {
        // The system gives no more threads: this one clears the shares left over.
        for (; i < n; ++i)
            clearShare(i);
    }
    for (std::thread& worker : workers)
        worker.join();
}

TranspositionEntry* TranspositionTable::probe(Key key, bool& found) {
    TranspositionEntry* const entries = clusterFor(key)->entries;
    const std::uint16_t check = std::uint16_t(key);
    for (int i = 0; i < ClusterSize; ++i)
        if (entries[i].keyCheck == check || !entries[i].storedDepth) {
            entries[i].ageBound = std::uint8_t(currentGeneration | (entries[i].ageBound & ~GenerationMask));
            found = entries[i].storedDepth != 0;
            return &entries[i];
        }
    // Deep entries are worth keeping; every search of age costs 8.
    auto worth = [this](const TranspositionEntry& e) {
        return int(e.storedDepth) - ((GenerationWrapOffset + currentGeneration - e.ageBound) & GenerationMask);
    };
    TranspositionEntry* replace = &entries[0];
    for (int i = 1; i < ClusterSize; ++i)
        if (worth(*replace) > worth(entries[i]))
            replace = &entries[i];
    found = false;
    return replace;
}

void TranspositionTable::save(TranspositionEntry* entry, Key key, Value value, bool pv, Bound bound, Depth depth,
                              Move move, Value eval) {
    // Everything stored must survive the packing into the entry's fields.
    assert(bound >= BoundNone && bound <= BoundExact && (currentGeneration & ~GenerationMask) == 0);
    assert(depth > DepthOffset && depth - DepthOffset <= UINT8_MAX);
    assert(std::abs(value) <= NoneValue && std::abs(eval) <= NoneValue);
    const std::uint16_t check = std::uint16_t(key);
    // A different position always takes the new move; the same one keeps its move when
    // no move is given.
    if (move != NoMove || check != entry->keyCheck)
        entry->storedMove = std::uint16_t(move);
    if (bound == BoundExact || check != entry->keyCheck ||
        depth - DepthOffset > int(entry->storedDepth) - ReplaceDepthMargin) {
        entry->keyCheck = check;
        entry->storedDepth = std::uint8_t(depth - DepthOffset);
        entry->ageBound = std::uint8_t(currentGeneration | (int(pv) << PvFlagShift) | bound);
        entry->storedValue = std::int16_t(value);
        entry->storedEval = std::int16_t(eval);
        assert(entry->depth() == depth && entry->bound() == bound && entry->isPv() == pv &&
               entry->value() == value && entry->eval() == eval);
#ifdef CORVATINE_CLUSTER
        if (sharing && depth >= ClusterSearch::ShareMinDepth)
            sharing->offerEntry(key, *entry);
#endif
    }
}

int TranspositionTable::hashfull() const {
    const std::uint64_t sample = clusterCount < HashfullSample ? clusterCount : HashfullSample;
    int count = 0;
    for (std::uint64_t i = 0; i < sample; ++i)
        for (const TranspositionEntry& e : clusters[i].entries)
            count += e.storedDepth && (e.ageBound & GenerationMask) == currentGeneration;
    return sample ? int(count * PerMille / (ClusterSize * sample)) : 0;
}
