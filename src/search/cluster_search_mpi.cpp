// The rounds of a cluster search and the vote over the ranks' results.
#include "search/cluster_search.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

#include "platform/cluster.h"
#include "platform/cluster_transport.h"
#include "search/engine.h"
#include "search/result_vote.h"

namespace ClusterSearch {

namespace {

// The shortest time between the starts of two rounds while the search runs: faster rounds
// would only send emptier batches. Once the search stops the rounds follow each other without
// a pause, since the next search waits for the last of them.
constexpr auto RoundInterval = std::chrono::milliseconds(1);
// How often a running round is looked at while the search runs.
constexpr auto RoundPollInterval = std::chrono::microseconds(250);

// An entry as it travels: the key in full, since the receiving table keeps only part of it.
struct SharedEntry {
    Key key;
    std::int16_t value;
    std::int16_t eval;
    std::uint16_t move;
    std::uint8_t storedDepth;
    std::uint8_t pvBound;  // the PV flag and the bound, as in the entry
};
static_assert(sizeof(SharedEntry) == 16);

constexpr int PvBoundMask = (1 << PvFlagShift) | BoundMask;

struct Batch {
    std::int32_t count = 0;
    SharedEntry entries[ShareBatchSize];
};

// A rank's best line after its last completed iteration; depth 0 until there is one.
struct RankResult {
    std::int32_t move = NoMove, score = DrawValue, depth = 0, selectiveDepth = 0, pvLength = 0;
    std::uint16_t pv[MaxPly];
};

// What a rank sends in every round.
struct RoundBlock {
    RankResult result;
    Batch batch;
};

// Set on the thread that stores the other ranks' entries, which are not sent back.
thread_local bool storingReceived = false;

// The counters of a round, summed over the ranks.
enum Counter { Nodes, TablebaseHits, StopVotes, FinishedRanks, CounterCount };

void storeReceived(TranspositionTable& table, const SharedEntry& e) {
    bool found;
    TranspositionEntry* entry = table.probe(e.key, found);
    table.save(entry, e.key, Value(e.value), (e.pvBound >> PvFlagShift) & 1, Bound(e.pvBound & BoundMask),
               Depth(e.storedDepth) + DepthOffset, Move(e.move), Value(e.eval));
}

}  // namespace

struct SharedState {
    // This rank's latest result, published by its main thread.
    std::mutex publishedMutex;
    RankResult published;
    // Every rank's result at the last round, for the vote on rank 0.
    std::mutex lastRoundMutex;
    std::vector<RankResult> lastRound;
    // The entries offered since the last round.
    std::mutex outboxMutex;
    Batch outbox;
    std::atomic<std::uint64_t> remoteNodes{0}, remoteTablebaseHits{0};
};

ClusterLink::ClusterLink() : shared(std::make_unique<SharedState>()) {}
ClusterLink::~ClusterLink() = default;

void ClusterLink::offerEntry(Key key, const TranspositionEntry& entry) {
    if (storingReceived)
        return;
    std::unique_lock<std::mutex> lock(shared->outboxMutex, std::try_to_lock);
    Batch& outbox = shared->outbox;
    if (!lock || outbox.count == ShareBatchSize)
        return;
    outbox.entries[outbox.count++] = {key, std::int16_t(entry.value()), std::int16_t(entry.eval()),
                                                  std::uint16_t(entry.move()), entry.storedDepth,
                                                  std::uint8_t(entry.ageBound & PvBoundMask)};
}

SearchLimits followerLimits(const SearchLimits& limits) {
    SearchLimits follower;
    follower.searchmoves = limits.searchmoves;
    follower.startTime = limits.startTime;
    follower.perft = limits.perft;
    follower.infinite = limits.infinite;  // analysis contempt depends on it
    return follower;
}

std::uint64_t ClusterLink::otherRanksNodes() const { return shared->remoteNodes.load(std::memory_order_relaxed); }
std::uint64_t ClusterLink::otherRanksTablebaseHits() const {
    return shared->remoteTablebaseHits.load(std::memory_order_relaxed);
}

void ClusterLink::publishResult(const Thread& mainThread) {
    const RootMove& best = mainThread.rootMoves[0];
    std::lock_guard<std::mutex> lock(shared->publishedMutex);
    RankResult& r = shared->published;
    r.move = best.pv[0];
    r.score = best.score;
    r.depth = mainThread.completedDepth;
    r.selectiveDepth = best.selectiveDepth;
    r.pvLength = std::int32_t(std::min<std::size_t>(best.pv.size(), MaxPly));
    for (int i = 0; i < r.pvLength; ++i)
        r.pv[i] = std::uint16_t(best.pv[std::size_t(i)]);
}

SearchRounds::SearchRounds(Engine& searching) : engine(searching) {
    SharedState& shared = engine.cluster.state();
    shared.remoteNodes = shared.remoteTablebaseHits = 0;
    {
        std::lock_guard<std::mutex> lock(shared.outboxMutex);
        shared.outbox.count = 0;  // entries of the last search
    }
    {
        std::lock_guard<std::mutex> lock(shared.publishedMutex);
        shared.published = RankResult();
    }
    {
        std::lock_guard<std::mutex> lock(shared.lastRoundMutex);
        shared.lastRound.assign(std::size_t(Cluster::size()), RankResult());
    }
    runner = std::thread([this] { run(); });
}

void SearchRounds::finish() {
    finishing = true;
    runner.join();
}

void SearchRounds::run() {
    storingReceived = true;
    SharedState& shared = engine.cluster.state();
    const int ranks = Cluster::size();
    std::vector<RoundBlock> received(static_cast<std::size_t>(ranks));
    RoundBlock sent;
    std::int64_t counters[CounterCount], sums[CounterCount];
    bool stopSeen = false;
    std::int64_t othersFinished = 0;
    // Once the search stops the rounds hurry, until this rank is the only one still searching
    // (rank 0 waiting for "stop" or "ponderhit"): the others have nothing more to say.
    auto hurry = [&] { return engine.threads.stop && (finishing || othersFinished < ranks - 1); };
    Cluster::ExchangeRound round;
    while (true) {
        const auto roundStart = std::chrono::steady_clock::now();
        // Finished is read before the counts, so that a finished rank's counts are its last.
        const bool finished = finishing;
        std::uint64_t nodes = 0, hits = 0;
        for (auto& thread : engine.threads) {
            nodes += thread->nodes.load(std::memory_order_relaxed);
            hits += thread->tablebaseHits.load(std::memory_order_relaxed);
        }
        counters[Nodes] = std::int64_t(nodes);
        counters[TablebaseHits] = std::int64_t(hits);
        counters[StopVotes] = Cluster::isLeader() && engine.threads.stop;
        counters[FinishedRanks] = finished;
        {
            std::lock_guard<std::mutex> lock(shared.outboxMutex);
            sent.batch = shared.outbox;
            shared.outbox.count = 0;
        }
        {
            std::lock_guard<std::mutex> lock(shared.publishedMutex);
            sent.result = shared.published;
        }
        round.start(counters, sums, CounterCount, &sent, received.data(), int(sizeof(RoundBlock)));
        while (!round.finished())
            if (hurry())
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(RoundPollInterval);

        othersFinished = sums[FinishedRanks] - counters[FinishedRanks];
        shared.remoteNodes = std::uint64_t(sums[Nodes]) - nodes;
        shared.remoteTablebaseHits = std::uint64_t(sums[TablebaseHits]) - hits;
        if (sums[StopVotes] && !Cluster::isLeader() && !stopSeen) {
            stopSeen = true;
            engine.threads.stopSearch();  // counts as "stop": also ends a follower's wait for one
        }
        for (int r = 0; r < ranks; ++r)
            if (r != Cluster::rank()) {
                const Batch& batch = received[std::size_t(r)].batch;
                for (int i = 0; i < batch.count; ++i)
                    storeReceived(engine.tt, batch.entries[i]);
            }
        if (Cluster::isLeader()) {
            std::lock_guard<std::mutex> lock(shared.lastRoundMutex);
            for (int r = 0; r < ranks; ++r)
                shared.lastRound[std::size_t(r)] = received[std::size_t(r)].result;
        }
        if (sums[FinishedRanks] == ranks)
            return;
        if (!hurry())
            std::this_thread::sleep_until(roundStart + RoundInterval);
    }
}

bool ClusterLink::voteOverRanks(Thread& best) {
    const RootMove& own = best.rootMoves[0];
    std::vector<VoteCandidate> candidates{{own.pv[0], own.score, best.completedDepth}};
    std::vector<RankResult> others;
    {
        std::lock_guard<std::mutex> lock(shared->lastRoundMutex);
        for (std::size_t r = 1; r < shared->lastRound.size(); ++r)
            if (shared->lastRound[r].depth > 0)  // a rank without a completed iteration has no say
                others.push_back(shared->lastRound[r]);
    }
    for (const RankResult& r : others)
        candidates.push_back({Move(r.move), Value(r.score), Depth(r.depth)});
    const std::size_t winner = voteForBest(candidates);
    if (winner == 0 || Move(others[winner - 1].move) == own.pv[0])
        return false;
    const RankResult& chosen = others[winner - 1];
    // Every rank searched the same root moves, so the winner's move is among ours.
    auto it = std::find(best.rootMoves.begin(), best.rootMoves.end(), Move(chosen.move));
    if (it == best.rootMoves.end())
        return false;
    it->score = Value(chosen.score);
    it->selectiveDepth = chosen.selectiveDepth;
    it->pv.clear();
    for (int i = 0; i < chosen.pvLength; ++i)
        it->pv.push_back(Move(chosen.pv[i]));
    std::rotate(best.rootMoves.begin(), it, it + 1);
    best.completedDepth = chosen.depth;
    return true;
}

}  // namespace ClusterSearch
