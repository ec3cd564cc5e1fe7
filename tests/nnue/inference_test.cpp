#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "board/movegen.h"
#include "network_reference.h"
#include "nnue/inference.h"
#include "nnue/nnue.h"

using namespace Eval::NNUE;

namespace {

template <typename T>
void fillRandom(T* values, int count, RandomGenerator& rng) {
    for (int i = 0; i < count; ++i)
        values[i] = T(rng.next());
}

// Values that sit on or near every clipping and saturation boundary.
constexpr std::int32_t Boundaries[] = {INT_MIN, INT_MIN + 1, -32769, -32768, -32767, -65, -64, -63, -1, 0, 1,
                                       63, 64, 127 * 64 - 1, 127 * 64, 128 * 64, 32767, 32768, INT_MAX};

TEST(Inference, VectorLayersMatchTheScalarForm) {
    RandomGenerator rng(424242);
    for (int round = 0; round < 200; ++round) {
        // Transform: full 16-bit range, so both clamps are hit.
        alignas(64) Accumulator acc;
        fillRandom(&acc.values[0][0], 2 * HalfDimensions, rng);
        if (round % 2)  // and a round of small sums that mostly stay inside 0..127
            for (auto& v : acc.values[0])
                v = std::int16_t(v % 200);
        for (Color us : {White, Black}) {
            alignas(64) TransformedValue vectorOut[TransformedSize];
            std::uint8_t scalarOut[TransformedSize];
            transformAccumulator(acc, us, vectorOut);
            NetworkReference::transform(acc.values[us], acc.values[~us], scalarOut);
            ASSERT_TRUE(std::equal(scalarOut, scalarOut + TransformedSize, vectorOut));
        }

        // Affine layers: any 8-bit weights and any biases, inputs 0..127; sums may wrap.
        alignas(64) LayerStack layers;
        for (auto& group : layers.weights1)  // 8-bit values, however they are held
            for (auto& row : group)
                for (auto& w : row)
                    w = std::int8_t(rng.next());
        fillRandom(&layers.weights3[0][0], HiddenSize * HiddenSize, rng);
        fillRandom(layers.biases1, HiddenSize, rng);
        fillRandom(layers.biases3, HiddenSize, rng);
        fillRandom(layers.weights5, HiddenSize, rng);
        fillRandom(&layers.bias5, 1, rng);
        if (round % 3 == 0) {  // the largest products of either sign
            std::int8_t extreme = round % 2 ? -128 : 127;
            std::fill(&layers.weights1[0][0][0], &layers.weights1[0][0][0] + HiddenSize * TransformedSize, extreme);
            std::fill(&layers.weights3[0][0], &layers.weights3[0][0] + HiddenSize * HiddenSize, extreme);
        }
        alignas(64) TransformedValue input[TransformedSize];
        alignas(64) std::uint8_t hiddenInput[HiddenSize];
        // All 127 (the largest products), mostly zero (whole groups to skip), or anything.
        for (int j = 0; j < TransformedSize; ++j)
            input[j] = TransformedValue(round % 3 == 0 ? 127 : round % 3 == 1 && rng.next() % 4 ? 0 : rng.next() % 128);
        std::copy(input, input + HiddenSize, hiddenInput);
        alignas(64) std::int32_t vectorSums[HiddenSize];
        std::int32_t scalarSums[HiddenSize];
        inputLayer(layers, input, vectorSums);
        NetworkReference::inputLayer(layers, input, scalarSums);
        ASSERT_TRUE(std::equal(scalarSums, scalarSums + HiddenSize, vectorSums));
        hiddenLayer(layers, hiddenInput, vectorSums);
        NetworkReference::affine(layers.biases3, &layers.weights3[0][0], hiddenInput, HiddenSize, HiddenSize,
                                 scalarSums);
        ASSERT_TRUE(std::equal(scalarSums, scalarSums + HiddenSize, vectorSums));
        ASSERT_EQ(outputSum(layers, hiddenInput), NetworkReference::outputSum(layers, hiddenInput));

        // Clipped activation: random sums mixed with the boundary values.
        alignas(64) std::int32_t sums[HiddenSize];
        fillRandom(sums, HiddenSize, rng);
        for (int i = 0; i < HiddenSize; ++i)
            if (rng.next() % 2)
                sums[i] = Boundaries[rng.next() % std::size(Boundaries)];
            else if (round % 2)
                sums[i] %= 10000;
        alignas(64) std::uint8_t vectorClipped[HiddenSize];
        std::uint8_t scalarClipped[HiddenSize];
        clippedRelu(sums, vectorClipped);
        NetworkReference::clippedRelu(sums, HiddenSize, scalarClipped);
        ASSERT_TRUE(std::equal(scalarClipped, scalarClipped + HiddenSize, vectorClipped));
    }
}

TEST(Inference, WholeNetworkMatchesTheScalarFormOnRandomPositions) {
    NetworkReference::ScopedRandomNetwork randomNetwork(31337);
    RandomGenerator rng(8);
    for (int game = 0; game < 20; ++game) {
        PositionStateList states(1);
        Position pos;
        pos.setFromFen(StartFen, false, &states.back(), nullptr);
        NetworkReference::TestRecords& records = NetworkReference::testRecords();
        records.accumulators.reset(pos);
        for (int ply = 0; ply < 120; ++ply) {
            MoveList moves(pos);
            if (moves.size() == 0)
                break;
            states.emplace_back();
            pos.makeMove(moves.begin()[rng.next() % moves.size()], states.back());
            records.accumulators.push(states.back());
            ASSERT_EQ(evaluate(NetworkReference::testNetwork(), pos, records.accumulators, records.cache),
                      NetworkReference::evaluate(pos))
                << pos.toFen();
        }
    }
}

// The side to move's half always comes first and Black sees the board turned, so turning the
// board and swapping the colours cannot change the value, for any network.
TEST(Inference, TurnedBoardWithColoursSwappedHasTheSameValue) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b - - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
        "6k1/5ppp/8/8/8/8/1q6/K7 w - - 0 1",
    };
    for (std::uint64_t seed : {1, 2}) {
        NetworkReference::ScopedRandomNetwork randomNetwork(seed);
        for (const char* fen : fens) {
            PositionState st1, st2;
            Position pos, turned;
            pos.setFromFen(fen, false, &st1, nullptr);
            turned.setFromFen(NetworkReference::rotatedFen(fen), false, &st2, nullptr);
            EXPECT_EQ(NetworkReference::engineValue(pos), NetworkReference::engineValue(turned))
                << fen << " / " << turned.toFen();
        }
    }
}

// With every layer weight zero only the last bias is left; the division truncates toward zero
// and the result saturates at the evaluation's limit, however extreme the bias.
TEST(Inference, ZeroLayersGiveTheLastBiasOverSixteen) {
    struct Case {
        std::int32_t bias5;
        Value expected;
    };
    const Case cases[] = {{0, Value(0)},   {-15, Value(0)}, {-16, Value(-1)}, {-17, Value(-1)},
                          {15, Value(0)},  {16, Value(1)},  {31, Value(1)},   {32, Value(2)},
                          {-4000, Value(-250)}, {EvalLimit * 16 + 15, EvalLimit}, {EvalLimit * 16 + 16, EvalLimit},
                          {INT_MAX, EvalLimit}, {INT_MIN, -EvalLimit}};
    NetworkReference::ScopedRandomNetwork randomNetwork(77);
    LayerStack& layers = *NetworkReference::testNetwork().layerStack;
    std::memset(layers.weights1, 0, sizeof(layers.weights1));
    std::memset(layers.weights3, 0, sizeof(layers.weights3));
    std::memset(layers.weights5, 0, sizeof(layers.weights5));
    PositionState st;
    Position pos;
    pos.setFromFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false, &st, nullptr);
    for (const Case& c : cases) {
        layers.bias5 = c.bias5;
        EXPECT_EQ(NetworkReference::engineValue(pos), c.expected) << c.bias5;
    }
}

// A hostile last bias cannot turn the sum's sign: the largest sums saturate at the limit.
TEST(Inference, LargestOutputSumsDoNotWrapAround) {
    NetworkReference::ScopedRandomNetwork randomNetwork(78);
    LayerStack& layers = *NetworkReference::testNetwork().layerStack;
    std::memset(layers.weights1, 0, sizeof(layers.weights1));
    std::memset(layers.weights3, 0, sizeof(layers.weights3));
    std::fill(std::begin(layers.biases3), std::end(layers.biases3), 127 << WeightScaleBits);  // inputs all 127
    PositionState st;
    Position pos;
    pos.setFromFen("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", false, &st, nullptr);
    const struct {
        std::int8_t weight;
        std::int32_t bias5;
        Value expected;
    } cases[] = {{127, 2000000000, EvalLimit}, {127, INT_MAX, EvalLimit}, {-128, INT_MIN, -EvalLimit},
                 {-128, -2000000000, -EvalLimit}, {127, -32 * 127 * 127, Value(0)}};
    for (const auto& c : cases) {
        std::fill(std::begin(layers.weights5), std::end(layers.weights5), c.weight);
        layers.bias5 = c.bias5;
        EXPECT_EQ(NetworkReference::engineValue(pos), c.expected) << c.bias5;
    }
}

// The built-in network must play sensibly: material and placement from the mover's side. The
// bounds are loose, since any retrained network must meet them too (its values are compressed
// where the game is decided, and it sees a bonus for having the move).
TEST(Inference, DefaultNetworkSeesMaterialAndPlacement) {
    struct Case {
        const char* fen;
        int low, high;
    };
    const Case cases[] = {
        {StartFen, -150, 150},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", -150, 150},
        {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 800, 4100},    // a queen up
        {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", -4100, -800},  // a queen down
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBNR b KQkq - 0 1", 60, 400},      // a pawn up
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", -150, 150},
    };
    for (const Case& c : cases) {
        PositionState st;
        Position pos;
        pos.setFromFen(c.fen, false, &st, nullptr);
        int v = NetworkReference::engineValue(pos);
        EXPECT_GE(v, c.low) << c.fen;
        EXPECT_LE(v, c.high) << c.fen;
    }

    // A knight in the centre is worth more than one in the corner. Pawns stay on the board: a
    // lone knight draws wherever it stands, and a trained network knows it.
    PositionState st1, st2;
    Position centre, corner;
    centre.setFromFen("4k3/ppp5/8/8/3N4/8/PPP5/4K3 w - - 0 1", false, &st1, nullptr);
    corner.setFromFen("4k3/ppp5/8/8/8/8/PPP5/N3K3 w - - 0 1", false, &st2, nullptr);
    EXPECT_GT(NetworkReference::engineValue(centre), NetworkReference::engineValue(corner));
}

}  // namespace
