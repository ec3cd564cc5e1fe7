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
// a pause, since the answer waits for the last of them.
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

// The entries offered since the last round.
struct Outbox {
    std::mutex mutex;
    Batch batch;
} outbox;

// Set on the thread that stores the other ranks' entries, which are not sent back.
thread_local bool storingReceived = false;

std::atomic<std::uint64_t> remoteNodes{0}, remoteTablebaseHits{0};

// The counters of a round, summed over the ranks.
enum Counter { Nodes, TablebaseHits, StopVotes, FinishedRanks, CounterCount };

void storeReceived(TranspositionTable& table, const SharedEntry& e) {
    bool found;
    TranspositionEntry* entry = table.probe(e.key, found);
    table.save(entry, e.key, Value(e.value), (e.pvBound >> PvFlagShift) & 1, Bound(e.pvBound & BoundMask),
               Depth(e.storedDepth) + DepthOffset, Move(e.move), Value(e.eval));
}

// A rank's result as rank 0 receives it.
struct RankResult {
    std::int32_t move, score, depth, selectiveDepth, pvLength;
    std::uint16_t pv[MaxPly];
};

}  // namespace

void offerEntry(Key key, const TranspositionEntry& entry) {
    if (storingReceived)
        return;
    std::unique_lock<std::mutex> lock(outbox.mutex, std::try_to_lock);
    if (!lock || outbox.batch.count == ShareBatchSize)
        return;
    outbox.batch.entries[outbox.batch.count++] = {key, std::int16_t(entry.value()), std::int16_t(entry.eval()),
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

std::uint64_t otherRanksNodes() { return remoteNodes.load(std::memory_order_relaxed); }
std::uint64_t otherRanksTablebaseHits() { return remoteTablebaseHits.load(std::memory_order_relaxed); }

SearchRounds::SearchRounds(Engine& searching) : engine(searching) {
    remoteNodes = remoteTablebaseHits = 0;
    {
        std::lock_guard<std::mutex> lock(outbox.mutex);
        outbox.batch.count = 0;  // entries of the last search
    }
    runner = std::thread([this] { run(); });
}

void SearchRounds::finish() {
    finishing = true;
    runner.join();
}

void SearchRounds::run() {
    storingReceived = true;
    const int ranks = Cluster::size();
    std::vector<Batch> received(static_cast<std::size_t>(ranks));
    Batch sent;
    std::int64_t counters[CounterCount], sums[CounterCount];
    bool stopSeen = false;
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
            std::lock_guard<std::mutex> lock(outbox.mutex);
            sent = outbox.batch;
            outbox.batch.count = 0;
        }
        round.start(counters, sums, CounterCount, &sent, received.data(), int(sizeof(Batch)));
        while (!round.finished())
            if (Threads.stop)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(RoundPollInterval);

        remoteNodes = std::uint64_t(sums[Nodes]) - nodes;
        remoteTablebaseHits = std::uint64_t(sums[TablebaseHits]) - hits;
        if (sums[StopVotes] && !Cluster::isLeader() && !stopSeen) {
            stopSeen = true;
            engine.threads.stopSearch();  // counts as "stop": also ends a follower's wait for one
        }
        for (int r = 0; r < ranks; ++r)
            if (r != Cluster::rank())
                for (int i = 0; i < received[std::size_t(r)].count; ++i)
                    storeReceived(engine.tt, received[std::size_t(r)].entries[i]);
        if (sums[FinishedRanks] == ranks)
            return;
        if (!Threads.stop)
            std::this_thread::sleep_until(roundStart + RoundInterval);
    }
}

bool voteOverRanks(Thread& best, bool vote) {
    const RootMove& own = best.rootMoves[0];
    RankResult mine{};
    mine.move = own.pv[0];
    mine.score = own.score;
    mine.depth = best.completedDepth;
    mine.selectiveDepth = own.selectiveDepth;
    mine.pvLength = std::int32_t(std::min<std::size_t>(own.pv.size(), MaxPly));
    std::copy_n(own.pv.begin(), mine.pvLength, mine.pv);

    std::vector<RankResult> results(Cluster::isLeader() ? std::size_t(Cluster::size()) : 0);
    Cluster::gatherOnLeader(&mine, results.data(), int(sizeof(RankResult)));
    if (!Cluster::isLeader() || !vote)
        return false;

    std::vector<VoteCandidate> candidates;
    for (const RankResult& r : results)
        candidates.push_back({Move(r.move), Value(r.score), Depth(r.depth)});
    const std::size_t winner = voteForBest(candidates);
    const RankResult& chosen = results[winner];
    if (winner == 0 || Move(chosen.move) == own.pv[0])
        return false;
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
