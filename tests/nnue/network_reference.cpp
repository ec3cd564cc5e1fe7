/*
 * Computes the network's value one plain step at a time, as a yardstick for the engine's own
 * evaluation, and holds the network and records that both sides work with. A position becomes two
 * accumulators, these become clipped bytes, and the bytes pass through the layers to one scaled
 * sum. evaluate and engineValue both read testNetwork(), so a ScopedRandomNetwork switches them
 * together. The network must have been loaded before either is called.
 */
#include "network_reference.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "nnue/embedded_network.h"
#include "nnue/memory_buffer.h"
#include "nnue/network_file.h"
#include "nnue/nnue.h"

namespace NetworkReference {

// For Black the exclusive or with 63 turns the board by 180 degrees. Each king square owns 641
// indices: base runs from 1 to 577 for type offsets 0 to 4, so base plus square covers 1 to 640.
// For White, king on 4 and own pawn on 12 give 4 * 641 + 12 + 1 = 2577.
int featureIndex(Color perspective, Square s, Piece pc, Square ownKing) {
    int turn = perspective == White ? 0 : 63;
    int base = (colorOf(pc) == perspective ? 1 : 65) + 128 * (typeOf(pc) - Pawn);
    return (ownKing ^ turn) * 641 + (s ^ turn) + base;
}

void accumulator(const Position& pos, Color perspective, std::int16_t out[HalfDimensions]) {
    const FeatureTransformer& ft = *testNetwork().featureTransformer;
    // Found before any row is added, since every index depends on it.
    Square ownKing = SqA1;
    for (Square s = SqA1; s <= SqH8; ++s)
        if (pos.pieceOn(s) == makePiece(perspective, King))
            ownKing = s;
    // Unsigned, so that narrowing wraps modulo 65536 by definition: 65535 + 1 gives 0.
    std::uint16_t sums[HalfDimensions];
    for (int j = 0; j < HalfDimensions; ++j)
        sums[j] = std::uint16_t(ft.biases[j]);
    for (Square s = SqA1; s <= SqH8; ++s) {
        Piece pc = pos.pieceOn(s);
        if (pc == NoPiece || typeOf(pc) == King)
            continue;
        const std::int16_t* row = &ft.weights[featureIndex(perspective, s, pc, ownKing) * HalfDimensions];
        for (int j = 0; j < HalfDimensions; ++j)
            sums[j] = std::uint16_t(sums[j] + std::uint16_t(row[j]));
    }
    for (int j = 0; j < HalfDimensions; ++j)
        out[j] = std::int16_t(sums[j]);
}

// The side to move fills the first half. Values are cut to 0..127, so -5 becomes 0 and 300 becomes
// 127.
void transform(const std::int16_t us[HalfDimensions], const std::int16_t them[HalfDimensions],
               std::uint8_t out[TransformedSize]) {
    for (int j = 0; j < HalfDimensions; ++j) {
        out[j] = std::uint8_t(std::clamp<int>(us[j], 0, 127));
        out[HalfDimensions + j] = std::uint8_t(std::clamp<int>(them[j], 0, 127));
    }
}

// Shifts before clamping; a negative sum stays negative under the shift and ends as 0.
void clippedRelu(const std::int32_t* input, int size, std::uint8_t* out) {
    for (int i = 0; i < size; ++i)
        out[i] = std::uint8_t(std::clamp(input[i] >> WeightScaleBits, 0, 127));
}

std::int64_t outputSum(const LayerStack& layers, const std::uint8_t input[HiddenSize]) {
    std::int64_t out = layers.bias5;
    for (int j = 0; j < HiddenSize; ++j)
        out += layers.weights5[j] * input[j];
    return out;
}

Value evaluate(const Position& pos) {
    const LayerStack& layers = *testNetwork().layerStack;
    Color us = pos.sideToMove();
    std::int16_t sumsUs[HalfDimensions], sumsThem[HalfDimensions];
    accumulator(pos, us, sumsUs);
    accumulator(pos, ~us, sumsThem);
    std::uint8_t input[TransformedSize], clipped1[HiddenSize], clipped2[HiddenSize];
    std::int32_t hidden1[HiddenSize], hidden2[HiddenSize];
    transform(sumsUs, sumsThem, input);
    inputLayer(layers, input, hidden1);
    clippedRelu(hidden1, HiddenSize, clipped1);
    // The weights are passed flat, row after row, which matches the i * inputSize + j indexing in
    // affine.
    affine(layers.biases3, &layers.weights3[0][0], clipped1, HiddenSize, HiddenSize, hidden2);
    clippedRelu(hidden2, HiddenSize, clipped2);
    // The division truncates toward zero, and the clamp happens in 64 bits before the value is
    // narrowed.
    return Value(std::clamp<std::int64_t>(outputSum(layers, clipped2) / OutputScale, -EvalLimit, EvalLimit));
}

namespace {

// Both bounds are included: for -100 and 160 the remainder modulo 261 is 0 to 260, giving -100 to
// 160.
template <typename T>
void fill(T* values, std::size_t count, RandomGenerator& rng, int low, int high) {
    for (std::size_t i = 0; i < count; ++i)
        values[i] = T(low + int(rng.next() % std::uint64_t(high - low + 1)));
}

}  // namespace

// All fills draw from one generator, so changing their order or ranges changes the network that a
// seed stands for.
void randomize(Network& net, RandomGenerator& rng) {
    FeatureTransformer& ft = *net.featureTransformer;
    LayerStack& ls = *net.layerStack;
    // This range reaches past both ends of the 0..127 clipping.
    fill(ft.biases, HalfDimensions, rng, -100, 160);
    fill(ft.weights, std::size(ft.weights), rng, -40, 40);
    fill(ls.biases1, HiddenSize, rng, -20000, 20000);
    fill(&ls.weights1[0][0][0], HiddenSize * TransformedSize, rng, -128, 127);
    fill(ls.biases3, HiddenSize, rng, -4000, 4000);
    fill(&ls.weights3[0][0], HiddenSize * HiddenSize, rng, -128, 127);
    fill(&ls.bias5, 1, rng, -3000, 3000);
    fill(ls.weights5, HiddenSize, rng, -128, 127);
}

ScopedRandomNetwork::ScopedRandomNetwork(std::uint64_t seed) {
    // Loading the embedded file is the engine's own way to obtain parameter memory.
    Network fresh;
    std::istringstream stream(embeddedBytes());
    EXPECT_EQ(loadNetwork(stream, fresh), "");
    RandomGenerator rng(seed);
    randomize(fresh, rng);
    // The current network is moved out before it is replaced. Nested scopes work because each
    // restores what it found, in reverse order.
    saved = std::move(testNetwork());
    testNetwork() = std::move(fresh);
}

ScopedRandomNetwork::~ScopedRandomNetwork() { testNetwork() = std::move(saved); }

// Built on first use, so it does not depend on the order in which files initialise their statics.
// It is empty until something is loaded into it.
Network& testNetwork() {
    static Network network;
    return network;
}

TestRecords& testRecords() {
    static const std::unique_ptr<TestRecords> records = std::make_unique<TestRecords>();
    return *records;
}

Value engineValue(const Position& pos) {
    TestRecords& records = testRecords();
    // The line restarts at this position, while the refresh cache carries over from earlier calls.
    records.accumulators.reset(pos);
    return Eval::NNUE::evaluate(testNetwork(), pos, records.accumulators, records.cache);
}

std::string embeddedBytes() { return std::string(embeddedNetwork()); }

std::string rotatedFen(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, side, castling, enPassant, rest;
    in >> placement >> side >> castling >> enPassant;
    // Keeps the leading space, so the move counters can be appended as they are.
    std::getline(in, rest);

    // Reading the placement backwards visits the squares from h1 to a8, which is the rotated
    // board read from a8 to h1.
    std::string turned(placement.rbegin(), placement.rend());
    // Digits and slashes pass through unchanged; only letters swap case, which swaps the colours.
    auto swapCase = [](std::string text) {
        for (char& c : text)
            c = std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c));
        return text;
    };
    // Castling rights do not reach the network; turned, they would name the other wing.
    std::string result = swapCase(turned) + (side == "w" ? " b - " : " w - ");
    // A square is mirrored in file and rank: e3 becomes 'h' - 4 = d and '1' + 5 = 6, so d6.
    if (enPassant == "-")
        result += "-";
    else
        result += std::string{char('h' - (enPassant[0] - 'a')), char('1' + ('8' - enPassant[1]))};
    return result + rest;
}

}  // namespace NetworkReference
