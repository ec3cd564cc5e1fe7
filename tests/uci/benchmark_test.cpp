/*
 * Checks the UCI lines that buildBenchList makes from the words of a bench command, and the text
 * of benchSummary. The list cases go through benchList, which builds a position, an engine and an
 * option table, hands over the words and gives back the list and the refusal. The lines are
 * compared as text and are not run. Their order matters as much as their content, because a
 * setoption line acts on the positions after it. Cases with a positions file write it to the
 * temporary directory, pass its path as the fourth word and remove it at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "search/engine.h"
#include "uci/benchmark.h"
#include "uci/engine_options.h"

namespace {

// The list for the words; `refused` receives the refusal, if any.
std::vector<std::string> benchList(const std::string& words, const std::string& fen = StartFen,
                                   std::string* refused = nullptr) {
    // The position is handed the addresses of a state record and an owner, so both are declared
    // before it and are destroyed after it.
    PositionStateList states(1);
    PositionOwner owner;
    Position pos;
    pos.setFromFen(fen, false, &states.back(), &owner);
    std::istringstream is(words);
    Engine engine;  // the options act on it
    OptionTable options;
    fillOptions(options, engine);
    std::string refusal;
    std::vector<std::string> list = buildBenchList(pos, options, is, refusal);
    // A caller that passes no pointer expects its words to be accepted, so the helper itself
    // checks for an empty refusal. Tests of refused words must pass `refused`, or they fail here.
    if (refused)
        *refused = refusal;
    else
        EXPECT_EQ(refusal, "") << words;
    return list;
}

// With a start of 0, rfind can match only at the first character, so the prefix found further
// along the line does not count.
bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The lines that run a search or an evaluation, in order.
std::vector<std::string> searchLines(const std::vector<std::string>& list) {
    // "go " covers depth, nodes, movetime and perft alike. Position and setoption lines drop out,
    // so the size of the result is the number of positions run.
    std::vector<std::string> result;
    for (const std::string& line : list)
        if (startsWith(line, "go ") || startsWith(line, "eval"))
            result.push_back(line);
    return result;
}

// With switches at 0, 47 and 49, the positions are entries 1 to 46 and entry 48: 46 + 1 = 47.
// Adding a position moves these indexes and the counts of 47 in the tests below.
TEST(BenchPositions, FortySevenPositionsBetweenChess960Switches) {
    EXPECT_STREQ(BenchPositions[0], "setoption name UCI_Chess960 value false");
    EXPECT_STREQ(BenchPositions[47], "setoption name UCI_Chess960 value true");
    EXPECT_STREQ(BenchPositions[49], "setoption name UCI_Chess960 value false");
    EXPECT_EQ(std::count_if(std::begin(BenchPositions), std::end(BenchPositions),
                            [](const char* e) { return std::string(e).find("setoption") == std::string::npos; }),
              47);
}

TEST(BuildBenchList, DefaultsSearchEveryPositionToDepth13AlternatingEvaluations) {
    const std::vector<std::string> list = benchList("");
    // Fatal, because the fixed indexes 0 to 3 are read next.
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list[0], "setoption name Threads value 1");
    EXPECT_EQ(list[1], "setoption name Hash value 16");
    EXPECT_EQ(list[2], "ucinewgame");
    EXPECT_EQ(list[3], "setoption name UCI_Chess960 value false");
    // The 47th position has index 46, which is even, so the alternation ends on the classical
    // evaluation. This closing line is what leaves the option on true after the run.
    EXPECT_EQ(list.back(), "setoption name Use NNUE value true");

    const std::vector<std::string> searches = searchLines(list);
    EXPECT_EQ(searches.size(), 47u);
    EXPECT_TRUE(std::all_of(searches.begin(), searches.end(), [](auto& l) { return l == "go depth 13"; }));

    // Each position is preceded by its evaluation switch: classical first, then the network.
    int k = 0;
    // k counts positions, not lines, so the setoption entries among the positions do not shift the
    // alternation. The read at i + 1 relies on the closing setoption line standing after the last
    // search.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!startsWith(list[i], "position fen "))
            continue;
        ASSERT_GE(i, 1u);
        EXPECT_EQ(list[i - 1], k % 2 == 0 ? "setoption name Use NNUE value false" : "setoption name Use NNUE value true")
            << list[i];
        EXPECT_EQ(list[i + 1], "go depth 13");
        ++k;
    }
    EXPECT_EQ(k, 47);
    // An entry that carries moves must arrive whole, with the moves still behind the FEN.
    EXPECT_NE(std::find(list.begin(), list.end(),
                        "position fen 2K5/p7/7P/5pR1/8/5k2/r7/8 w - - 0 1 moves g5g6 f3e3 g6g5 e3f3"),
              list.end());
}

TEST(BuildBenchList, WordsChooseSizeThreadsLimitAndEvaluation) {
    const struct {
        // The words are hash size, threads, limit, positions, limit type and evaluation. The list
        // names the threads first, so "64 4 ..." gives Threads 4 in list[0] and Hash 64 in
        // list[1].
        const char* words;
        const char* threads;
        const char* hash;
        const char* search;
        // A null pointer skips the check, as in the cases whose words name no evaluation.
        const char* nnueSwitch;  // the switch before every position, or empty for none
    } cases[] = {
        {"64 4 5000 default movetime", "setoption name Threads value 4", "setoption name Hash value 64",
         "go movetime 5000", nullptr},
        {"16 1 1 default eval", "setoption name Threads value 1", "setoption name Hash value 16", "eval", nullptr},
        {"32 2 100000 default nodes classical", "setoption name Threads value 2", "setoption name Hash value 32",
         "go nodes 100000", "setoption name Use NNUE value false"},
        {"16 1 5 default perft NNUE", "setoption name Threads value 1", "setoption name Hash value 16",
         "go perft 5", "setoption name Use NNUE value true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        const std::vector<std::string> list = benchList(c.words);
        EXPECT_EQ(list[0], c.threads);
        EXPECT_EQ(list[1], c.hash);
        const std::vector<std::string> searches = searchLines(list);
        EXPECT_EQ(searches.size(), 47u);
        EXPECT_TRUE(std::all_of(searches.begin(), searches.end(), [&](auto& l) { return l == c.search; }));
        if (!c.nnueSwitch)
            continue;
        for (std::size_t i = 1; i < list.size(); ++i)
            if (startsWith(list[i], "position fen ")) {
                if (*c.nnueSwitch)
                    EXPECT_EQ(list[i - 1], c.nnueSwitch);
                else
                    EXPECT_EQ(list[i - 1].find("Use NNUE"), std::string::npos);
            }
    }
}

TEST(BuildBenchList, CurrentTakesTheLoopPosition) {
    // buildBenchList receives the position and not this text, so the FEN must be spelled exactly
    // as the position writes itself.
    const std::string fen = "8/8/8/5N2/8/p7/8/2NK3k w - - 0 1";
    // A single position is the first of the alternation and so gets the classical evaluation. The
    // Chess960 switches belong to the default positions and do not appear here.
    const std::vector<std::string> expected = {
        "setoption name Threads value 4", "setoption name Hash value 64", "ucinewgame",
        "setoption name Use NNUE value false", "position fen " + fen, "go movetime 5000",
        "setoption name Use NNUE value true"};
    EXPECT_EQ(benchList("64 4 5000 current movetime", fen), expected);
}

TEST(BuildBenchList, FileEntriesSkipBlankLinesAndPassSetoptionThrough) {
    const std::string path = ::testing::TempDir() + "corvatine_bench_positions.txt";
    {
        // The inner block closes the file, so its text is on disk before benchList opens it.
        std::ofstream file(path);
        file << "8/8/8/8/8/6k1/6p1/6K1 w - -\n\n"
             << "setoption name UCI_Chess960 value true\r\n"
             << "\r\n"
             << "7k/7P/6K1/8/3B4/8/8/8 b - - moves h8g8\n";
    }
    // The carriage returns are gone, and a line holding only one counts as blank. The setoption
    // line takes no evaluation switch and no search, and does not advance the alternation: the
    // first position gets false, the second true. The FENs keep their missing move counters.
    const std::vector<std::string> expected = {
        "setoption name Threads value 1", "setoption name Hash value 16", "ucinewgame",
        "setoption name Use NNUE value false", "position fen 8/8/8/8/8/6k1/6p1/6K1 w - -", "go depth 3",
        "setoption name UCI_Chess960 value true",
        "setoption name Use NNUE value true", "position fen 7k/7P/6K1/8/3B4/8/8/8 b - - moves h8g8", "go depth 3",
        "setoption name Use NNUE value true"};
    EXPECT_EQ(benchList("16 1 3 " + path), expected);
    std::remove(path.c_str());
}

// A line of a positions file that is no position refuses the run, naming the file and the line:
// run, it would search the position before it under its name.
TEST(BuildBenchList, FileLineThatIsNoPositionRefusesTheRun) {
    const std::string path = ::testing::TempDir() + "corvatine_bench_refused.txt";
    // The castling field names the rooks by their files, h and f, so this line has to be read in
    // the mode that the setoption line before it switches on.
    const std::string chess960 = "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1";
    const struct {
        const char* name;
        std::string lines;
        // A closing '*' means that only the text before it is compared, which leaves the reason
        // for the bad FEN open.
        std::string refusal;  // empty: the file runs
    } cases[] = {
        {"second line no FEN", std::string(StartFen) + "\nnot a fen\n",
         "bench: " + path + " line 2 is no position: expected placement, side to move, castling and en passant fields"},
        {"blank lines count", std::string(StartFen) + "\n\n\n8/8/8/8/8/8/8/8 w - - 0 1\n", "bench: " + path + " line 4 is no position: *"},
        {"bad FEN before its moves", "8/8/8/9/8/8/8/8 w - - 0 1 moves e2e4\n", "bench: " + path + " line 1 is no position: *"},
        {"Chess960 castling after the switch", "setoption name UCI_Chess960 value true\n" + chess960 + "\n", ""},
        {"setoption lines are no positions", "setoption name Hash value 32\n" + std::string(StartFen) + "\n", ""},
    };
    for (const auto& c : cases) {
        // The temporary stream closes at the end of this statement, before the file is read, and
        // opening it again truncates what the previous case wrote.
        std::ofstream(path) << c.lines;
        std::string refusal;
        const std::vector<std::string> list = benchList("16 1 3 " + path, StartFen, &refusal);
        if (c.refusal.empty()) {
            EXPECT_EQ(refusal, "") << c.name;
            EXPECT_EQ(searchLines(list).size(), 1u) << c.name;
        } else if (c.refusal.back() == '*')
            EXPECT_EQ(refusal.rfind(c.refusal.substr(0, c.refusal.size() - 1), 0), 0u) << c.name << ": " << refusal;
        else
            EXPECT_EQ(refusal, c.refusal) << c.name;
        // A good first line does not survive a bad second one: the whole list is empty, so no part
        // of the file is searched.
        if (!c.refusal.empty()) {
            EXPECT_TRUE(list.empty()) << c.name;
        }
    }
    std::remove(path.c_str());
}

TEST(BenchSummary, CountsAtLeastOneMillisecond) {
    const struct {
        // One millisecond is added to the elapsed time, which also keeps the division off zero.
        // 1999 becomes 2000, and 5000000 * 1000 / 2000 = 2500000 nodes per second; 0 becomes 1, so
        // 7 nodes give 7000.
        TimePoint elapsed;
        std::uint64_t nodes;
        const char* time;
        const char* nps;
    } cases[] = {{0, 0, "1", "0"}, {0, 7, "1", "7000"}, {1999, 5000000, "2000", "2500000"}};
    for (const auto& c : cases)
        EXPECT_EQ(benchSummary(c.elapsed, c.nodes), std::string("\n===========================\nTotal time (ms) : ") + c.time +
                                                        "\nNodes searched  : " + std::to_string(c.nodes) +
                                                        "\nNodes/second    : " + c.nps)
            << c.elapsed;
}

// Every word is checked first: a refused one is named with what is allowed, and nothing runs.
TEST(BuildBenchList, RefusedWordsRunNothing) {
    // The upper bound of the limit depends on the limit type, which comes two words later: 245 for
    // depth, also when no type is given, 246 for perft, and the largest signed 64-bit number for
    // nodes. Names are matched with their case, so "Depth" and "Classical" are refused. A number
    // must fill its whole word, which rules out "16MB" and "1.5".
    const struct {
        const char* words;
        const char* refusal;
    } cases[] = {
        {"16 1 3 default Depth",
         "bench: limit type 'Depth' refused, allowed depth, nodes, movetime, perft or eval"},
        {"16 1 3 default bogus", "bench: limit type 'bogus' refused, allowed depth, nodes, movetime, perft or eval"},
        {"16 1 3 default depth Classical", "bench: evaluation 'Classical' refused, allowed mixed, classical or NNUE"},
        {"0", "bench: hash size '0' refused, allowed a whole number from 1 to 33554432"},
        {"16MB", "bench: hash size '16MB' refused, allowed a whole number from 1 to 33554432"},
        {"16 0", "bench: thread count '0' refused, allowed a whole number from 1 to 512"},
        {"16 1.5", "bench: thread count '1.5' refused, allowed a whole number from 1 to 512"},
        {"16 1 0", "bench: limit '0' refused, allowed a whole number from 1 to 245"},
        {"16 1 abc", "bench: limit 'abc' refused, allowed a whole number from 1 to 245"},
        {"16 1 247 default perft", "bench: limit '247' refused, allowed a whole number from 1 to 246"},
        {"16 1 -5 default nodes", "bench: limit '-5' refused, allowed a whole number from 1 to 9223372036854775807"},
        {"16 1 3 /nonexistent/corvatine/positions.txt",
         "bench: positions '/nonexistent/corvatine/positions.txt' refused, allowed default, current or the name of a "
         "file that can be read"},
        {"16 1 3 default depth mixed extra",
         "bench: word 'extra' refused, allowed at most six: hash size, threads, limit, positions, limit type, "
         "evaluation"},
    };
    for (const auto& c : cases) {
        std::string refused;
        EXPECT_TRUE(benchList(c.words, StartFen, &refused).empty()) << c.words;
        EXPECT_EQ(refused, c.refusal) << c.words;
    }
}

}  // namespace
