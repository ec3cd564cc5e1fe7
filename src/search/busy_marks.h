// The marks of the nodes near the root that an engine's threads are searching.
#pragma once

#include <atomic>
#include <cstddef>

#include "board/types.h"

class Thread;

// Which thread is searching which node near the root. A second thread arriving at a node
// that another one is busy with reduces its late moves a little more, so that the threads
// spread over different subtrees. Relaxed atomics: a stale read only shifts one reduction.
struct BusyEntry {
    std::atomic<const Thread*> thread{nullptr};
    std::atomic<Key> key{0};
};

constexpr std::size_t BusyMarkEntries = 1024;  // a power of two: the key's low bits pick the entry
constexpr int BusyMarkPlies = 8;               // nodes nearer the root than this are marked

// One engine's marks: its threads spread over each other's subtrees, not over another engine's.
struct BusyMarks {
    BusyEntry entries[BusyMarkEntries];
};

class BusyMark {
public:
    BusyMark(BusyMarks& marks, const Thread* thread, Key key, int ply) {
        if (ply >= BusyMarkPlies)
            return;
        entry = &marks.entries[key & (BusyMarkEntries - 1)];
        const Thread* holder = entry->thread.load(std::memory_order_relaxed);
        if (!holder) {
            entry->thread.store(thread, std::memory_order_relaxed);
            entry->key.store(key, std::memory_order_relaxed);
            owned = true;
        } else if (holder != thread && entry->key.load(std::memory_order_relaxed) == key)
            searchedElsewhere = true;
    }
    ~BusyMark() {
        if (owned)
            entry->thread.store(nullptr, std::memory_order_relaxed);
    }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

    bool searchedElsewhere = false;

private:
    BusyEntry* entry = nullptr;
    bool owned = false;
};
