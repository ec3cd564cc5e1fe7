// The classical evaluation must not favour a colour: a position and its colour-mirrored twin
// get the same value for the side to move, term by term.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/movegen.h"
#include "eval/eval_trace.h"
#include "eval/evaluate.h"
#include "eval_test_board.h"

namespace {

// Each seed serves both as the root of a two-ply tree and as a start for random games.
const char* const SeedFens[] = {
    StartFen,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "4k3/1pp2ppp/8/8/8/8/PPP2PPP/4K3 w - - 0 1",
    "2r3k1/5pp1/1q2p2p/p2nP3/P2P4/1Q3N1P/5PP1/2R3K1 b - - 0 30",
};

// Chess960 starts with bishops in the corners, behind their own pawns.
const char* const Chess960SeedFens[] = {
    "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1",
    "nrkbbqrn/pppppppp/8/8/8/8/PPPPPPPP/NRKBBQRN w GBgb - 0 1",
    "rknnqrbb/pppppppp/8/8/8/8/PPPPPPPP/RKNNQRBB w FAfa - 0 1",
};

struct Sample {
    std::string fen;
    // Kept with the text because the same position has to be set up again under the same castling
    // rules.
    bool chess960;
};

// Positions from shallow move trees and from seeded random playouts: all phases, with and
// without castling rights, with promotions and captures along the way.
std::vector<Sample> samplePositions() {
    std::vector<Sample> fens;
    EvalTestBoard board;
    for (const char* seed : SeedFens) {
        Position& pos = board.set(seed);
        // pos refers to the position inside board, so play and takeBack change it in place, and
        // moves must come back in reverse order. From the start position this loop yields 20 + 20
        // x 20 = 420 samples.
        for (const ScoredMove& m : MoveList(pos)) {
            board.play(m);
            fens.push_back({pos.toFen(), false});
            for (const ScoredMove& reply : MoveList(pos)) {
                board.play(reply);
                fens.push_back({pos.toFen(), false});
                board.takeBack(reply);
            }
            board.takeBack(m);
        }
    }

    // A fixed seed gives the same games on each run, so a failing position can be reproduced.
    RandomGenerator rng(20261220);
    for (int game = 0; game < 200; ++game) {
        // Every fifth game, 4, 9, 14 and so on, is Chess960: 40 of the 200.
        bool chess960 = game % 5 == 4;
        Position& pos = chess960 ? board.set(Chess960SeedFens[game % std::size(Chess960SeedFens)], true)
                                 : board.set(SeedFens[game % std::size(SeedFens)]);
        for (int ply = 0; ply < 200; ++ply) {
            MoveList moves(pos);
            // Mate or stalemate ends the game, and leaving here also keeps the remainder below
            // from dividing by zero.
            if (!moves.size())
                break;
            fens.push_back({pos.toFen(), chess960});
            board.play(moves.begin()[rng.next() % moves.size()]);
        }
    }
    return fens;
}

TEST(ColourSymmetry, MirroredPositionsEvaluateAlikeTermByTerm) {
    std::vector<Sample> samples = samplePositions();
    // Guards against a generator that quietly yields too little, which would let the loop below
    // pass without testing much.
    ASSERT_GT(samples.size(), 5000u);

    EvalTestBoard board, mirroredBoard;
    for (const Sample& sample : samples) {
        const std::string& fen = sample.fen;
        Position& pos = board.set(fen, sample.chess960);
        Position& mirrored = mirroredBoard.set(fen, sample.chess960);
        // The side to move changes along with the colours, so both values are seen from the
        // mover's side and must be equal without a change of sign.
        mirrored.mirrorColours();

        Value v = Eval::classicalValue(pos, board.evalCaches());
        ASSERT_EQ(v, Eval::classicalValue(mirrored, mirroredBoard.evalCaches())) << fen;

        Eval::EvalTrace trace{};
        ASSERT_EQ(Eval::tracedClassicalValue(pos, board.evalCaches(), trace), v) << fen;
        Eval::EvalTrace first = trace;
        // Cleared because the evaluation can leave early and skip terms, which would otherwise
        // still show the first position's scores.
        trace = {};
        Eval::tracedClassicalValue(mirrored, mirroredBoard.evalCaches(), trace);
        // Differences are compared so that a net score x kept under White alone fits as well: it
        // becomes -x in the mirror, and 0 - (-x) is x again.
        for (int term = Pawn; term < Eval::TraceTermCount; ++term)
            ASSERT_EQ(first.scores[term][White] - first.scores[term][Black],
                      trace.scores[term][Black] - trace.scores[term][White])
                << fen << " term " << term;
    }
}

}  // namespace
