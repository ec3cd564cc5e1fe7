// Writes the placeholder default network: a hand-set network that evaluates material and a
// simple placement idea from the side to move's point of view. No training is involved.
//
// Each perspective's accumulator carries its balance x (own minus opponent's piece values and
// placement, a quarter Value per unit) in sixteen clipped ramps: units 0-7 are x - 127k and
// units 8-15 are -x - 127k for k = 0..7, so their clipped sum gives x within +-1016 units.
// The two hidden layers pass the thirty-two ramps through unchanged, and the output adds the
// side to move's balance and subtracts the opponent's, giving (x_us - x_them) / 2 Values.
//
// Usage: network_generator <output file>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "eval/square_geometry.h"
#include "nnue/features.h"
#include "nnue/network_parameters.h"

using namespace Eval::NNUE;

namespace {

constexpr int RampsPerSign = 8;
constexpr int RampHeight = 127;
constexpr int ValueUnitsPerAccumulatorUnit = 4;
constexpr int PassThroughWeight = 1 << WeightScaleBits;
constexpr int OutputWeight = 2 * OutputScale;  // 2 x (quarter-Value units) / 2 perspectives

constexpr const char* Description =
    "Features=HalfKP(Friend)[41024->256x2],Network=AffineTransform[1<-32](ClippedReLU[32](AffineTransform"
    "[32<-32](ClippedReLU[32](AffineTransform[32<-512](InputSlice[512(0:512)])))))";

// Material (the mean of the middlegame and endgame values) and placement of a piece of the
// perspective's own colour on an oriented square, where its pawns advance towards rank 8.
int ownPieceValue(PieceType pt, Square s) {
    int file = fileOf(s), rank = rankOf(s);
    int centrality = edgeDistance(file) + edgeDistance(rank);  // 0 in a corner, 6 in the centre
    Piece pc = makePiece(White, pt);
    int value = (PieceValues[MiddleGame][pc] + PieceValues[EndGame][pc]) / 2;
    switch (pt) {
    case Pawn: {
        constexpr int Advance[RankCount] = {0, 0, 4, 10, 20, 40, 70, 0};
        bool central = (file == FileD || file == FileE) && rank >= Rank3 && rank <= Rank5;
        return value + Advance[rank] + (central ? 8 : 0);
    }
    case Knight: return value + 8 * centrality - 24;
    case Bishop: return value + 4 * centrality - 12;
    case Rook: return value + (rank == Rank7 ? 16 : 0);
    case Queen: return value + 2 * centrality - 6;
    default: return 0;
    }
}

// What the perspective's own king square adds: pawns sheltering a king on its first two ranks,
// enemy pieces near the king. Only one perspective sees each of these, so they count half.
int kingTerm(bool own, PieceType pt, Square s, Square king) {
    int fileGap = std::abs(fileOf(s) - fileOf(king));
    int rankGap = rankOf(s) - rankOf(king);
    if (own)
        return pt == Pawn && rankOf(king) <= Rank2 && fileGap <= 1 && (rankGap == 1 || rankGap == 2) ? 24 : 0;
    bool near = pt != Pawn && fileGap <= 2 && std::abs(rankGap) <= 2;
    return near ? (pt == Queen ? -48 : -24) : 0;
}

// The balance contribution, in Values, of one feature: a piece on an oriented square seen by a
// perspective whose own king stands on oriented square `king`.
int featureValue(bool own, PieceType pt, Square s, Square king) {
    // The opponent's placement is judged from its own side of the board.
    int material = own ? ownPieceValue(pt, s) : -ownPieceValue(pt, Square(s ^ 63));
    return material + kingTerm(own, pt, s, king);
}

int roundedDivision(int v, int d) { return v >= 0 ? (v + d / 2) / d : -((-v + d / 2) / d); }

class Writer {
public:
    explicit Writer(std::ostream& out) : out(out) {}
    void bytes(const std::string& text) { out.write(text.data(), std::streamsize(text.size())); }
    void word(std::uint32_t v) { integer(v, 4); }
    template <typename T>
    void values(const T* v, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            integer(std::uint32_t(v[i]), sizeof(T));
    }

private:
    void integer(std::uint32_t v, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            out.put(char((v >> (8 * i)) & 0xFF));
    }
    std::ostream& out;
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::cerr << "usage: network_generator <output file>\n";
        return EXIT_FAILURE;
    }

    std::vector<std::int16_t> biases(HalfDimensions, 0);
    std::vector<std::int16_t> weights(std::size_t(FeatureCount) * HalfDimensions, 0);
    for (int k = 0; k < RampsPerSign; ++k)
        biases[k] = biases[RampsPerSign + k] = std::int16_t(-RampHeight * k);

    // Written for the white perspective, where oriented squares are the squares themselves; the
    // black perspective reads the same rows through its own orientation.
    for (Square king = SqA1; king <= SqH8; ++king)
        for (Piece pc : AllRealPieces) {
            if (typeOf(pc) == King)
                continue;
            for (Square s = SqA1; s <= SqH8; ++s) {
                int units = roundedDivision(featureValue(colorOf(pc) == White, typeOf(pc), s, king),
                                            ValueUnitsPerAccumulatorUnit);
                std::int16_t* row = &weights[std::size_t(featureIndex(White, s, pc, king)) * HalfDimensions];
                for (int k = 0; k < RampsPerSign; ++k) {
                    row[k] = std::int16_t(units);
                    row[RampsPerSign + k] = std::int16_t(-units);
                }
            }
        }

    // Layer 1 copies the thirty-two ramps, layer 3 copies its inputs, the output weighs them.
    constexpr int Ramps = 2 * RampsPerSign;
    std::vector<std::int8_t> weights1(HiddenSize * TransformedSize, 0), weights3(HiddenSize * HiddenSize, 0),
        weights5(HiddenSize, 0);
    std::vector<std::int32_t> biases1(HiddenSize, 0), biases3(HiddenSize, 0);
    for (int i = 0; i < Ramps; ++i) {
        weights1[i * TransformedSize + i] = PassThroughWeight;
        weights1[(Ramps + i) * TransformedSize + HalfDimensions + i] = PassThroughWeight;
    }
    for (int i = 0; i < HiddenSize; ++i) {
        weights3[i * HiddenSize + i] = PassThroughWeight;
        bool positiveRamp = i % Ramps < RampsPerSign, sideToMove = i < Ramps;
        weights5[i] = std::int8_t(positiveRamp == sideToMove ? OutputWeight : -OutputWeight);
    }
    std::int32_t bias5 = 0;

    std::ofstream file(argv[1], std::ios::binary);
    Writer out(file);
    out.word(NetworkVersion);
    out.word(NetworkHash);
    out.word(std::uint32_t(std::string(Description).size()));
    out.bytes(Description);
    out.word(FeatureTransformerHash);
    out.values(biases.data(), biases.size());
    out.values(weights.data(), weights.size());
    out.word(LayerStackHash);
    out.values(biases1.data(), biases1.size());
    out.values(weights1.data(), weights1.size());
    out.values(biases3.data(), biases3.size());
    out.values(weights3.data(), weights3.size());
    out.values(&bias5, 1);
    out.values(weights5.data(), weights5.size());
    file.close();
    if (!file) {
        std::cerr << "network_generator: cannot write " << argv[1] << "\n";
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
