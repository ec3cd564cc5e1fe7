// Classical evaluations per second on one thread with warm material and pawn caches, over
// positions with balanced material from seeded random games plus a few set pieces.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/movegen.h"
#include "board/position.h"
#include "eval/eval_caches.h"
#include "eval/evaluate.h"
#include "eval/piece_square_table.h"

namespace {

const char* const SetPieces[] = {
    StartFen,
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "r2q1rk1/1b2bppp/p2ppn2/1p6/3BP3/1BN5/PPP2PPP/R2Q1RK1 w - - 0 12",
    "2rr2k1/pp3ppp/2n1bn2/4p3/4P3/1NN1BP2/PPP3PP/2KR3R b - - 4 16",
    "r4rk1/pp1nqppp/2p1pn2/8/2PP4/5NP1/PP2QPBP/R4RK1 w - - 2 14",
    "8/5pk1/3p2p1/2pP3p/2P2P1P/6P1/5K2/8 w - - 0 40",
    "6k1/5ppp/8/3r4/8/5P2/4RKPP/8 b - - 3 35",
    "3r2k1/5pp1/p3p2p/1p2P3/2b2P2/P1B3P1/1P4KP/3R4 w - - 0 30",
};

// The position is given the address of the state beside it, so the pair must not move. The fixture
// therefore holds each one through a unique_ptr, and its vector can grow freely.
struct BenchPosition {
    PositionState state;
    Position pos;
};

class ClassicalFixture : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State&) override {
        // SetUp can run more than once in a process, while the global tables need building only
        // once.
        static bool tablesBuilt = false;
        if (!tablesBuilt) {
            Eval::buildPieceSquareTables();
            buildAttackTables();
            initZobrist();
            Eval::buildKpkBitbase();
            Eval::buildEndgameRegistry();
            tablesBuilt = true;
        }
        caches = std::make_unique<EvalCaches>();
        positions.clear();
        for (const char* fen : SetPieces)
            add(fen);

        // Random games, kept where the material is roughly level, as in real play.
        RandomGenerator rng(424242);
        // Holds one state per move of the current game, since the game's position refers to them
        // while it is played.
        PositionStateList states(1);
        Position game;
        // Checked only between games. A game adds at most 17 positions, at plies 6, 13 and so on
        // to 118, so the list ends with 2000 to 2016.
        while (positions.size() < 2000) {
            states.resize(1);
            game.setFromFen(SetPieces[rng.next() % std::size(SetPieces)], false, &states.back(), &owner);
            // Starts the placement sums for this game. Each makeMove below needs its pushMove, or
            // the balance test would read sums of an earlier position.
            caches->startLine(game);
            for (int ply = 0; ply < 120; ++ply) {
                MoveList moves(game);
                if (!moves.size())
                    break;
                states.emplace_back();
                game.makeMove(moves.begin()[rng.next() % moves.size()], states.back());
                caches->pushMove(states.back());
                // Samples every seventh ply, skipping positions in check and those whose endgame
                // placement score is 300 or more either way.
                if (ply % 7 == 6 && std::abs(egValue(Eval::psq(game, caches->placementSums))) < 300 &&
                    !game.checkers())
                    add(game.toFen());
            }
        }
    }

    void TearDown(const benchmark::State&) override { positions.clear(); }

    // The entry is stored first and set up in place, so the state's address is already final.
    // Going through a FEN makes it independent of the game's states.
    void add(const std::string& fen) {
        positions.push_back(std::make_unique<BenchPosition>());
        positions.back()->pos.setFromFen(fen, false, &positions.back()->state, &owner);
    }

    std::unique_ptr<EvalCaches> caches;
    PositionOwner owner;
    std::vector<std::unique_ptr<BenchPosition>> positions;
};

BENCHMARK_F(ClassicalFixture, ClassicalValueWarmCaches)(benchmark::State& state) {
    // Each position on its own: its placement sum is summed afresh every time.
    const auto value = [&](const Position& pos) {
        caches->startLine(pos);
        return Eval::classicalValue(pos, *caches);
    };
    // An untimed pass over all the positions, so that the timed loop does not begin with empty
    // caches.
    for (auto& p : positions)  // warm the caches
        benchmark::DoNotOptimize(value(p->pos));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value(positions[i]->pos));
        if (++i == positions.size())
            i = 0;
    }
    // One evaluation per iteration, so items per second are evaluations per second.
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK_MAIN();
