// Engines in one process share nothing that a search changes: searched side by side on threads
// of their own, each gives exactly the tree it gives alone.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "nnue/nnue.h"
#include "search/engine.h"
#include "search_runner.h"

namespace {

struct EngineRun {
    const char* name;
    GameSetup game;
    SearchLimits limits;
    bool network;
};

struct Outcome {
    std::uint64_t nodes = 0;
    std::string bestMove;
    std::size_t lines = 0;
};

SearchLimits nodeLimit(int nodes) {
    SearchLimits limits;
    limits.nodes = nodes;
    return limits;
}

// The run on a fresh one-thread engine; a network run evaluates with `network`'s weights, which
// every engine shares.
Outcome searchOnFreshEngine(const EngineRun& run, const Eval::NNUE::NetworkChoice& network) {
    auto engine = std::make_unique<Engine>();
    RecordingListener listener;
    engine->threads.setThreadCount(1, 16);
    engine->threads.clearSearch("<empty>", listener);
    SearchOptions options = testOptions();
    if (run.network) {
        engine->network = network;
        options.useNnue = true;
    }
    startSearchOn(*engine, listener, run.game, run.limits, options);
    engine->threads.waitForSearchFinished();
    const SearchReport report = listener.take();
    return {engine->threads.totalNodes(), report.bestMoveText(), report.lines.size()};
}

TEST(TwoEngines, SideBySideEachSearchesAsItDoesAlone) {
    Eval::NNUE::NetworkChoice network;
    Eval::NNUE::init(network, true, Eval::NNUE::DefaultNetworkName);
    const EngineRun runs[] = {
        {"classical to depth 9", {StartFen, {"e2e4", "c7c5"}}, depthLimit(9), false},
        {"network to 60000 nodes",
         {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", {}},
         nodeLimit(60000),
         true},
        {"classical endgame to 40000 nodes", {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {}}, nodeLimit(40000), false},
    };
    const std::size_t count = std::size(runs);

    std::vector<Outcome> alone;
    for (const EngineRun& run : runs)
        alone.push_back(searchOnFreshEngine(run, network));

    std::vector<Outcome> together(count);
    // All start together, so that the searches overlap. A mutex and a condition variable, not
    // std::latch: the latch's wait once slept for ever in the Windows build under Wine.
    std::mutex startMutex;
    std::condition_variable allArrived;
    std::size_t arrived = 0;
    auto arriveAndWait = [&] {
        std::unique_lock<std::mutex> lock(startMutex);
        if (++arrived == count)
            allArrived.notify_all();
        else
            allArrived.wait(lock, [&] { return arrived == count; });
    };
    std::vector<std::thread> drivers;
    for (std::size_t i = 0; i < count; ++i)
        drivers.emplace_back([&, i] {
            arriveAndWait();
            together[i] = searchOnFreshEngine(runs[i], network);
        });
    for (std::thread& driver : drivers)
        driver.join();

    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_GT(alone[i].nodes, 0u) << runs[i].name;
        EXPECT_EQ(together[i].nodes, alone[i].nodes) << runs[i].name;
        EXPECT_EQ(together[i].bestMove, alone[i].bestMove) << runs[i].name;
        EXPECT_EQ(together[i].lines, alone[i].lines) << runs[i].name;
    }
}

}  // namespace
