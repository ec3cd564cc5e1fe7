// The pool of search threads: their number, starting and ending a search, and the vote for the best.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <system_error>

#include "board/movegen.h"
#include "platform/fatal_error.h"
#include "platform/processor_groups.h"
#include "search/engine.h"
#include "search/result_vote.h"
#include "search/thread.h"
#include "tablebases/root_ranking.h"
#include "tablebases/tablebases.h"
#ifdef CORVATINE_CLUSTER
#include "platform/cluster.h"
#include "search/cluster_search.h"
#endif

// The new threads are created before any old one is ended, so a refusal can return with the pool
// unchanged. Shrinking from 8 to 4 without rebinding gives kept = 4, nothing to create, and four
// threads popped; growing from 4 to 8 creates indexes 4 to 7.
bool ThreadPool::setThreadCount(std::size_t n, std::size_t hashMebibytes) {
    endSearch();
    // Large pools spread over the machine's memory nodes. The threads that stay are kept and
    // only the difference is made or ended, so that a refusal leaves the old pool working and
    // the memory in use never holds two pools; across the binding line all are made anew.
    const bool bindToNode = n > NodeBindingMinThreads;
    // A thread reads its binding once, when its idle loop begins, so a pool that crosses the
    // threshold cannot keep its threads.
    const bool rebind = !threads.empty() && (threads.size() > NodeBindingMinThreads) != bindToNode;
    const std::size_t kept = rebind ? 0 : std::min(n, threads.size());
    std::vector<std::unique_ptr<Thread>> created = createThreads(kept, n, bindToNode);
    // An empty result also arises when nothing had to be made, so success is told by the count.
    // kept is at most n, so the subtraction cannot wrap.
    if (created.size() != n - kept)
        return false;
    // Popping from the back keeps each remaining thread's index equal to its place; each
    // destructor joins its thread.
    while (threads.size() > kept)
        threads.pop_back();
    for (auto& thread : created)
        threads.push_back(std::move(thread));
    if (n == 0)
        return true;

    resetThreads();
    owner.tt.resize(hashMebibytes, n);
    owner.reductions.build(n);
    return true;
}

// All or nothing: a failure part way drops the threads already made, and their destructors wake
// and join them before the empty list is returned.
std::vector<std::unique_ptr<Thread>> ThreadPool::createThreads(std::size_t first, std::size_t end, bool bindToNode) {
    std::vector<std::unique_ptr<Thread>> created;
    const RefusableAllocations refusable;
    try {
        created.reserve(end - first);
        for (std::size_t i = first; i < end; ++i)
            created.push_back(i == 0 ? std::make_unique<MainThread>(owner, i, bindToNode)
                                     : std::make_unique<Thread>(owner, i, bindToNode));
    } catch (const std::bad_alloc&) {
        created.clear();
    } catch (const std::system_error&) {
        created.clear();
    }
    return created;
}

bool ThreadPool::setTableSize(std::size_t mebibytes) {
    endSearch();
    // The histories are forgotten below even when the new size is refused.
    const bool granted = owner.tt.resize(mebibytes, size());
    resetThreads();
    return granted;
}

// Callers end the search first, since the histories are cleared without a lock. The main thread's
// fields return to their initial values, so a kept thread starts like a new one.
void ThreadPool::resetThreads() {
    for (auto& thread : threads)
        thread->histories.clearHistories();
    if (threads.empty())
        return;
    main()->checkCountdown = 0;
    main()->previousBestScore = InfiniteValue;
    main()->lastTimeReduction = 1.0;
}

void ThreadPool::forgetLearnt() {
    endSearch();
    // Zero makes the next search with "nodestime" set a new budget from its clock: 100 nodes per
    // millisecond and 60000 ms give 6000000 nodes.
    owner.time.availableNodes = 0;
    owner.tt.clear(size());
    resetThreads();
}

void ThreadPool::clearSearch(const std::string& syzygyPath, Tablebases::TablebaseReporter& reporter) {
    forgetLearnt();
    Tablebases::init(owner.tablebases, syzygyPath, reporter);
}

void ThreadPool::startSearch(Position& pos, PositionStateListPtr& slot, const SearchLimits& searchLimits,
                             const SearchOptions& options, bool ponderMode, SearchListener& listener) {
    // Everything below is written without the threads' mutexes, so the previous search must be
    // over before the flags and root data change.
    endSearch();

    stop = false;
    {
        std::lock_guard<std::mutex> lock(signalMutex);
        stopRequested = false;
        // A count has no iterations to wait for.
        stopMayCut = searchLimits.perft != 0;
    }
    main()->stopWhenPonderhit = false;
    deepenNextIteration = true;
    main()->ponder = ponderMode;

    limits = searchLimits;
#ifdef CORVATINE_CLUSTER
    if (!Cluster::isLeader())
        limits = ClusterSearch::followerLimits(searchLimits);
#endif
    searchOptions = options;
    searchListener = &listener;

    RootMoves rootMoves;
    for (Move m : MoveList(pos))
        if (limits.searchmoves.empty() ||
            std::find(limits.searchmoves.begin(), limits.searchmoves.end(), m) != limits.searchmoves.end())
            rootMoves.emplace_back(m);

    // Without root moves there is nothing to rank, and the probe settings take their defaults.
    tablebases = rootMoves.empty()
                     ? Tablebases::ProbeSettings()
                     : Tablebases::rankRootMoves(owner.tablebases, pos, rootMoves, options.syzygyProbeLimit,
                                                 options.syzygyProbeDepth, options.syzygy50MoveRule);

    if (slot)
        setupStates = std::move(slot);

    for (auto& thread : threads) {
        thread->evalCaches.network = owner.network.inUse();
        thread->bestMoveChangeCount = 0;
        thread->nullMoveMinPly = 0;
        thread->tablebaseHits = 0;
        thread->nodes = 0;
        thread->rootDepth = thread->completedDepth = 0;
        thread->rootMoves = rootMoves;
        // The order matters: setFromFen is given rootState to work with, and copying the game's
        // last state afterwards replaces its contents. Done the other way round, the history could
        // be lost.
        thread->rootPosition.setFromFen(pos.toFen(), pos.chess960(), &thread->rootState, thread.get());
        // The last game state carries the history for repetitions and what a FEN cannot hold.
        if (setupStates && !setupStates->empty())
            thread->rootState = setupStates->back();
    }

    // Waking comes last: the mutex it takes makes the writes above visible to the main thread. The
    // helpers sleep until startHelpers.
    main()->wakeToSearch();
}

// stopRequested and stopMayCut change under one mutex, so a stop and the end of the first
// iteration cannot miss each other: whichever comes second raises the stop flag.
void ThreadPool::stopSearch() {
    {
        std::lock_guard<std::mutex> lock(signalMutex);
        if (stopMayCut)
            stop = true;
        stopRequested = true;
    }
    signal.notify_all();
}

void ThreadPool::iterationCompleted() {
    std::lock_guard<std::mutex> lock(signalMutex);
    stopMayCut = true;
    if (stopRequested)
        stop = true;
}

void ThreadPool::ponderhit() {
    {
        // ponder is atomic, yet it changes under the mutex: otherwise the change and its
        // notification could fall between a waiter's test and its sleep, and the wake-up would be
        // lost.
        std::lock_guard<std::mutex> lock(signalMutex);
        main()->ponder = false;
    }
    signal.notify_all();
}

void ThreadPool::waitForStopOrPonderhit(bool infinite) {
    std::unique_lock<std::mutex> lock(signalMutex);
    // With infinite set, a ponderhit wakes the thread but the test fails and it sleeps on; with
    // neither ponder nor infinite it returns at once.
    signal.wait(lock, [&] { return stopRequested || !(main()->ponder || infinite); });
}

void ThreadPool::finishOrStopAtEndOfInput() {
    if (main()->isBusy() && (main()->ponder || !limits.bounded()))
        stopSearch();
    waitForSearchFinished();
}

// wakeToSearch marks a helper busy before returning, so a waitForHelpers that follows also waits
// for helpers that have not begun running yet.
void ThreadPool::startHelpers() {
    for (std::size_t i = 1; i < threads.size(); ++i)
        threads[i]->wakeToSearch();
}

void ThreadPool::waitForHelpers() {
    for (std::size_t i = 1; i < threads.size(); ++i)
        threads[i]->waitUntilIdle();
}

std::uint64_t ThreadPool::totalNodes() const {
    std::uint64_t sum = 0;
    // Relaxed loads suffice for a plain count; during a search the sum may lag slightly behind.
    for (auto& thread : threads)
        sum += thread->nodes.load(std::memory_order_relaxed);
#ifdef CORVATINE_CLUSTER
    sum += owner.cluster.otherRanksNodes();
#endif
    return sum;
}

std::uint64_t ThreadPool::totalTablebaseHits() const {
    std::uint64_t sum = 0;
    for (auto& thread : threads)
        sum += thread->tablebaseHits.load(std::memory_order_relaxed);
#ifdef CORVATINE_CLUSTER
    sum += owner.cluster.otherRanksTablebaseHits();
#endif
    return sum;
}

// Needs at least one root move in every thread, and the helpers idle, because scores and move
// lists are read without a lock. Candidates keep the pool's order, so the vote's index selects the
// thread directly.
Thread* ThreadPool::bestThread() const {
    std::vector<VoteCandidate> candidates;
    for (auto& thread : threads)
        candidates.push_back({thread->rootMoves[0].pv[0], thread->rootMoves[0].score, thread->completedDepth});
    return threads[voteForBest(candidates)].get();
}
