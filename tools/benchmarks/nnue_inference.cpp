// Network evaluations per second with the default network: the whole evaluation after one move
// (incremental accumulator update plus the layers), after a refresh through the cache of
// earlier boards by king square, the layers alone; the moves alone, without an evaluation
// (what the after-move figures spend outside the network); and the input layer on inputs
// without zeros.
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <vector>

#include "board/bitboard.h"
#include "board/movegen.h"
#include "board/position.h"
#include "nnue/accumulator.h"
#include "nnue/inference.h"
#include "nnue/nnue.h"
#include "nnue/refresh_cache.h"

namespace {

const char* const Fens[] = {
    StartFen,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
};

struct Sample {
    PositionState root;
    Position pos;
    std::vector<Move> moves;
    Eval::NNUE::AccumulatorStack line;  // from the root, one move deep
};

// The network the benchmarks evaluate with: the embedded one.
const Eval::NNUE::Network& network() {
    static const Eval::NNUE::NetworkChoice choice = [] {
        Eval::NNUE::NetworkChoice loaded;
        Eval::NNUE::init(loaded, true, Eval::NNUE::DefaultNetworkName);
        return loaded;
    }();
    return *choice.weights;
}

Eval::NNUE::RefreshCache& cache() {
    static const std::unique_ptr<Eval::NNUE::RefreshCache> held = std::make_unique<Eval::NNUE::RefreshCache>();
    return *held;
}

// Built once; the positions point at their root states, so the samples never move.
std::deque<Sample>& samples() {
    static std::deque<Sample> all = [] {
        std::deque<Sample> built(std::size(Fens));
        for (std::size_t i = 0; i < std::size(Fens); ++i) {
            built[i].pos.setFromFen(Fens[i], false, &built[i].root, nullptr);
            for (Move m : MoveList(built[i].pos))
                built[i].moves.push_back(m);
        }
        return built;
    }();
    return all;
}

enum class AfterMove { Update, Refresh, NoEvaluation };

// Every move of every sample in turn, evaluated from the root's computed accumulator, or from
// scratch (a line's start that is not computed ends the walk back), or not evaluated: the cost
// of making and taking back the moves, which the other two include.
void evaluateAfterMove(benchmark::State& state, AfterMove mode) {
    std::deque<Sample>& all = samples();
    for (Sample& s : all) {
        s.line.reset(s.pos);
        if (mode == AfterMove::Update)
            Eval::NNUE::evaluate(network(), s.pos, s.line, cache());
    }
    std::size_t sample = 0, move = 0;
    PositionState st;
    for (auto _ : state) {
        Sample& s = all[sample];
        s.pos.makeMove(s.moves[move], st);
        s.line.push(st);
        if (mode != AfterMove::NoEvaluation)
            benchmark::DoNotOptimize(Eval::NNUE::evaluate(network(), s.pos, s.line, cache()));
        else
            benchmark::ClobberMemory();
        s.line.pop();
        s.pos.unmakeMove(s.moves[move]);
        if (++move == s.moves.size()) {
            move = 0;
            sample = (sample + 1) % all.size();
        }
    }
    state.counters["evaluations/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_EvaluateAfterMove(benchmark::State& state) { evaluateAfterMove(state, AfterMove::Update); }
void BM_EvaluateAfterRefresh(benchmark::State& state) { evaluateAfterMove(state, AfterMove::Refresh); }
void BM_MoveWithoutEvaluation(benchmark::State& state) { evaluateAfterMove(state, AfterMove::NoEvaluation); }

void BM_LayersOnly(benchmark::State& state) {
    Sample& s = samples()[1];
    s.line.reset(s.pos);
    for (auto _ : state)
        benchmark::DoNotOptimize(Eval::NNUE::evaluate(network(), s.pos, s.line, cache()));  // accumulators stay computed
    state.counters["evaluations/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The input layer when no group of inputs is zero, its slowest case (trained networks leave
// many zeros after the clamp, the placeholder network most of them).
void BM_InputLayerDense(benchmark::State& state) {
    alignas(64) Eval::NNUE::TransformedValue input[Eval::NNUE::TransformedSize];
    alignas(64) std::int32_t output[Eval::NNUE::HiddenSize];
    for (int j = 0; j < Eval::NNUE::TransformedSize; ++j)
        input[j] = Eval::NNUE::TransformedValue(1 + j % 127);
    for (auto _ : state) {
        Eval::NNUE::inputLayer(*network().layerStack, input, output);
        benchmark::DoNotOptimize(output);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_EvaluateAfterMove);
BENCHMARK(BM_EvaluateAfterRefresh);
BENCHMARK(BM_MoveWithoutEvaluation);
BENCHMARK(BM_LayersOnly);
BENCHMARK(BM_InputLayerDense);

}  // namespace

int main(int argc, char** argv) {
    buildAttackTables();
    initZobrist();
    network();  // loaded before the timing starts
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
