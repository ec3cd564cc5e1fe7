// End-to-end: what a search prints - its info lines, MultiPV blocks and best move.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "search_session.h"

namespace {

TEST(SearchOutput, DepthOneRunsOneIterationAndReportsItsMove) {
    SearchSession engine;
    engine.send("position startpos");
    SearchSession::Reply r = engine.search("go depth 1");
    ASSERT_TRUE(r.found);
    std::vector<std::string> info = infoLines(r.lines);
    ASSERT_EQ(info.size(), 1u) << r.last();
    EXPECT_TRUE(std::regex_match(info[0], pvLinePattern())) << info[0];
    EXPECT_EQ(info[0].rfind("info depth 1 seldepth 1 multipv 1 score cp ", 0), 0u) << info[0];
    EXPECT_EQ(info[0].find("hashfull"), std::string::npos) << "hashfull only after a second";

    const std::string pvMove = firstPvMove(info[0]);
    ASSERT_FALSE(pvMove.empty());
    EXPECT_EQ(bestMoveOf(r.last()), pvMove);
    // No promotion letter is allowed for, since no pawn can promote within two plies of the
    // starting position. The ponder move is optional because a line of one move has none to offer.
    EXPECT_TRUE(std::regex_match(r.last(), std::regex("bestmove [a-h][1-8][a-h][1-8]( ponder [a-h][1-8][a-h][1-8])?")))
        << r.last();

    // A second go without a new position searches the same root again.
    SearchSession::Reply again = engine.search("go depth 1");
    ASSERT_TRUE(again.found);
    EXPECT_EQ(infoLines(again.lines).size(), 1u);
}

TEST(SearchOutput, RootWithoutMovesReportsDepthZeroAndNoMove) {
    const struct { const char* position; const char* go; const char* info; } cases[] = {
        {"position fen 7k/5KQ1/8/8/8/8/8/8 b - - 0 1", "go depth 5", "info depth 0 score mate 0"},  // mated
        {"position fen 7k/5K2/6Q1/8/8/8/8/8 b - - 0 1", "go depth 5", "info depth 0 score cp 0"},   // stalemate
        {"position fen 7k/5KQ1/8/8/8/8/8/8 b - - 0 1", "go infinite", "info depth 0 score mate 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.position) + " / " + c.go);
        SearchSession engine;
        engine.send(c.position);
        engine.send(c.go);
        std::vector<std::string> early;
        if (std::string(c.go) == "go infinite") {
            // Even with nothing to search, infinite analysis answers only "stop".
            SearchSession::Reply waiting = engine.until("bestmove", 1000);
            EXPECT_FALSE(waiting.found);
            early = waiting.lines;
            engine.send("stop");
        }
        SearchSession::Reply r = engine.until("bestmove");
        ASSERT_TRUE(r.found);
        // The info line may come before or after the stop, so both parts are joined and exactly
        // one such line is expected in the whole.
        r.lines.insert(r.lines.begin(), early.begin(), early.end());
        EXPECT_EQ(infoLines(r.lines), std::vector<std::string>{c.info});
        EXPECT_EQ(r.last(), "bestmove (none)");
    }
}

TEST(SearchOutput, MultiPvPrintsOneLinePerRootMoveUpToTheOption) {
    // lines is the smaller of the option and the number of legal moves. In the second position the
    // king on a1 can take the rook on a2 or step to b1, while b2 lies on the rook's rank, so
    // MultiPV 3 gives 2 lines.
    const struct { const char* position; int multiPv; int depth; int lines; } cases[] = {
        {"position startpos", 3, 5, 3},
        {"position fen k7/8/8/8/8/8/r7/K7 w - - 0 1", 3, 4, 2},  // only two legal moves
        {"position startpos moves e2e4", 1, 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        SearchSession engine;
        engine.send("setoption name MultiPV value " + std::to_string(c.multiPv));
        engine.send(c.position);
        SearchSession::Reply r = engine.search("go depth " + std::to_string(c.depth));
        ASSERT_TRUE(r.found);
        std::vector<std::string> info = infoLines(r.lines);
        // Each depth from 1 prints one block: 5 depths of 3 lines make 15. An additional info
        // line, such as one for a score outside the search window, would break this count and the
        // index arithmetic below.
        ASSERT_EQ(info.size(), std::size_t(c.depth * c.lines));
        for (std::size_t i = 0; i < info.size(); ++i) {
            EXPECT_TRUE(std::regex_match(info[i], pvLinePattern())) << info[i];
            // Index 7 with 3 lines a block is depth 7 / 3 + 1 = 3 and multipv 7 % 3 + 1 = 2.
            EXPECT_EQ(field(info[i], "depth"), long(i) / c.lines + 1) << info[i];
            EXPECT_EQ(field(info[i], "multipv"), long(i) % c.lines + 1) << info[i];
        }
        // The last block: distinct first moves, best first, the first of them reported.
        std::set<std::string> firstMoves;
        long long previous = 1 << 30;
        for (std::size_t i = info.size() - c.lines; i < info.size(); ++i) {
            const std::string pvMove = firstPvMove(info[i]);
            ASSERT_FALSE(pvMove.empty());
            firstMoves.insert(pvMove);
            if (i == info.size() - c.lines) {
                EXPECT_EQ(bestMoveOf(r.last()), pvMove);
            }
            // Mate scores carry no cp field and are left out of the order check.
            if (info[i].find(" score cp ") != std::string::npos) {
                EXPECT_LE(field(info[i], "cp"), previous) << info[i];
                previous = field(info[i], "cp");
            }
        }
        // The set drops repeated moves, so its size reaches the number of lines only if the first
        // moves all differ.
        EXPECT_EQ(firstMoves.size(), std::size_t(c.lines));
    }
}

TEST(SearchOutput, ShowWdlAddsThreeFiguresToEveryLine) {
    SearchSession engine;
    engine.send("setoption name UCI_ShowWDL value true");
    engine.send("position startpos");
    SearchSession::Reply r = engine.search("go depth 4");
    ASSERT_TRUE(r.found);
    std::vector<std::string> info = infoLines(r.lines);
    ASSERT_EQ(info.size(), 4u);
    for (const std::string& line : info) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(line, m, std::regex(" score cp -?[0-9]+ wdl ([0-9]+) ([0-9]+) ([0-9]+) ")))
            << line;
        // The figures are win, draw and loss in parts per thousand, so rounding must not lose or
        // add a unit.
        EXPECT_EQ(std::stoi(m[1]) + std::stoi(m[2]) + std::stoi(m[3]), 1000) << line;
    }
}

// A list that names no legal move would leave the root empty and report a mate or stalemate
// that is not there: every move is searched instead, and the interface is told.
TEST(SearchOutput, SearchmovesRestrictTheRoot) {
    // An empty set marks the rows in which no restriction remains; the check then asks just for a
    // well-formed move.
    const std::set<std::string> any;
    const std::string allMoves = "info string go: searchmoves names no legal move here; every move is searched";
    const struct { const char* go; std::set<std::string> allowed; bool told; } cases[] = {
        {"go depth 6 searchmoves e2e4 d2d4", {"e2e4", "d2d4"}, false},
        {"go depth 4 searchmoves a2a3 xx", {"a2a3"}, false},   // a word that is no move matches nothing
        {"go depth 4 searchmoves g1f3 g1f3", {"g1f3"}, false},
        {"go depth 4 searchmoves e1g1", any, true},            // not legal here
        {"go depth 4 searchmoves e2e5", any, true},
        {"go depth 5 searchmoves zz e7e5", any, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go);
        SearchSession engine;
        engine.send("position startpos");
        SearchSession::Reply r = engine.search(c.go);
        ASSERT_TRUE(r.found);
        EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), allMoves), c.told ? 1 : 0);
        ASSERT_FALSE(infoLines(r.lines).empty());
        // field reads the depth out of the go command as well, so the expected value comes from
        // the row itself: 6 for the first.
        EXPECT_EQ(field(infoLines(r.lines).back(), "depth"), field(c.go, "depth"));
        if (c.allowed.empty()) {
            EXPECT_TRUE(std::regex_match(r.last(), std::regex("bestmove [a-h][1-8][a-h][1-8].*"))) << r.last();
            continue;
        }
        EXPECT_TRUE(c.allowed.count(bestMoveOf(r.last()))) << r.last();
        // The info lines of all depths are checked, since a move outside the list could lead at a
        // lower depth and be gone by the last.
        for (const std::string& line : infoLines(r.lines)) {
            const std::string pvMove = firstPvMove(line);
            ASSERT_FALSE(pvMove.empty()) << line;
            EXPECT_TRUE(c.allowed.count(pvMove)) << line;
        }
    }
}

TEST(SearchOutput, Chess960CastlingIsWrittenAsKingTakesRook) {
    // In Chess960 mode castling is the king taking its own rook; the two-square step is no move.
    SearchSession engine;
    engine.send("setoption name UCI_Chess960 value true");
    engine.send("position fen 1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    // e1g1 matches no move here, so the root holds the two castlings. The black rook on b8 attacks
    // b1, but the king goes over d1 to c1 and does not touch that square, so e1a1 is legal too.
    // The check accepts either, which keeps it independent of the evaluation.
    SearchSession::Reply r = engine.search("go depth 1 searchmoves e1h1 e1a1 e1g1");
    ASSERT_TRUE(r.found);
    EXPECT_TRUE(bestMoveOf(r.last()) == "e1h1" || bestMoveOf(r.last()) == "e1a1") << r.last();
}

}  // namespace
