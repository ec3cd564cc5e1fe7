// WDL and DTZ probes per second on random five-piece positions, with every table already mapped.
// Usage: tablebases_probe [benchmark flags] [tablebase directory]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/position.h"
#include "tablebases/tablebases.h"
#include "../../tests/tablebases/random_placement.h"

namespace {

// Measures tablebase probe speed over 4096 generated positions shared by both benchmarks. main
// lets the library take its flags, uses a remaining argument as the directory, then builds the
// static ProbePositions, whose constructor registers the tables and sets up the positions. The
// directory must be final before that first probePositions call, because the constructor runs only
// once.
std::string tableDirectory = (std::filesystem::path(__FILE__).parent_path() / "../../../shared/syzygy").string();

// Damaged tables would make the figures meaningless: they end the benchmark.
struct ExitOnDamage : Tablebases::TablebaseReporter {
    void onTablebasesFound(std::size_t) override {}
    void onDamagedTable(const std::string& path, Tablebases::TableDamage) override {
        std::cerr << "damaged table " << path << std::endl;
        std::exit(EXIT_FAILURE);
    }
};

// The reporter is declared before the registry, so it is destroyed after it.
struct ProbePositions {
    ExitOnDamage reporter;
    Tablebases::Registry tables;
    std::vector<PositionState> states;
    std::vector<Position> positions;

    ProbePositions() {
        buildAttackTables();
        initZobrist();
        Tablebases::init(tables, tableDirectory, reporter);
        std::vector<std::string> codes;
        // Six characters are five pieces plus the "v" between the sides, as in KRPvKR. Looking at
        // one extension only lists each code once.
        for (const auto& entry : std::filesystem::directory_iterator(tableDirectory))
            if (entry.path().extension() == ".rtbw" && entry.path().stem().string().size() == 6)
                codes.push_back(entry.path().stem().string());
        // An empty list would also make the modulus below divide by zero.
        if (codes.empty()) {
            std::cerr << "no five-piece tables in " << tableDirectory << std::endl;
            std::exit(EXIT_FAILURE);
        }
        // Directory order is unspecified; sorting lets the fixed seed give the same positions for
        // the same set of tables.
        std::sort(codes.begin(), codes.end());
        constexpr std::size_t Count = 4096;
        // Both vectors get their full size at once, since positions are given the addresses of
        // states and growth would move them.
        states = std::vector<PositionState>(Count);
        positions = std::vector<Position>(Count);
        std::mt19937_64 random(1);
        for (std::size_t i = 0; i < Count; ++i) {
            // Codes are taken in turn: with 100 codes, position 100 uses the first one again.
            positions[i].setFromFen(randomFen(codes[i % codes.size()], random), false, &states[i], nullptr);
            // Maps every table once, outside the timed loops.
            Tablebases::ProbeState state;
            Tablebases::probeDtz(tables, positions[i], &state);
        }
    }
};

ProbePositions& probePositions() {
    static ProbePositions p;
    return p;
}

// The probe function is a template argument, so both benchmarks share this loop without a run-time
// function pointer.
template <auto Probe>
void probes(benchmark::State& state) {
    auto& positions = probePositions().positions;
    Tablebases::Registry& tables = probePositions().tables;
    std::size_t i = 0;
    for (auto _ : state) {
        Tablebases::ProbeState result;
        // The index wraps, so iteration 4096 returns to position 0.
        benchmark::DoNotOptimize(Probe(tables, positions[i++ % positions.size()], &result));
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(probes<Tablebases::probeWdl>)->Name("wdlProbes");
BENCHMARK(probes<Tablebases::probeDtz>)->Name("dtzProbes");

int main(int argc, char** argv) {
    // Initialize removes the flags it recognises from argv, which leaves the directory, if given,
    // at argv[1].
    benchmark::Initialize(&argc, argv);
    if (argc > 1)
        tableDirectory = argv[1];
    // Forces the setup now, so a missing or damaged table ends the program before any benchmark
    // starts.
    probePositions();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
