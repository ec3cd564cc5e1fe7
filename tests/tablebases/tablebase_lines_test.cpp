/*
 * Checks the text shown for a position's tablebase results, compared character by character, and
 * that no text appears when the tables cannot apply. Each case goes through linesFor, which also
 * checks that the position is unchanged.
 */
#include <gtest/gtest.h>

#include "board/position.h"
#include "tablebase_test_support.h"
#include "tablebases/tablebases.h"

namespace {

std::string linesFor(const std::string& fen) {
    PositionState st;
    Position pos;
    pos.setFromFen(fen, false, &st, nullptr);
    const std::string lines = Tablebases::tablebaseLines(testTables(), pos);
    EXPECT_EQ(pos.toFen(), fen);
    return lines;
}

TEST(TablebaseLines, ShowWdlAndDtzWithTheirProbeStates) {
    REQUIRE_TEST_TABLES();
    struct Case {
        const char* fen;
        const char* lines;
    };
    // Values are padded on the left to four characters, as in " Win" and "   1"; longer ones such
    // as "Cursed win" simply run on. A failed probe still prints both lines, with "Failed" as the
    // state.
    constexpr Case Cases[] = {
        {"8/8/8/K4Q2/8/8/8/5k2 b - - 0 1", "\nTablebases WDL: Loss (Success)\nTablebases DTZ:  -14 (Success)"},
        {"8/8/8/5r1R/k1K5/8/8/8 w - - 0 1",
         "\nTablebases WDL:  Win (Best move zeroes DTZ)\nTablebases DTZ:    1 (Best move zeroes DTZ)"},
        {"8/q7/P6k/Q7/8/8/8/6K1 w - - 0 1", "\nTablebases WDL: Cursed win (Success)\nTablebases DTZ:  140 (Success)"},
        {"8/q7/P6k/Q7/8/8/6K1/8 b - - 0 1", "\nTablebases WDL: Blessed loss (Success)\nTablebases DTZ: -139 (Success)"},
        {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", "\nTablebases WDL: Draw (Success)\nTablebases DTZ:    0 (Success)"},
        // Five pieces, but no such table in the directory.
        {"4k3/8/8/8/8/8/8/RBQ1K3 b - - 0 1", "\nTablebases WDL: Draw (Failed)\nTablebases DTZ:    0 (Failed)"},
        // Castling rights, or more pieces than the largest table.
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", ""},
        {"4k3/8/8/8/8/8/8/RBQNK3 b - - 0 1", ""},
    };
    for (const Case& c : Cases)
        EXPECT_EQ(linesFor(c.fen), c.lines) << c.fen;

    // The first case's position gave two lines above, so the empty text now comes from unloading
    // the tables.
    Tablebases::init(testTables(), "<empty>", tableReports());
    EXPECT_EQ(linesFor("8/8/8/K4Q2/8/8/8/5k2 b - - 0 1"), "");
}

}  // namespace
