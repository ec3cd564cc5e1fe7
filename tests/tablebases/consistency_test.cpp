// Every table against its neighbours: results must agree with one ply of search over the
// results of the children.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "board/movegen.h"
#include "board/position.h"
#include "tablebase_test_support.h"

namespace {

using namespace Tablebases;

bool isZeroing(const Position& pos, Move m) { return pos.isCapture(m) || typeOf(pos.movedPiece(m)) == Pawn; }

struct Child {
    bool zeroing;
    bool mated;
    int wdl;
    int dtz;
};

struct Probed {
    int wdl;
    int dtz;
    std::vector<Child> children;
    bool inCheck;
};

Probed probeWithChildren(const std::string& fen) {
    std::deque<PositionState> states(1);
    Position pos;
    pos.setFromFen(fen, false, &states.back(), nullptr);
    Probed probed;
    ProbeState state;
    probed.wdl = probeWdl(testTables(), pos, &state);
    EXPECT_NE(state, ProbeFailed);
    probed.dtz = probeDtz(testTables(), pos, &state);
    EXPECT_NE(state, ProbeFailed);
    probed.inCheck = pos.checkers();
    for (Move m : MoveList(pos)) {
        Child child{isZeroing(pos, m), false, 0, 0};
        pos.makeMove(m, states.emplace_back());
        child.mated = pos.checkers() && MoveList(pos).size() == 0;
        child.wdl = probeWdl(testTables(), pos, &state);
        EXPECT_NE(state, ProbeFailed);
        child.dtz = probeDtz(testTables(), pos, &state);
        EXPECT_NE(state, ProbeFailed);
        pos.unmakeMove(m);
        probed.children.push_back(child);
    }
    return probed;
}

// WDL and DTZ of the position with colours exchanged (and the board mirrored).
std::pair<int, int> mirroredResults(const std::string& fen) {
    PositionState st;
    Position pos;
    pos.setFromFen(fen, false, &st, nullptr);
    pos.mirrorColours();
    ProbeState state;
    const int wdl = probeWdl(testTables(), pos, &state);
    EXPECT_NE(state, ProbeFailed);
    const int dtz = probeDtz(testTables(), pos, &state);
    EXPECT_NE(state, ProbeFailed);
    return {wdl, dtz};
}

TEST(TablebaseConsistency, ResultsAgreeWithOnePlyOfSearch) {
    REQUIRE_TEST_TABLES();
    for (const std::string& code : presentCodes()) {
        std::mt19937_64 random(std::hash<std::string>()(code));
        for (int n = 0; n < 120; ++n) {
            const std::string fen = randomFen(code, random);
            SCOPED_TRACE(fen);
            const Probed p = probeWithChildren(fen);
            EXPECT_EQ(mirroredResults(fen), std::make_pair(p.wdl, p.dtz));
            if (p.children.empty()) {
                EXPECT_EQ(p.wdl, p.inCheck ? WdlLoss : WdlDraw);
                EXPECT_EQ(p.dtz, p.inCheck ? -1 : 0);
                continue;
            }
            // Bounds on the parent's WDL from each move; non-zeroing moves can shift a result
            // across the fifty-move boundary by the one extra ply.
            constexpr int Lower[5] = {1, 1, 0, -1, -2}, Upper[5] = {2, 1, 0, -1, -1};
            int lower = -2, upper = -2;
            for (const Child& c : p.children) {
                lower = std::max(lower, c.zeroing ? -c.wdl : Lower[c.wdl + 2]);
                upper = std::max(upper, c.zeroing ? -c.wdl : Upper[c.wdl + 2]);
            }
            EXPECT_LE(lower, p.wdl);
            EXPECT_LE(p.wdl, upper);

            EXPECT_EQ((p.dtz > 0) - (p.dtz < 0), (p.wdl > 0) - (p.wdl < 0));
            if (p.wdl == 0)
                continue;
            EXPECT_EQ(std::abs(p.dtz) > 100, std::abs(p.wdl) == 1) << p.dtz;

            // The DTZ one ply of search gives: the winner takes the quickest way to zeroing, the
            // loser the slowest. A mating move counts as zeroing.
            int onePly = p.wdl > 0 ? 1000 : 0;
            bool zeroingWin = false;
            for (const Child& c : p.children) {
                const int v = c.zeroing || c.mated ? -dtzBeforeZeroing(WdlScore(c.wdl))
                                                   : -c.dtz + (c.dtz < 0) - (c.dtz > 0);
                zeroingWin |= c.zeroing && c.wdl == WdlLoss;
                if ((p.wdl > 0 && v > 0) || (p.wdl < 0 && v < 0))
                    onePly = std::min(onePly, v);
            }
            if (zeroingWin) {
                EXPECT_EQ(p.dtz, 1);
            }
            // Tables that count moves instead of plies lose the last ply's parity.
            EXPECT_LE(std::abs(p.dtz - onePly), 1) << p.dtz << " against " << onePly;
        }
    }
}

}  // namespace
