/*
 * Tests move generation and the making and unmaking of moves over whole move trees. One test
 * compares leaf counts with known totals, also after swapping the colours. The other walks smaller
 * trees and, at the positions it visits, compares generated lists with slower ways of finding the
 * same moves, then checks that taking a move back restores the position. The helpers use fatal
 * assertions, which leave just the function they stand in, so walk() and the test body look for a
 * fatal failure and stop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "board_test_support.h"

namespace {

struct PerftCase {
    const char* fen;
    bool chess960;
    int depth;
    std::uint64_t leaves;
};

// The leaf count belongs to one position and one depth, so changing either calls for a new total.
const PerftCase PerftCases[] = {
    {StartFen, false, 5, 4865609},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false, 4, 4085603},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false, 6, 11030083},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false, 5, 15833292},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", false, 4, 2103487},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", false, 4, 3894594},
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true, 4, 326672},
    {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", true, 4, 667366},
    {"b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9", true, 4, 273318},
    {"qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9", true, 4, 382958},
    {"1nbbnrkr/p1p1ppp1/3p4/1p3P1p/3Pq2P/8/PPP1P1P1/QNBBNRKR w HFhf - 0 9", true, 4, 1171749},
    // Standard-chess FENs whose castling rights name an inner rook: once it moves, an enemy
    // rook behind it attacks the king's destination, and castling is illegal.
    {"4k3/8/8/8/8/8/8/rR2K3 w Q - 0 1", false, 3, 1400},
    {"4k3/8/8/8/8/8/8/rR2K3 w Q - 0 1", false, 4, 21690},
    {"4k3/8/8/8/8/8/8/4K1Rr w K - 0 1", false, 4, 17838},
    {"Rr2k1rR/8/8/8/8/8/8/rR2K1Rr w KQkq - 0 1", false, 4, 572112},
    {"r3k3/8/8/8/8/8/8/1R2K3 w Q - 0 1", false, 4, 57575},  // nothing behind: castling stays legal
};

TEST(Perft, LeafCountsAlsoWithColoursMirrored) {
    for (const PerftCase& c : PerftCases) {
        Game g(c.fen, c.chess960);
        EXPECT_EQ(countLeaves(g.pos, c.depth), c.leaves) << c.fen;
        // countLeaves() takes back the moves it plays, so the mirrored position is the root again.
        // The rules treat both colours alike, so an equal count is required; an error in, say, one
        // colour's pawn direction would break it.
        g.pos.mirrorColours();
        EXPECT_EQ(countLeaves(g.pos, c.depth), c.leaves) << "mirrored " << c.fen;
    }
}

// Copying into Move drops the scores, and sorting removes the effect of generation order.
// Duplicates stay, so a move generated twice still makes two lists differ.
std::vector<Move> sortedMoves(const ScoredMove* first, const ScoredMove* last) {
    std::vector<Move> moves(first, last);
    std::sort(moves.begin(), moves.end());
    return moves;
}

// Holds the raw bytes of the object, padding and pointer values included, so it is meant for
// comparing one Position with itself at two moments. Data the position merely points to is not
// covered.
struct Snapshot {
    unsigned char bytes[sizeof(Position)];
    explicit Snapshot(const Position& pos) { std::memcpy(bytes, static_cast<const void*>(&pos), sizeof(Position)); }
    bool operator==(const Snapshot& other) const { return !std::memcmp(bytes, other.bytes, sizeof(bytes)); }
};

// The legal list against an oracle that plays every pseudo-legal move and looks at the king.
void checkLegalList(Position& pos) {
    // Saved now because making a move hands the turn to the other side, and the king to examine is
    // the mover's.
    Color us = pos.sideToMove();
    ScoredMove all[MaxMoves];
    // Used even when in check: moves that fail to answer the check are weeded out below, since
    // they leave the king attacked.
    ScoredMove* last = generate<NonEvasions>(pos, all);
    std::vector<Move> expected;
    for (ScoredMove* m = all; m != last; ++m) {
        // Playing a castling move shows just the final position, so being in check or crossing an
        // attacked square has to be ruled out beforehand.
        if (typeOf(m->move) == Castling) {
            if (pos.checkers())
                continue;
            // The move's target is the rook, so a rook on a higher square than the king means the
            // g file, otherwise the c file.
            Square kingTo = relativeSquare(us, toSquare(*m) > fromSquare(*m) ? SqG1 : SqC1);
            bool pathAttacked = false;
            // Both ends are included, and the king may travel either way or, in Chess960, not at
            // all. Occupancy is still that before castling; an attack opened by the rook leaving
            // is caught after the move is made.
            for (Square s = std::min(kingTo, fromSquare(*m)); s <= std::max(kingTo, fromSquare(*m)); ++s)
                pathAttacked |= (pos.attackersTo(s) & pos.pieces(~us)) != 0;
            if (pathAttacked)
                continue;
        }
        PositionState st;
        pos.makeMove(*m, st);
        if (!(pos.attackersTo(pos.kingSquare(us)) & pos.pieces(~us)))
            expected.push_back(*m);
        pos.unmakeMove(*m);
    }
    std::sort(expected.begin(), expected.end());
    MoveList legal(pos);
    ASSERT_EQ(sortedMoves(legal.begin(), legal.end()), expected) << pos.toFen();
}

// Captures and quiets split the non-evasions; quiet checks are exactly the checking quiets.
void checkGenerationKinds(Position& pos) {
    ScoredMove captures[MaxMoves], quiets[MaxMoves], all[MaxMoves], checks[MaxMoves];
    ScoredMove* capturesEnd = generate<Captures>(pos, captures);
    ScoredMove* quietsEnd = generate<Quiets>(pos, quiets);
    ScoredMove* allEnd = generate<NonEvasions>(pos, all);
    ScoredMove* checksEnd = generate<QuietChecks>(pos, checks);

    std::vector<Move> both = sortedMoves(captures, capturesEnd);
    std::vector<Move> quietMoves = sortedMoves(quiets, quietsEnd);
    // Joined rather than merged as sets, so a move present in both lists would appear twice and
    // fail the comparison.
    both.insert(both.end(), quietMoves.begin(), quietMoves.end());
    std::sort(both.begin(), both.end());
    ASSERT_EQ(both, sortedMoves(all, allEnd)) << pos.toFen();

    Color them = ~pos.sideToMove();
    std::vector<Move> expectedChecks;
    for (ScoredMove* m = quiets; m != quietsEnd; ++m) {
        if (typeOf(m->move) != NormalMove || !pos.givesCheck(*m))
            continue;
        // A king cannot check by itself, so its move counts only if it was shielding the enemy
        // king. Targets on a rank, file or diagonal of that king are left out as well, matching
        // what the generator promises.
        if (typeOf(pos.movedPiece(*m)) == King &&
            (!(pos.kingBlockers(them) & fromSquare(*m)) ||
             (PseudoAttackTable[Queen][pos.kingSquare(them)] & toSquare(*m))))
            continue;
        expectedChecks.push_back(*m);
    }
    std::sort(expectedChecks.begin(), expectedChecks.end());
    ASSERT_EQ(sortedMoves(checks, checksEnd), expectedChecks) << pos.toFen();
}

// Feeds arbitrary pairs of squares, most of them nonsense, as normal moves. Castling, promotions
// and en passant carry another type, so their squares written this way must be refused.
void checkPseudoLegality(const Position& pos) {
    MoveList legal(pos);
    for (Square from = SqA1; from <= SqH8; ++from)
        for (Square to = SqA1; to <= SqH8; ++to) {
            Move m = makeMove(from, to);
            if (from == to)
                continue;
            bool playable = pos.isPseudoLegal(m) && pos.isLegal(m);
            ASSERT_EQ(playable, legal.contains(m)) << pos.toFen() << " " << moveToText(m, false);
        }
}

void walk(Position& pos, int depth) {
    ASSERT_TRUE(pos.isConsistent()) << pos.toFen();
    checkLegalList(pos);
    if (!pos.checkers())
        checkGenerationKinds(pos);
    // Trying 64 times 63 pairs is costly, so it is kept off the last two plies, where most
    // positions lie.
    if (depth >= 2)
        checkPseudoLegality(pos);
    if (depth == 0 || ::testing::Test::HasFatalFailure())
        return;

    Snapshot before(pos);
    const PositionState* state = pos.currentState();
    for (const ScoredMove& m : MoveList(pos)) {
        // Asked before the move is made, then both handed to makeMove() and compared with the
        // checkers found afterwards.
        bool check = pos.givesCheck(m);
        // The record must stay alive until the move is taken back, so it belongs to this pass of
        // the loop and covers the recursion.
        PositionState st;
        pos.makeMove(m, st, check);
        ASSERT_EQ(pos.checkers() != 0, check) << pos.toFen() << " after " << moveToText(m, pos.chess960());
        walk(pos, depth - 1);
        pos.unmakeMove(m);
        // Both the object's bytes and its current state record must be those from before the move.
        ASSERT_TRUE(Snapshot(pos) == before && pos.currentState() == state)
            << pos.toFen() << " after taking back " << moveToText(m, pos.chess960());
        if (::testing::Test::HasFatalFailure())
            return;
    }
    // A null move is tried only out of check, as passing would leave the king to be captured.
    if (!pos.checkers()) {
        PositionState st;
        pos.makeNullMove(st);
        ASSERT_TRUE(pos.isConsistent()) << pos.toFen() << " after a null move";
        pos.unmakeNullMove();
        ASSERT_TRUE(Snapshot(pos) == before);
    }
}

TEST(Perft, IncrementalStateMatchesRecomputationInPerftTrees) {
    struct WalkCase {
        const char* fen;
        bool chess960;
        int depth;
    };
    const WalkCase cases[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false, 3},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false, 4},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false, 3},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", false, 3},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true, 3},
        {"1r4kr/8/8/8/8/8/8/1R4KR w BHbh - 0 1", true, 3},
        {"Rr2k1rR/8/8/8/8/8/8/rR2K1Rr w KQkq - 0 1", false, 3},
    };
    for (const WalkCase& c : cases) {
        Game g(c.fen, c.chess960);
        walk(g.pos, c.depth);
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
