// Speed of the transposition-table probe/save pair and of the move selector, the two pieces on
// every search node. Run: search_move_ordering [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <memory>

#include "board/bitboard.h"
#include "board/position.h"
#include "search/history.h"
#include "search/move_selector.h"
#include "search/transposition_table.h"

namespace {

// Times a full drain of the move selector, a drain cut off after four moves, a quiescence drain
// and a probe/save round trip on the transposition table. The three selector benchmarks share one
// lazily built Fixture, and their range argument, 0 to 3, indexes both this array and the
// fixture's positions. Each timed iteration constructs a fresh selector over the same position and
// history tables. The transposition benchmark uses no fixture and owns its table.
const char* const Fens[] = {
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
};

struct Fixture {
    Fixture() {
        buildAttackTables();
        initZobrist();
        histories = std::make_unique<HistoryTables>();
        histories->clearHistories();
        // Non-trivial statistics so the sorts have work to do.
        RandomGenerator rng(7);
        // The modulus gives 0 to 20000, so entries run from -10000 to 10000. The cast to int comes
        // before the subtraction, which keeps it signed.
        for (auto& side : histories->quietHistory)
            for (auto& e : side)
                e = int(rng.next() % 20001) - 10000;
        for (auto& piece : histories->captureHistory)
            for (auto& to : piece)
                for (auto& e : to)
                    e = int(rng.next() % 4001) - 2000;
        // Only slots 0, 1, 3 and 5 get a table; slots 2 and 4 stay null. For i = 3 the table is
        // that of Piece(4) and Square(11).
        for (int i : {0, 1, 3, 5}) {
            PieceSquareHistory* table = histories->pairTable(false, false, Piece(1 + i), Square(8 + i));
            for (auto& row : *table)
                for (auto& e : row)
                    e = int(rng.next() % 8001) - 4000;
            pairTables[i] = table;
        }
        // The states and owners are passed by address, so they live in the fixture beside the
        // positions. The bound has to match the length of Fens.
        for (int i = 0; i < 4; ++i)
            positions[i].setFromFen(Fens[i], false, &states[i], &owners[i]);
    }

    std::unique_ptr<HistoryTables> histories;
    const PieceSquareHistory* pairTables[6] = {};
    PositionOwner owners[4];
    PositionState states[4];
    Position positions[4];
};

Fixture& fixture() {
    // Built on the first call, which each selector benchmark makes before its timed loop, so the
    // setup stays out of the figures.
    static Fixture f;
    return f;
}

void MainSelectorAllMoves(benchmark::State& state) {
    Fixture& f = fixture();
    const Position& pos = f.positions[state.range(0)];
    const Move killers[2] = {NoMove, NoMove};
    std::int64_t moves = 0;
    for (auto _ : state) {
        // A selector is used up by one pass, so it is rebuilt inside the loop and its construction
        // is part of the measured time.
        MoveSelector selector(pos, NoMove, Depth(8), &f.histories->quietHistory, &f.histories->shallowPlyHistory,
                              &f.histories->captureHistory, f.pairTables, NoMove, killers, 2);
        while (Move m = selector.nextMove())
            benchmark::DoNotOptimize(m), ++moves;
    }
    // Counting moves rather than iterations makes positions with different numbers of moves
    // comparable.
    state.SetItemsProcessed(moves);
}
BENCHMARK(MainSelectorAllMoves)->DenseRange(0, 3);

// A cutoff after a few moves: the common case at non-PV nodes.
void MainSelectorFirstFourMoves(benchmark::State& state) {
    Fixture& f = fixture();
    const Position& pos = f.positions[state.range(0)];
    const Move killers[2] = {NoMove, NoMove};
    for (auto _ : state) {
        MoveSelector selector(pos, NoMove, Depth(8), &f.histories->quietHistory, &f.histories->shallowPlyHistory,
                              &f.histories->captureHistory, f.pairTables, NoMove, killers, 2);
        for (int i = 0; i < 4; ++i)
            benchmark::DoNotOptimize(selector.nextMove());
    }
    // One item here is a whole selector: its construction plus four calls.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MainSelectorFirstFourMoves)->DenseRange(0, 3);

void QuiescenceSelector(benchmark::State& state) {
    Fixture& f = fixture();
    const Position& pos = f.positions[state.range(0)];
    std::int64_t moves = 0;
    for (auto _ : state) {
        MoveSelector selector(pos, NoMove, DepthQsChecks, &f.histories->quietHistory, &f.histories->captureHistory,
                              f.pairTables, SqA1);
        while (Move m = selector.nextMove())
            benchmark::DoNotOptimize(m), ++moves;
    }
    state.SetItemsProcessed(moves);
}
BENCHMARK(QuiescenceSelector)->DenseRange(0, 3);

// Probe and save at random keys: the range is the table size in MiB (cache-resident or not).
void TranspositionProbeSave(benchmark::State& state) {
    TranspositionTable table;
    // Sized before the loop, so allocation is not timed.
    table.resize(std::size_t(state.range(0)), 1);
    // The fixed seed repeats the same key sequence in every run.
    RandomGenerator rng(11);
    for (auto _ : state) {
        Key key = rng.next();
        bool found;
        TranspositionEntry* entry = table.probe(key, found);
        // Saves whether or not the probe found the key. Depth comes from the low 4 bits and the
        // move from the low 12, so a key ending in 0x234 stores depth 4 and move 0x234.
        table.save(entry, key, Value(17), false, BoundLower, Depth(key & 15), Move(key & 0xFFF), Value(3));
        benchmark::DoNotOptimize(entry);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(TranspositionProbeSave)->Arg(1)->Arg(256);

}  // namespace

BENCHMARK_MAIN();
