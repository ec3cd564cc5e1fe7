// The search's side of a cluster run (cluster build only): rounds between the ranks that sum
// their counters, carry rank 0's stop and share what the transposition tables learn, and the
// vote over the ranks' results.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "board/types.h"
#include "search/search_limits.h"

struct TranspositionEntry;
class Engine;
class Thread;

namespace ClusterSearch {

// Entries saved at this depth or deeper are sent to the other ranks: shallower ones are
// many, cheap to search again and soon overwritten.
constexpr Depth ShareMinDepth = 8;
// The most entries a rank sends in one round; more are not shared.
constexpr int ShareBatchSize = 128;

// What a cluster run shares between the ranks for one engine: the entries offered since the
// last round, this rank's latest result, every rank's result at the last round and the other
// ranks' counts. Each engine owns one, so nothing of a search lives in the process.
struct SharedState;
class ClusterLink {
public:
    ClusterLink();
    ~ClusterLink();
    ClusterLink(const ClusterLink&) = delete;
    ClusterLink& operator=(const ClusterLink&) = delete;

    // Called by the table after it wrote an entry at ShareMinDepth or deeper. Never waits:
    // while the outgoing batch is full or being taken, the entry is not shared.
    void offerEntry(Key key, const TranspositionEntry& entry);

    // The other ranks' counts of the running (or last) search, at the last round.
    std::uint64_t otherRanksNodes() const;
    std::uint64_t otherRanksTablebaseHits() const;

    // Called by every rank's main thread after each iteration it completed: its best line so
    // far, which the rounds carry to rank 0 for the vote.
    void publishResult(const Thread& mainThread);

    // On rank 0 after its search: chooses by the vote between its own result in `best` and
    // the other ranks' results of the last round, without waiting for them. A result of
    // another rank that wins is written into `best`'s first root move (with its line and
    // completed depth); returns whether that happened.
    bool voteOverRanks(Thread& best);

    SharedState& state() { return *shared; }

private:
    std::unique_ptr<SharedState> shared;
};

// What the ranks other than 0 search with: none of the limits that end a search (rank 0
// alone decides when the cluster stops), the rest as given.
SearchLimits followerLimits(const SearchLimits& limits);

// The rounds of one search of `engine`, run on a thread of their own so that no search thread
// waits for the network. Every rank starts them when its search starts and finishes them once
// its threads have stopped (rank 0 after it answered); they end when every rank has finished.
class SearchRounds {
public:
    explicit SearchRounds(Engine& engine);
    // Returns after the last round.
    void finish();

private:
    void run();

    Engine& engine;
    std::atomic<bool> finishing{false};
    std::thread runner;
};

}  // namespace ClusterSearch
