#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "search/engine.h"
#include "search/transposition_table.h"
#include "search_runner.h"

namespace {

// Gives thread i the first root move `moves[i]` with `scores[i]` and completed depth `depths[i]`.
void setResults(const std::vector<Move>& moves, const std::vector<int>& scores, const std::vector<int>& depths) {
    // The pool's size sets the number of rounds, so each vector needs at least that many elements.
    // The threads must be idle, as nothing here locks their results.
    for (std::size_t i = 0; i < testEngine().threads.size(); ++i) {
        Thread* t = testEngine().threads.at(i);
        t->rootMoves.assign(1, RootMove(moves[i]));
        t->rootMoves[0].score = Value(scores[i]);
        t->completedDepth = depths[i];
    }
}

class ThreadPoolTest : public ::testing::Test {
protected:
    void TearDown() override { testEngine().threads.setThreadCount(1, 16); }
};

}  // namespace

TEST_F(ThreadPoolTest, ThreadCountRecreatesThreadsAndClearsTheirState) {
    testEngine().threads.setThreadCount(4, 1);
    ASSERT_EQ(testEngine().threads.size(), 4u);
    // The second argument of setThreadCount is the table size in MiB: 1 MiB gives 32768 clusters
    // of 32 bytes.
    EXPECT_EQ(testEngine().tt.size(), 32768u);
    EXPECT_EQ(testEngine().tt.hashfull(), 0);
    for (std::size_t i = 0; i < testEngine().threads.size(); ++i) {
        const Thread* t = testEngine().threads.at(i);
        EXPECT_EQ(t->index, i);
        EXPECT_EQ(t->histories.quietHistory[White][fromTo(makeMove(SqE2, SqE4))], 0);
        EXPECT_EQ(t->histories.counterMoves[WhiteKnight][SqF3], NoMove);
        // The move-pair histories start at -1 and not at 0, so zeroing all the tables alike would
        // fail here.
        EXPECT_EQ(t->histories.movePairHistory[0][0][NoPiece][SqA1][WhiteQueen][SqD4], -1);
    }
    EXPECT_EQ(testEngine().threads.main(), testEngine().threads.at(0));
    EXPECT_EQ(testEngine().threads.main()->previousBestScore, InfiniteValue);

    // The helpers are woken and go idle again with the main thread, search after search.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(searchReport({StartFen, {}}, depthLimit(8)).bestMoves.size(), 1u);
    }
}

TEST_F(ThreadPoolTest, BestThreadVote) {
    const Move a = makeMove(SqE2, SqE4), b = makeMove(SqD2, SqD4), c = makeMove(SqG1, SqF3);
    struct Case {
        const char* name;
        std::vector<Move> moves;
        std::vector<int> scores;
        std::vector<int> depths;
        std::size_t best;
    } cases[] = {
        {"agreement keeps the main thread", {a, a, a}, {30, 50, 10}, {10, 12, 9}, 0},
        // min 5: votes a = 19 * 10 = 190; b = 29 * 10 = 290, then + 14 * 10 = 430.
        {"score-weighted depth decides", {a, b, b}, {10, 20, 5}, {10, 10, 10}, 1},
        {"deeper search outweighs a better score", {a, b, c}, {20, 30, 0}, {20, 10, 10}, 0},
        {"a proven win beats the vote", {a, b, b}, {50, 31600, 40}, {20, 5, 20}, 1},
        {"the shorter of two wins", {a, b, c}, {31600, 31700, 31650}, {10, 10, 10}, 1},
        {"the longest defence", {a, b, c}, {-31900, -31700, -31800}, {10, 10, 10}, 1},
        // votes a = 0 (depth 0), b = 14 * 40: more, but a proven loss is never taken by vote.
        {"a proven loss never wins the vote", {a, b, b}, {10, -31600, -31600}, {0, 40, 40}, 0},
        {"a win on the main thread holds", {a, b, b}, {31600, 100, 100}, {5, 30, 30}, 0},
    };
    // Three threads match the three results in each case. A vote is (score - lowest score + 14) *
    // depth, summed per move: in the third case a has 34 * 20 = 680 and b has 44 * 10 = 440, so
    // thread 0 stays.
    testEngine().threads.setThreadCount(3, 1);
    for (const Case& k : cases) {
        setResults(k.moves, k.scores, k.depths);
        EXPECT_EQ(testEngine().threads.bestThread(), testEngine().threads.at(k.best)) << k.name;
    }
}

TEST_F(ThreadPoolTest, SecondSearchWithoutNewPositionKeepsTheGameHistory) {
    // The start position occurs again after four knight moves.
    const GameSetup game{StartFen, {"g1f3", "g8f6", "f3g1", "f6g8"}};
    SearchLimits limits = depthLimit(1);
    searchReport(game, limits);
    EXPECT_TRUE(testEngine().threads.main()->rootPosition.hasRepeated());

    // No state list handed in this time: the one from before stays.
    PositionStateListPtr none;
    PositionState st;
    Position pos;
    // This position carries no earlier moves, so a repetition seen after the second search can
    // only come from the state list kept by the first.
    pos.setFromFen(StartFen, false, &st, nullptr);
    limits.startTime = now();
    testEngine().threads.startSearch(pos, none, limits, testOptions(), false, recorder());
    testEngine().threads.waitForSearchFinished();
    recorder().take();
    EXPECT_TRUE(testEngine().threads.main()->rootPosition.hasRepeated());
}

// A search that must wait for "stop" after reaching its depth keeps no helper searching.
TEST_F(ThreadPoolTest, HelpersEndWhenTheMainThreadReachesItsLimit) {
    testEngine().threads.setThreadCount(3, 1);
    for (bool ponder : {false, true}) {
        SCOPED_TRACE(ponder ? "go ponder depth 3" : "go infinite depth 3");
        SearchLimits limits = depthLimit(3);
        limits.infinite = !ponder;
        startSearch({StartFen, {}}, limits, testOptions(), ponder);
        // Generous: only the order of events counts. The main thread wakes the helpers once it
        // starts, so they are seen to have counted nodes before they are waited for to go idle.
        const TimePoint deadline = now() + 20000;
        auto helper = [&](std::size_t i) { return testEngine().threads.at(i); };
        while ((helper(1)->nodes == 0 || helper(2)->nodes == 0) && now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while ((helper(1)->isBusy() || helper(2)->isBusy()) && now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(helper(1)->isBusy());
        EXPECT_FALSE(helper(2)->isBusy());
        EXPECT_TRUE(testEngine().threads.main()->isBusy()) << "the answer still waits for stop";
        testEngine().threads.stopSearch();
        testEngine().threads.waitForSearchFinished();
        EXPECT_EQ(recorder().take().bestMoves.size(), 1u);
    }
}
