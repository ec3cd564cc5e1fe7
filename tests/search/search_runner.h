// Runs whole searches through an engine's thread pool, as the command loop does, and records
// what they report. The engine's pool is created once for the search tests (see search_runner.cpp).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "board/position.h"
#include "search/search_limits.h"
#include "search/search_listener.h"
#include "search/search_options.h"

class Engine;

// The engine the search tests run on.
Engine& testEngine();

// The game: a FEN, then moves in coordinate notation.
struct GameSetup {
    std::string fen;
    std::vector<std::string> moves;
};

// Limits of a search to the given depth.
SearchLimits depthLimit(int depth);

// Options for the tests: the classical evaluation, so no network is needed.
SearchOptions testOptions();

// Everything one search reported, in the order of the reports.
struct SearchReport {
    enum Kind { Lines, NoLegalMoves, Current, Best, PerftCount, PerftEnd, PerftRefusal, Evaluation, Tablebases };
    std::vector<Kind> order;
    std::vector<std::vector<PvLine>> blocks;  // each onPvLines call
    std::vector<PvLine> lines;                // the blocks' lines one after the other
    std::vector<Value> noLegalMoves;
    std::vector<CurrentMove> currentMoves;
    std::vector<BestMove> bestMoves;
    std::vector<std::pair<Move, std::uint64_t>> perftCounts;
    std::vector<std::pair<std::uint64_t, bool>> perftTotals;
    int perftRefusals = 0;
    std::vector<bool> evaluationsInUse;  // true for the network
    std::vector<std::size_t> tablebasesFound;

    // The text of the one best move, or "(missing or repeated)".
    std::string bestMoveText() const;
};

// Keeps every report; safe to read while a search runs.
class RecordingListener final : public SearchListener {
public:
    void onPvLines(const std::vector<PvLine>& lines) override;
    void onNoLegalMoves(Value score) override;
    void onCurrentMove(const CurrentMove& current) override;
    void onBestMove(const BestMove& best) override;
    void onPerftMove(Move move, std::uint64_t count, bool chess960) override;
    void onPerftTotal(std::uint64_t total, bool stopped) override;
    void onPerftRefused(Depth depth, Depth maxDepth) override;
    void onEvaluationInUse(bool network, const std::string& evalFile) override;
    void onTablebasesFound(std::size_t count) override;
    // The search tests need neither: a report of them fails the test.
    void onNetworkMissing(const std::string& evalFile, const std::string& why) override;
    void onDamagedTable(const std::string& path, Tablebases::TableDamage damage) override;

    // What was reported since the last call.
    SearchReport take();

private:
    std::mutex mutex;
    SearchReport report;
};

// The listener of the searches started here.
RecordingListener& recorder();

// Starts the search of `game` on the engine's pool, timed from now, and returns at once; it
// reports to `listener`.
void startSearchOn(Engine& engine, SearchListener& listener, const GameSetup& game, const SearchLimits& limits,
                   const SearchOptions& options, bool ponder = false);

// Starts the search of `game` on the test engine, timed from now, and returns at once; it
// reports to recorder(), which forgets what it held.
void startSearch(const GameSetup& game, const SearchLimits& limits, const SearchOptions& options = testOptions(),
                 bool ponder = false);

// Starts a search, waits for it to finish and returns its reports.
SearchReport searchReport(const GameSetup& game, const SearchLimits& limits,
                          const SearchOptions& options = testOptions());

// The text of a line's first move.
std::string firstMoveText(const PvLine& line);

// Clears the table and histories so that a search repeats exactly.
void clearSearch();
