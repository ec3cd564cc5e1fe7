/*
 * Compares WDL and DTZ probes with known values, then plays out won positions move by move using
 * nothing but the probed values. The first test checks single answers; the second checks that a
 * position and its children agree, since each move is made, probed and taken back before one is
 * chosen. Both tests use the shared tables and expect a probe to leave the position unchanged.
 */
#include <gtest/gtest.h>

#include <deque>

#include "board/movegen.h"
#include "board/position.h"
#include "tablebase_test_support.h"
#include "tablebases/tablebases.h"

namespace {

// Both values are from the side to move and share a sign: wdl runs from -2 (loss) through -1
// (blessed loss), 0 and 1 (cursed win) to 2 (win).
struct ProbeCase {
    const char* fen;
    int wdl;
    int dtz;
};

// DTZ is the real distance in plies to the zeroing move: over 100 for cursed wins and blessed
// losses (the tables store only the part beyond 100), -1 for a mated side to move.
constexpr ProbeCase ProbeCases[] = {
    {"8/8/8/K4Q2/8/8/8/5k2 b - - 0 1", -2, -14},
    {"5n2/8/6k1/8/8/8/8/5K2 w - - 0 1", 0, 0},
    {"8/K7/8/4k3/7R/8/8/8 w - - 0 1", 2, 27},
    {"8/B7/8/3k4/8/8/8/3K4 b - - 0 1", 0, 0},
    {"5b1k/4K3/8/8/8/8/8/8 w - - 0 1", 0, 0},
    {"8/8/8/K7/6n1/8/8/3k4 b - - 0 1", 0, 0},
    {"K7/8/7q/4N2k/8/8/8/8 b - - 0 1", 2, 3},
    {"8/8/8/5r1R/k1K5/8/8/8 w - - 0 1", 2, 1},
    {"8/8/8/8/B1K5/3P4/3k4/8 w - - 0 1", 2, 1},
    {"7K/k7/8/3r4/8/6r1/8/8 b - - 0 1", 2, 1},
    {"8/5k2/8/7K/p2p4/8/8/8 b - - 0 1", 2, 1},
    {"1K6/8/2B5/8/8/1k6/6N1/8 w - - 0 1", 2, 56},
    {"8/2b1B3/8/5k2/8/3K4/8/6q1 b - - 0 1", 2, 5},
    {"8/2P5/8/8/6B1/8/8/1bk4K b - - 0 1", -2, -50},
    {"8/3B4/8/4B3/8/8/8/k1K1b3 b - - 0 1", -2, -11},
    {"8/5K2/1pB5/8/8/8/b7/4k3 w - - 0 1", 0, 0},
    {"7K/1k6/1r6/4q3/8/8/5Q2/8 w - - 0 1", -2, -6},
    {"8/8/4K3/8/8/6B1/Q7/3b2k1 w - - 0 1", 2, 3},
    {"8/q7/P6k/Q7/8/8/8/6K1 w - - 0 1", 1, 140},
    {"8/q7/P6k/Q7/8/8/6K1/8 b - - 0 1", -1, -139},
    {"8/6q1/P6k/Q7/8/8/6K1/8 w - - 0 1", 1, 138},
    {"8/8/8/8/3P2Q1/4K3/3q4/2k5 w - - 0 1", 1, 119},
    {"k7/1Q6/4K3/8/7q/5Q2/8/8 b - - 0 1", -2, -1},
    {"8/8/3R4/1r6/8/K5k1/8/q7 w - - 0 1", -2, -1},
};

TEST(TablebaseProbe, KnownPositionsGiveTheirWdlAndDtz) {
    REQUIRE_TEST_TABLES();
    for (const ProbeCase& c : ProbeCases) {
        SCOPED_TRACE(c.fen);
        PositionState st;
        Position pos;
        pos.setFromFen(c.fen, false, &st, nullptr);
        const std::string fenBefore = pos.toFen();
        Tablebases::ProbeState wdlState, dtzState;
        EXPECT_EQ(Tablebases::probeWdl(testTables(), pos, &wdlState), c.wdl);
        // A failed probe can also return 0, so without the state check the drawn cases would pass
        // with no table at all.
        EXPECT_NE(wdlState, Tablebases::ProbeFailed);
        EXPECT_EQ(Tablebases::probeDtz(testTables(), pos, &dtzState), c.dtz);
        EXPECT_NE(dtzState, Tablebases::ProbeFailed);
        EXPECT_EQ(pos.toFen(), fenBefore);
        EXPECT_TRUE(pos.isConsistent());
    }
}

// Replaying best play (the winner nearer to zeroing each move, the loser as slow as it can) reaches
// the zeroing move or mate after exactly the DTZ plies, across the fifty-move boundary too.
TEST(TablebaseProbe, BestPlayZeroesAfterTheDtzPlies) {
    REQUIRE_TEST_TABLES();
    struct LineCase {
        const char* fen;
        int plies;
    };
    constexpr LineCase Lines[] = {
        {"8/K7/8/4k3/7R/8/8/8 w - - 0 1", 27},
        {"8/8/P1Q5/6k1/3q4/8/6K1/8 w - - 0 1", 101},
        {"8/8/8/8/3P2Q1/4K3/3q4/2k5 w - - 0 1", 119},
    };
    for (const LineCase& line : Lines) {
        SCOPED_TRACE(line.fen);
        // The position keeps using earlier states while new ones are added, and a deque, unlike a
        // vector, does not move them when it grows at the end.
        std::deque<PositionState> states(1);
        Position pos;
        pos.setFromFen(line.fen, false, &states.back(), nullptr);
        int plies = 0;
        // The count includes the zeroing ply itself. The bound ends a line that never zeroes at
        // one ply too many, which fails the final comparison.
        for (bool zeroed = false; !zeroed && plies <= line.plies; ++plies) {
            Tablebases::ProbeState state;
            const int dtz = Tablebases::probeDtz(testTables(), pos, &state);
            ASSERT_NE(dtz, 0);
            Move next = NoMove;
            for (Move m : MoveList(pos)) {
                // Must be worked out before the move is made, while the piece still stands on its
                // starting square.
                const bool zeroing = pos.isCapture(m) || typeOf(pos.movedPiece(m)) == Pawn;
                pos.makeMove(m, states.emplace_back());
                const bool mates = pos.checkers() && MoveList(pos).size() == 0;
                const int childDtz = Tablebases::probeDtz(testTables(), pos, &state);
                const int childWdl = Tablebases::probeWdl(testTables(), pos, &state);
                pos.unmakeMove(m);
                states.pop_back();
                // The line ends with a capture, pawn move or mate that leaves the opponent losing;
                // when such a move is next, dtz is 1, or 101 for a cursed win.
                const bool finishes = (zeroing || mates) && (dtz == 1 || dtz == 101) && childWdl < 0;
                // The child's value has the opposite sign and is one ply nearer zero: 27 calls for
                // -26, and -26 for 25.
                const bool nearer = !zeroing && !mates && childDtz == -(dtz - (dtz > 0 ? 1 : -1));
                // The first nearer move is kept, but a finishing move found later replaces it and
                // ends the scan.
                if (finishes || (nearer && next == NoMove)) {
                    next = m;
                    zeroed = finishes;
                    if (finishes)
                        break;
                }
            }
            ASSERT_NE(next, NoMove) << "no best move at ply " << plies << " in " << pos.toFen();
            pos.makeMove(next, states.emplace_back());
        }
        EXPECT_EQ(plies, line.plies);
    }
}

}  // namespace
