// Per-call cost of the board operations the search leans on, over a few middlegame positions.
#include <benchmark/benchmark.h>

#include "board/bitboard.h"
#include "board/movegen.h"
#include "board/position.h"

namespace {

const char* const Fens[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
};

// Each position is given the address of its state, so the two arrays live together in one object
// that stays in place.
struct Positions {
    PositionState states[3];
    Position positions[3];
    Positions() {
        // The tables come first, since setting up the positions relies on them.
        buildAttackTables();
        initZobrist();
        for (int i = 0; i < 3; ++i)
            positions[i].setFromFen(Fens[i], false, &states[i], nullptr);
    }
};

// Built on the first call, which each benchmark makes before its timed loop. The positions are
// shared, so a benchmark must leave them as it found them.
Positions& positions() {
    static Positions p;
    return p;
}

void legalMoves(benchmark::State& state) {
    Position& pos = positions().positions[state.range(0)];
    for (auto _ : state) {
        MoveList moves(pos);
        benchmark::DoNotOptimize(moves.size());
    }
}

template <GenType T>
void pseudoLegalMoves(benchmark::State& state) {
    Position& pos = positions().positions[state.range(0)];
    // One buffer serves every pass and is overwritten from the start each time.
    ScoredMove moves[MaxMoves];
    for (auto _ : state)
        benchmark::DoNotOptimize(generate<T>(pos, moves));
}

void makeUnmakeAll(benchmark::State& state) {
    Position& pos = positions().positions[state.range(0)];
    MoveList moves(pos);
    // One state is enough, because each move is taken back before the next is made.
    PositionState st;
    for (auto _ : state)
        for (const ScoredMove& m : moves) {
            // givesCheck is asked before the move is made, and its cost is part of the figure.
            pos.makeMove(m, st, pos.givesCheck(m));
            pos.unmakeMove(m);
        }
    // Counts moves, not passes: with 48 moves, 1000 passes are 48000 items.
    state.SetItemsProcessed(state.iterations() * std::int64_t(moves.size()));
}

void exchangeTestAll(benchmark::State& state) {
    Position& pos = positions().positions[state.range(0)];
    MoveList moves(pos);
    for (auto _ : state)
        for (const ScoredMove& m : moves)
            benchmark::DoNotOptimize(pos.seeAtLeast(m, Value(0)));
    state.SetItemsProcessed(state.iterations() * std::int64_t(moves.size()));
}

}  // namespace

// The range 0 to 2 indexes Fens, so another position needs larger arrays, loop bound and ranges.
BENCHMARK(legalMoves)->DenseRange(0, 2);
BENCHMARK(pseudoLegalMoves<Captures>)->DenseRange(0, 2);
BENCHMARK(pseudoLegalMoves<Quiets>)->DenseRange(0, 2);
BENCHMARK(pseudoLegalMoves<QuietChecks>)->DenseRange(0, 2);
BENCHMARK(makeUnmakeAll)->DenseRange(0, 2);
BENCHMARK(exchangeTestAll)->DenseRange(0, 2);
BENCHMARK_MAIN();
