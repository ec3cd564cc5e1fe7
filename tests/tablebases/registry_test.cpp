/*
 * Checks what loading a path list does to the table registry: which tables count, where their
 * files may lie, what a reload drops, and whether racing first probes agree with sequential ones.
 * All tests share one registry and one reporter, so each init changes what later probes see. Tests
 * that probe before any init of their own need the real directory to be loaded once
 * REQUIRE_TEST_TABLES() has passed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "board/position.h"
#include "platform/file_paths.h"
#include "tablebase_test_support.h"
#include "tablebases/tablebases.h"

namespace {

using namespace Tablebases;

// The table counts that loading the path list reports.
std::vector<std::size_t> initReports(const std::string& paths) {
    // Drops counts left by earlier loads. An empty result then means that nothing was reported,
    // while {0} means a report of no tables.
    tableReports().takeFound();
    init(testTables(), paths, tableReports());
    return tableReports().takeFound();
}

// Each value counts only if its state is not ProbeFailed; a failed probe can look like a draw.
struct Probe {
    ProbeState wdlState;
    int wdl;
    ProbeState dtzState;
    int dtz;
};

Probe probe(const std::string& fen) {
    PositionState st;
    Position pos;
    pos.setFromFen(fen, false, &st, nullptr);
    Probe p;
    p.wdl = probeWdl(testTables(), pos, &p.wdlState);
    p.dtz = probeDtz(testTables(), pos, &p.dtzState);
    return p;
}

// Every name gets a separator and the last one is removed, so {"", "a", ""} with ';' gives ";a;".
// At least one directory is needed, because pop_back on an empty string is undefined.
std::string joined(std::initializer_list<std::string> directories, char separator) {
    std::string list;
    for (const std::string& directory : directories)
        (list += directory) += separator;
    list.pop_back();
    return list;
}

TEST(TablebaseRegistry, NoPathFindsNothingAndSaysNothing) {
    REQUIRE_TEST_TABLES();
    for (const char* paths : {"<empty>", ""}) {
        SCOPED_TRACE(paths);
        // Loads the real tables first, so the checks below show that an empty path clears them.
        init(testTables(), TestTableDirectory, tableReports());
        EXPECT_EQ(initReports(paths), std::vector<std::size_t>{});
        EXPECT_EQ(testTables().largestTableSize(), 0);
        EXPECT_EQ(probe("8/8/8/8/8/8/1R6/k1K5 w - - 0 1").wdlState, ProbeFailed);
    }
}

TEST(TablebaseRegistry, PathsWithoutTablesFindNone) {
    TempDirectory empty("empty");
    // Bare separators still count as a path, so a count of zero is reported, unlike for "" or
    // "<empty>".
    for (const std::string& paths : {empty.path(), empty.path() + "/missing", std::string(";"), std::string(":;:")}) {
        SCOPED_TRACE(paths);
        EXPECT_EQ(initReports(paths), std::vector<std::size_t>{0});
        EXPECT_EQ(testTables().largestTableSize(), 0);
    }
}

TEST(TablebaseRegistry, EveryTableInTheDirectoryIsFound) {
    REQUIRE_TEST_TABLES();
    const std::vector<std::string> codes = presentCodes();
    // Counts pieces: a code has one letter per piece plus the "v", so "KRvK" gives 4 - 1 = 3.
    std::size_t largest = 0;
    for (const std::string& code : codes)
        largest = std::max(largest, code.size() - 1);
    EXPECT_EQ(initReports(TestTableDirectory), std::vector<std::size_t>{codes.size()});
    EXPECT_EQ(testTables().largestTableSize(), int(largest));
}

// Either file of a table may sit in any directory of the list, whatever the separator, spaces
// in names or empty pieces; a table in two directories counts once.
TEST(TablebaseRegistry, TablesAreFoundAcrossSeveralDirectories) {
    REQUIRE_TEST_TABLES();
    TempDirectory wdlOnly("wdl dir");
    TempDirectory dtzOnly("dtz");
    TempDirectory both("both");
    wdlOnly.link("KRvK.rtbw");
    dtzOnly.link("KRvK.rtbz");
    both.link("KRvK.rtbw");
    both.link("KQvK.rtbw");
    // The last separator is ":" on Linux, ";" again on Windows (where ":" is a drive letter's).
    const char lastSeparator = PathListSeparators[std::strlen(PathListSeparators) - 1];
    const std::string lists[] = {
        joined({wdlOnly.path(), dtzOnly.path()}, ';'),
        joined({dtzOnly.path(), wdlOnly.path()}, lastSeparator),
        joined({"", dtzOnly.path(), "", wdlOnly.path(), ""}, ';'),
    };
    for (const std::string& paths : lists) {
        SCOPED_TRACE(paths);
        EXPECT_EQ(initReports(paths), std::vector<std::size_t>{1});
        EXPECT_EQ(testTables().largestTableSize(), 3);
        // The rook on either side maps the same pair of files.
        for (const char* fen : {"8/8/8/8/8/8/1R6/k1K5 w - - 0 1", "8/8/8/8/8/8/1r6/K1k5 b - - 0 1"}) {
            const Probe p = probe(fen);
            EXPECT_EQ(p.wdlState, ProbeOk) << fen;
            EXPECT_EQ(p.wdl, WdlWin) << fen;
            // Not compared with ProbeOk, since a successful DTZ probe may instead say that the
            // best move zeroes.
            EXPECT_NE(p.dtzState, ProbeFailed) << fen;
            EXPECT_GT(p.dtz, 0) << fen;
        }
    }
    // Three linked files make two tables, as KRvK lies in both directories.
    EXPECT_EQ(initReports(joined({both.path(), wdlOnly.path()}, ';')), std::vector<std::size_t>{2});
    // No DTZ file anywhere: the WDL probe works, the DTZ probe fails.
    const Probe p = probe("8/8/8/8/8/8/7Q/k1K5 w - - 0 1");
    EXPECT_EQ(p.wdl, WdlWin);
    EXPECT_EQ(p.dtzState, ProbeFailed);
    EXPECT_EQ(p.dtz, 0);
}

TEST(TablebaseRegistry, InitForgetsTheTablesOfThePreviousPath) {
    REQUIRE_TEST_TABLES();
    TempDirectory one("one");
    one.link("KRvK.rtbw");
    // Shows that the queen table works before the reload, so its failure afterwards comes from
    // init and not from a table that was never there.
    EXPECT_EQ(probe("8/8/8/8/8/8/7Q/k1K5 w - - 0 1").wdlState, ProbeOk);
    init(testTables(), one.path(), tableReports());
    EXPECT_EQ(testTables().largestTableSize(), 3);
    EXPECT_EQ(probe("8/8/8/8/8/8/7Q/k1K5 w - - 0 1").wdlState, ProbeFailed);
    EXPECT_EQ(probe("8/8/8/8/8/8/1R6/k1K5 w - - 0 1").wdlState, ProbeOk);
}

// Kings alone need no table; symmetric material is looked up with either colour to move.
TEST(TablebaseRegistry, SpecialMaterials) {
    REQUIRE_TEST_TABLES();
    const Probe kings = probe("8/8/8/4k3/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(kings.wdlState, ProbeOk);
    EXPECT_EQ(kings.wdl, WdlDraw);
    EXPECT_EQ(kings.dtz, 0);
    for (const char* fen : {"8/8/8/8/3r4/8/1R6/k1K5 w - - 0 1", "8/8/8/8/3R4/8/1r6/K1k5 b - - 0 1"}) {
        const Probe p = probe(fen);
        EXPECT_EQ(p.wdlState, ProbeOk) << fen;
        EXPECT_NE(p.dtzState, ProbeFailed) << fen;
    }
    // The second position is the first with colours swapped, side to move included, so the result
    // for the mover must be the same.
    EXPECT_EQ(probe("8/8/8/8/3r4/8/1R6/k1K5 w - - 0 1").wdl, probe("8/8/8/8/3R4/8/1r6/K1k5 b - - 0 1").wdl);
}

// Threads racing to the first probe of each table map it once and all see the parsed file.
TEST(TablebaseRegistry, ConcurrentFirstProbesAgreeWithSequentialOnes) {
    REQUIRE_TEST_TABLES();
    std::vector<std::string> fens;
    std::mt19937_64 random(3);
    for (const std::string& code : presentCodes())
        for (int i = 0; i < 8; ++i)
            fens.push_back(randomFen(code, random));
    // Failures become 99 and 999, outside the values expected here, so that a failed probe cannot
    // match a draw's 0.
    auto results = [](const std::string& fen) {
        const Probe p = probe(fen);
        return std::make_pair(p.wdlState == ProbeFailed ? 99 : p.wdl, p.dtzState == ProbeFailed ? 999 : p.dtz);
    };
    // Filled before the threads start and only read by them, so it needs no lock; the same holds
    // for fens.
    std::vector<std::pair<int, int>> expected;
    for (const std::string& fen : fens)
        expected.push_back(results(fen));

    init(testTables(), TestTableDirectory, tableReports());  // every table unmapped again
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t i = 0; i < fens.size(); ++i) {
                // Each thread visits every position but starts a quarter of the list further on:
                // with 40 positions, thread 1 begins at 10 and wraps round to 9. The threads thus
                // reach unmapped tables in different orders.
                const std::size_t k = (i + t * fens.size() / 4) % fens.size();
                mismatches += results(fens[k]) != expected[k];
            }
        });
    // Joining first makes the count final and keeps the captured locals alive while the threads
    // use them.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
