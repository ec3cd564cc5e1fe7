// Whole searches on the test pool, recorded by a listener.
#include "search_runner.h"

#include <gtest/gtest.h>

#include <utility>

#include "board/move_text.h"
#include "eval/evaluate.h"
#include "nnue/nnue.h"
#include "platform/clock.h"
#include "search/engine.h"

namespace {

// Builds the evaluation tables and the one-thread pool once, before the first test, and ends with
// a clear so that the first search starts like one after clearSearch().
class SearchEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Eval::buildPieceSquareTables();
        Eval::buildKpkBitbase();
        Eval::buildEndgameRegistry();
        Eval::NNUE::init(testEngine().network, false, Eval::NNUE::DefaultNetworkName);
        testEngine().threads.setThreadCount(1, 16);
        testEngine().threads.clearSearch("<empty>", recorder());
    }
    // Drops the threads while the engine still exists; the engine itself is a static that lives
    // until program exit.
    void TearDown() override { testEngine().threads.setThreadCount(0, 0); }
};

// The initializer registers the environment during static initialization, before the tests are
// run. Googletest takes ownership of the object, so nothing here deletes it.
const auto* const Environment = ::testing::AddGlobalTestEnvironment(new SearchEnvironment);

}  // namespace

Engine& testEngine() {
    // Built on the first call, so no other static can reach it too early, and shared by all later
    // callers.
    static Engine engine;
    return engine;
}

SearchLimits depthLimit(int depth) {
    SearchLimits limits;
    limits.depth = depth;
    return limits;
}

SearchOptions testOptions() {
    SearchOptions options;
    options.useNnue = false;
    return options;
}

void startSearchOn(Engine& engine, SearchListener& listener, const GameSetup& game, const SearchLimits& limits,
                   const SearchOptions& options, bool ponder) {
    // One state for the FEN position and one more for each move played: two moves leave three
    // states.
    PositionStateListPtr states = std::make_unique<PositionStateList>(1);
    Position pos;
    pos.setFromFen(game.fen, false, &states->back(), nullptr);
    for (const std::string& text : game.moves) {
        const Move m = moveFromText(pos, text);
        EXPECT_NE(m, NoMove) << text;
        states->emplace_back();
        pos.makeMove(m, states->back());
    }
    SearchLimits started = limits;
    // Stamped after the moves are replayed, so the setup does not count against the clock. The
    // caller's limits stay unchanged because this is a copy.
    started.startTime = now();  // as `go` does
    engine.threads.startSearch(pos, states, started, options, ponder, listener);
}

void startSearch(const GameSetup& game, const SearchLimits& limits, const SearchOptions& options, bool ponder) {
    // Must come before the start: it drops leftovers, such as reports made while clearing, and a
    // later call could swallow the new search's first reports.
    recorder().take();
    startSearchOn(testEngine(), recorder(), game, limits, options, ponder);
}

SearchReport searchReport(const GameSetup& game, const SearchLimits& limits, const SearchOptions& options) {
    startSearch(game, limits, options);
    // Taking the reports before the search has finished could miss the best move.
    testEngine().threads.waitForSearchFinished();
    return recorder().take();
}

std::string firstMoveText(const PvLine& line) { return line.pv.empty() ? "" : moveToText(line.pv[0], line.chess960); }

// With no best move or with two, the placeholder equals no move's text, so a test that expects a
// certain move fails.
std::string SearchReport::bestMoveText() const {
    return bestMoves.size() == 1 ? moveToText(bestMoves[0].best, bestMoves[0].chess960) : "(missing or repeated)";
}

// Reports can arrive while the test thread calls take(), hence the lock here and in the other
// recording callbacks. The same lines are kept twice: a depth 4 search with three lines per
// iteration gives 4 blocks and 12 lines.
void RecordingListener::onPvLines(const std::vector<PvLine>& lines) {
    std::lock_guard<std::mutex> lock(mutex);
    report.order.push_back(SearchReport::Lines);
    report.blocks.push_back(lines);
    report.lines.insert(report.lines.end(), lines.begin(), lines.end());
}

void RecordingListener::onNoLegalMoves(Value score) {
    std::lock_guard<std::mutex> lock(mutex);
    report.order.push_back(SearchReport::NoLegalMoves);
    report.noLegalMoves.push_back(score);
}

void RecordingListener::onCurrentMove(const CurrentMove& current) {
    std::lock_guard<std::mutex> lock(mutex);
    report.order.push_back(SearchReport::Current);
    report.currentMoves.push_back(current);
}

void RecordingListener::onBestMove(const BestMove& best) {
    std::lock_guard<std::mutex> lock(mutex);
    report.order.push_back(SearchReport::Best);
    report.bestMoves.push_back(best);
}

void RecordingListener::onPerftMove(Move move, std::uint64_t count, bool) {
    std::lock_guard<std::mutex> lock(mutex);
    report.order.push_back(SearchReport::PerftCount);
    report.perftCounts.emplace_back(move, count);
}

void RecordingListener::onPerftTotal(std::uint64_t total, bool stopped) {
    std::lock_guard<std::mutex> lock(mutex);
    report.order.push_back(SearchReport::PerftEnd);
    report.perftTotals.emplace_back(total, stopped);
}

void RecordingListener::onPerftRefused(Depth, Depth) {
    std::lock_guard<std::mutex> lock(mutex);
    report.order.push_back(SearchReport::PerftRefusal);
    ++report.perftRefusals;
}

void RecordingListener::onEvaluationInUse(bool network, const std::string&) {
    std::lock_guard<std::mutex> lock(mutex);
    report.order.push_back(SearchReport::Evaluation);
    report.evaluationsInUse.push_back(network);
}

void RecordingListener::onTablebasesFound(std::size_t count) {
    std::lock_guard<std::mutex> lock(mutex);
    report.order.push_back(SearchReport::Tablebases);
    report.tablebasesFound.push_back(count);
}

// Leaves the report untouched and so needs no lock.
void RecordingListener::onNetworkMissing(const std::string& evalFile, const std::string& why) {
    ADD_FAILURE() << "network " << evalFile << " missing: " << why;
}

void RecordingListener::onDamagedTable(const std::string& path, Tablebases::TableDamage) {
    ADD_FAILURE() << "damaged table " << path;
}

// Reads and empties the report under one lock, so a report arriving meanwhile lands either in this
// result or in the next, never in both. A test can thus take the lines of a waiting search first
// and its best move afterwards.
SearchReport RecordingListener::take() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(report, SearchReport());
}

RecordingListener& recorder() {
    static RecordingListener listener;
    return listener;
}

// Passes the same path as SetUp, which also undoes a tablebase directory set by a test.
void clearSearch() {
    testEngine().threads.clearSearch("<empty>", recorder());
}
