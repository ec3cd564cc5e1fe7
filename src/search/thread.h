// The search threads and the pool that owns them. Every thread searches its own copy of the
// root position; they share only their engine's tables and the pool's flags.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/position.h"
#include "platform/clock.h"
#include "eval/eval_caches.h"
#include "search/history.h"
#include "search/root_move.h"
#include "search/search_limits.h"
#include "search/search_listener.h"
#include "search/search_options.h"
#include "tablebases/tablebases.h"

struct SearchFrame;
class Engine;

constexpr std::size_t CacheLineBytes = 64;

// One operating-system thread that sleeps until it is given a search. Allocated on 64-byte
// boundaries (alignas below) because its caches are read on every node. As the owner of the
// positions it searches, it counts their nodes.
class alignas(CacheLineBytes) Thread : public PositionOwner {
public:
    // Throws std::system_error when the system gives no more threads.
    Thread(Engine& engine, std::size_t index, bool bindToNode);
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // The body run each time the thread is woken: iterative deepening on rootPosition.
    virtual void search();

    void wakeToSearch();
    void waitUntilIdle();
    bool isBusy();

    // The engine whose search this thread runs.
    Engine& engine() const { return owner; }

    std::size_t index;
    std::size_t multiPvIndex = 0;
    std::size_t multiPvLast = 0;
    std::uint64_t ttHitRate = 0;
    int selectiveDepth = 0;
    int nullMoveMinPly = 0;
    Color nullMoveColor = White;
    std::atomic<std::uint64_t> tablebaseHits{0};
    std::atomic<std::uint64_t> bestMoveChangeCount{0};

    Position rootPosition;
    PositionState rootState;
    RootMoves rootMoves;
    Depth rootDepth = 0;
    Depth completedDepth = 0;
    int failHighCount = 0;

    HistoryTables histories;
    EvalCaches evalCaches;

protected:
    void iterativeDeepening();
    // One MultiPV line of an iteration: searches with a window around the line's previous
    // score, widening it on each fail low or high, until the score falls inside or the
    // search stops. Returns the last score.
    Value aspirationSearch(SearchFrame* frame, Value& alpha, Value& beta, Value& delta, std::size_t lines,
                           int searchAgainCount);

private:
    static void* threadEntry(void* self);
    void idleLoop();

    Engine& owner;

    std::mutex mutex;
    std::condition_variable wakeUp;
    bool exitRequested = false;
    bool busy = true;
    bool bindToNode;
    pthread_t nativeThread;
};

// The main thread's scores of the last iterations, which the time decisions compare with.
constexpr int IterationScoresKept = 4;

// Thread 0: woken by the command loop, it starts the others, manages time and reports.
class MainThread : public Thread {
public:
    using Thread::Thread;

    void search() override;
    // Called at every node of the main thread's search; reads the clock once per ClockCheckNodes.
    void checkTime();
    // After an iteration with a clock: stops the search (or marks it to stop on ponderhit) once
    // the iteration's budget is spent, decides whether the next iteration deepens, and returns
    // the time reduction to keep for the next move.
    double manageTime(Value bestValue, Value earlierScore, Depth lastBestMoveDepth, double& totalBestMoveChanges);

    double lastTimeReduction = 1.0;
    Value previousBestScore = InfiniteValue;
    Value iterationScores[IterationScoresKept] = {};
    int checkCountdown = 0;
    bool stopWhenPonderhit = false;
    std::atomic<bool> ponder{false};
    // Picks the weaker move of a limited strength; seeded from the clock.
    RandomGenerator weakeningRandom{std::uint64_t(now())};
};

// An engine's search threads.
class ThreadPool {
public:
    explicit ThreadPool(Engine& engine) : owner(engine) {}
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The next five end a running search first, as "stop" does (its bestmove is reported):
    // waiting for an infinite or pondering search would wait for ever, since the command loop
    // that would read "stop" is the one waiting. The command loop holds back what would cut a
    // search with a bound of its own until it has ended.
    // Makes the pool n threads (0 ends them all), then resizes and clears the engine's
    // transposition table, forgets the histories and rebuilds the reduction table. Returns
    // false when the system cannot give that many threads: the old ones stay, untouched.
    bool setThreadCount(std::size_t n, std::size_t hashMebibytes);
    // Resizes and clears the table and forgets the histories, so that the next search runs as
    // after a new thread count. Returns false when the system refuses the memory: the table
    // then keeps its old size.
    bool setTableSize(std::size_t mebibytes);
    // Forgets everything learnt: table, histories, node budget; the tablebases stay loaded.
    void forgetLearnt();
    // forgetLearnt, then reloads the tablebases, which report to `reporter`.
    void clearSearch(const std::string& syzygyPath, Tablebases::TablebaseReporter& reporter);
    // Hands a search to the main thread and returns at once. A state list in `slot` is taken
    // over (the slot becomes empty); an empty slot keeps the game history handed in before.
    // The search reports to `listener`, which must outlive it.
    void startSearch(Position& pos, PositionStateListPtr& slot, const SearchLimits& limits,
                     const SearchOptions& options, bool ponderMode, SearchListener& listener);
    void waitForSearchFinished() { main()->waitUntilIdle(); }
    // "stop" and "quit": raise the stop flag, at once or, while the first iteration runs, as
    // soon as it has completed (a move is only ever reported from a completed iteration).
    // "ponderhit": the search is no longer a ponder search. Both wake a main thread that waits
    // for them after ending its search early.
    void stopSearch();
    void ponderhit();
    // The main thread has completed an iteration: a stop asked for before may now end the search.
    void iterationCompleted();
    // The main thread after its search: returns once "stop" came (the search's own stop does
    // not count) or, for a ponder search that is not infinite, once "ponderhit" came. Sleeps
    // meanwhile.
    void waitForStopOrPonderhit(bool infinite);
    // Ends a running search as "stop" does; without a search running the stop flag is left
    // as it is.
    void endSearch() {
        if (threads.empty())
            return;
        if (main()->isBusy())
            stopSearch();
        waitForSearchFinished();
    }
    // The input has ended: a search with a bound of its own (depth, nodes, mate, time, perft)
    // runs to its end; an infinite or pondering search, or one without any bound, is stopped.
    // Returns once it has reported its move.
    void finishOrStopAtEndOfInput();
    void startHelpers();
    void waitForHelpers();

    std::uint64_t totalNodes() const;
    std::uint64_t totalTablebaseHits() const;
    // The thread whose result is reported, chosen by a depth- and score-weighted vote.
    Thread* bestThread() const;

    MainThread* main() const { return static_cast<MainThread*>(threads.front().get()); }
    Thread* at(std::size_t i) const { return threads[i].get(); }
    std::size_t size() const { return threads.size(); }
    auto begin() const { return threads.begin(); }
    auto end() const { return threads.end(); }

    // The running (or last) search's records, written by startSearch.
    const SearchOptions& options() const { return searchOptions; }
    // Where the running (or last) search reports.
    SearchListener& listener() const {
        assert(searchListener);  // set by startSearch, before anything reports
        return *searchListener;
    }
    SearchLimits limits;
    Tablebases::ProbeSettings tablebases;

    std::atomic<bool> stop{false};
    std::atomic<bool> deepenNextIteration{false};

private:
    void resetThreads();
    // Fresh threads with the indexes [first, end), the main thread for index 0, or none when
    // the system refuses them or their memory.
    std::vector<std::unique_ptr<Thread>> createThreads(std::size_t first, std::size_t end, bool bindToNode);

    Engine& owner;
    std::vector<std::unique_ptr<Thread>> threads;
    PositionStateListPtr setupStates;
    SearchOptions searchOptions;
    SearchListener* searchListener = nullptr;
    // Guard the stop and ponder flags' changes that a waiting main thread must not miss.
    std::mutex signalMutex;
    bool stopRequested = false;  // "stop" or "quit" came for the running search
    bool stopMayCut = false;     // the search has a move to report: its first iteration is done
    std::condition_variable signal;
};
