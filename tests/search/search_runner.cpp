#include "search_runner.h"

#include <gtest/gtest.h>

#include <sstream>

#include "board/move_text.h"
#include "eval/evaluate.h"
#include "nnue/nnue.h"
#include "platform/clock.h"
#include "search/thread.h"

namespace {

class SearchEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Eval::buildPieceSquareTables();
        Eval::buildKpkBitbase();
        Eval::buildEndgameRegistry();
        Eval::NNUE::init(false, Eval::NNUE::DefaultNetworkName);
        Threads.setThreadCount(1, 16);
        Threads.clearSearch("<empty>");
    }
    void TearDown() override { Threads.setThreadCount(0, 0); }
};

const auto* const Environment = ::testing::AddGlobalTestEnvironment(new SearchEnvironment);

}  // namespace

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

void startSearch(const GameSetup& game, const SearchLimits& limits, const SearchOptions& options, bool ponder) {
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
    started.startTime = now();  // as `go` does
    Threads.startSearch(pos, states, started, options, ponder);
}

std::vector<std::string> searchLines(const GameSetup& game, const SearchLimits& limits,
                                     const SearchOptions& options) {
    ::testing::internal::CaptureStdout();
    startSearch(game, limits, options);
    Threads.waitForSearchFinished();
    return splitLines(::testing::internal::GetCapturedStdout());
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> result;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            result.push_back(line);
    return result;
}

std::string wordAfter(const std::string& line, const std::string& key) {
    std::istringstream stream(line);
    for (std::string word; stream >> word;)
        if (word == key && stream >> word)
            return word;
    return "";
}

void clearSearch() {
    Threads.clearSearch("<empty>");
}
