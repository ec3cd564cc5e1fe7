/*
 * Compares the incrementally updated accumulators and the resulting value with a scalar reference
 * that works from the position alone. Each test installs a random network, sets up a position,
 * resets line() to it, and then pushes one record per move made. matchesReference evaluates the
 * top record, which fills it, and checks the outcome. Leaving some plies unevaluated makes later
 * updates bridge gaps, and the computed marks left behind reveal which path an update took.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "board/move_text.h"
#include "board/movegen.h"
#include "network_reference.h"
#include "nnue/accumulator.h"
#include "nnue/nnue.h"

using namespace Eval::NNUE;

namespace {

// The tests' records: a line is started at every set-up position, and the walks push and pop
// with their moves.
AccumulatorStack& line() { return NetworkReference::testRecords().accumulators; }

// Evaluates the position, the top of line(), and compares both accumulators and the value
// with the scalar reference; returns false (after one failure report) on the first difference.
bool matchesReference(const Position& pos) {
    // Has to run first: evaluating is what brings the top record's accumulators up to date for the
    // checks below.
    Value v = evaluate(NetworkReference::testNetwork(), pos, line(), NetworkReference::testRecords().cache);
    const AccumulatorRecord& record = line()[line().current(pos)];
    for (Color p : {White, Black}) {
        std::int16_t expected[HalfDimensions];
        NetworkReference::accumulator(pos, p, expected);
        // The mark is tested before the values, as a record not marked computed holds no sums
        // worth comparing.
        if (!record.isComputed(p) || !std::equal(expected, expected + HalfDimensions, record.accumulator.values[p])) {
            ADD_FAILURE() << "accumulator of " << (p == White ? "white" : "black") << " differs in "
                          << pos.toFen();
            return false;
        }
    }
    if (v != NetworkReference::evaluate(pos)) {
        ADD_FAILURE() << "value differs in " << pos.toFen();
        return false;
    }
    return true;
}

// Visits the whole tree, evaluating about half of the nodes, so that updates start from
// states one, two or more plies back. Null moves are tried where legal.
bool walkTree(Position& pos, int depth, RandomGenerator& rng) {
    // Leaves are always compared and inner nodes on an odd draw. A skipped inner node leaves a gap
    // that its descendants' updates must cross.
    if ((depth == 0 || rng.next() % 2) && !matchesReference(pos))
        return false;
    if (depth == 0)
        return true;
    for (Move m : MoveList(pos)) {
        PositionState st;
        pos.makeMove(m, st);
        // Pushed after makeMove, when st describes the move that leads to this record.
        line().push(st);
        bool ok = walkTree(pos, depth - 1, rng);
        line().pop();
        pos.unmakeMove(m);
        // The result is acted on only after pop and unmakeMove, so position and line are back in
        // step even when the walk is abandoned.
        if (!ok)
            return false;
    }
    if (!pos.checkers() && rng.next() % 4 == 0) {
        PositionState st;
        pos.makeNullMove(st);
        line().push(st);
        bool ok = walkTree(pos, depth - 1, rng);
        line().pop();
        pos.unmakeNullMove();
        return ok;
    }
    return true;
}

struct TreeCase {
    const char* name;
    const char* fen;
    bool chess960;
    int depth;
};

// The chess960 case gives its castling rights by rook file. There the king on e1 castles to g1, a
// square its own rook still occupies, so a piece arrives where another one leaves.
const TreeCase Trees[] = {
    {"start position", StartFen, false, 3},
    {"castling both ways, en passant, promotions",
     "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false, 3},
    {"promotions with capture", "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false, 3},
    {"en passant and king walks", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false, 4},
    {"castling onto the rook's square", "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", true, 3},
    {"a board full of pieces", "qqqqkqqq/qqqqqqqq/qqqqqqqq/qqqqqqqq/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQKQQQ w - - 0 1",
     false, 2},
};

TEST(Accumulator, IncrementalUpdatesEqualRefreshOverWholeTrees) {
    NetworkReference::ScopedRandomNetwork randomNetwork(20261220);
    RandomGenerator rng(7);
    for (const TreeCase& c : Trees) {
        SCOPED_TRACE(c.name);
        PositionState st;
        Position pos;
        pos.setFromFen(c.fen, c.chess960, &st, nullptr);
        // Drops the records of the previous tree, making this position the bottom of the line.
        line().reset(pos);
        // A failed tree does not end the test; the remaining ones still run.
        EXPECT_TRUE(walkTree(pos, c.depth, rng));
    }
}

TEST(Accumulator, IncrementalUpdatesEqualRefreshOverRandomGames) {
    NetworkReference::ScopedRandomNetwork randomNetwork(99);
    RandomGenerator rng(12345);
    for (int game = 0; game < 40; ++game) {
        // Holds one state per ply, so that all of them stay alive for the whole game.
        PositionStateList states(1);
        Position pos;
        pos.setFromFen(game % 2 ? "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
                                : StartFen,
                       false, &states.back(), nullptr);
        line().reset(pos);
        // The set-up position already takes one record, so at most Capacity - 1 moves can be
        // pushed.
        for (int ply = 0; ply + 1 < AccumulatorStack::Capacity; ++ply) {  // as long as a line can be
            MoveList moves(pos);
            if (moves.size() == 0)
                break;
            states.emplace_back();
            // About one move in ten is a null move, never in check. Such a ply changes no piece,
            // yet it still gets its own record.
            if (!pos.checkers() && rng.next() % 10 == 0)
                pos.makeNullMove(states.back());
            else
                pos.makeMove(moves.begin()[rng.next() % moves.size()], states.back());
            line().push(states.back());
            if (rng.next() % 3 == 0) {
                ASSERT_TRUE(matchesReference(pos)) << "game " << game << " ply " << ply;
            }
        }
    }
}

// Which records an update marks computed shows whether it refreshed or worked incrementally.
TEST(Accumulator, UpdatesStartFromTheRightState) {
    struct Case {
        const char* name;
        const char* fen;
        const char* moves;       // "0000" is a null move
        const char* evaluated;   // plies evaluated, in order, as digits
        const char* whiteStates; // per ply: C computed, N not
        const char* blackStates;
    };
    const char* start = StartFen;
    // The rows fit a cost of two for a plain move, three for a capture and one for a null move,
    // with the number of pieces other than kings as the limit. With four pieces the limit is 2:
    // one move fits, but two moves (4) or a move and a null move (3) lead to a refresh. A fifth
    // piece raises the limit to 3, and the latter pair fits.
    const Case cases[] = {
        {"two steps leave the middle state alone", start, "e2e4 e7e5 g1f3", "03", "CCNC", "CCNC"},
        {"a capture costs three", start, "e2e4 d7d5 e4d5", "03", "CCNC", "CCNC"},
        {"own king move refreshes, the other side updates", start, "e2e4 e7e5 e1e2 b8c6", "024", "CCCNC",
         "CCCCC"},
        {"only the set-up state is left to refresh", start, "e2e4 e7e5", "2", "NNC", "NNC"},
        {"four pieces: two moves back costs more than a refresh", "4k2r/8/8/8/8/8/8/R3K3 w - - 0 1",
         "a1a2 h8h7", "02", "CNC", "CNC"},
        {"four pieces: one move back is still incremental", "4k2r/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a2 h8h7",
         "012", "CCC", "CCC"},
        {"a null move costs one", "4k2r/7p/8/8/8/8/8/R3K3 w - - 0 1", "a1a2 0000", "02", "CCC", "CCC"},
        {"four pieces: a move and a null move cost too much", "4k2r/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a2 0000",
         "02", "CNC", "CNC"},
    };
    NetworkReference::ScopedRandomNetwork randomNetwork(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PositionStateList states(1);
        Position pos;
        pos.setFromFen(c.fen, false, &states.back(), nullptr);
        line().reset(pos);
        std::vector<std::string> moves;
        std::istringstream in(c.moves);
        for (std::string text; in >> text;)
            moves.push_back(text);

        // Counts records rather than moves, so it starts at one for the set-up position.
        int plies = 1;
        std::string evaluated = c.evaluated;
        auto evaluateAt = [&](int ply) {
            // Plies are looked up as single characters, which limits a case to plies 0 to 9.
            if (evaluated.find(char('0' + ply)) != std::string::npos) {
                EXPECT_TRUE(matchesReference(pos)) << "ply " << ply;
            }
        };
        evaluateAt(0);
        for (const std::string& text : moves) {
            states.emplace_back();
            if (text == "0000")
                pos.makeNullMove(states.back());
            else {
                // The text is read against the current position, so each move can be parsed only
                // after the ones before it were made.
                Move m = moveFromText(pos, text);
                ASSERT_NE(m, NoMove) << text;
                pos.makeMove(m, states.back());
            }
            line().push(states.back());
            evaluateAt(plies++);
        }
        // Read once all moves are played, because a later evaluation may still fill an earlier
        // record.
        std::string white, black;
        for (int i = 0; i < plies; ++i) {
            white += line()[i].isComputed(White) ? 'C' : 'N';
            black += line()[i].isComputed(Black) ? 'C' : 'N';
        }
        EXPECT_EQ(white, c.whiteStates);
        EXPECT_EQ(black, c.blackStates);
    }
}

}  // namespace

// Refreshes go through a cache of earlier boards by king square; a new network must empty it,
// or the next refresh would start from the old network's sums.
TEST(Accumulator, RefreshAfterANetworkChangeUsesTheNewNetwork) {
    const char* fens[] = {StartFen, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "4k3/8/8/8/8/8/8/R3K3 w - - 0 1"};
    // Going back to the first seed also shows whether sums of the second network survive a change.
    for (std::uint64_t seed : {41, 42, 41}) {
        NetworkReference::ScopedRandomNetwork randomNetwork(seed);
        // Both kings stand on e1 and e8 in all three positions, so their refreshes meet the same
        // cache entries, each time with a different board.
        for (const char* fen : fens) {
            PositionState st;
            Position pos;
            pos.setFromFen(fen, false, &st, nullptr);
            // After a reset there is no computed record to update from, so the evaluation must
            // refresh through the cache.
            line().reset(pos);
            EXPECT_TRUE(matchesReference(pos)) << "seed " << seed;
        }
    }
}
