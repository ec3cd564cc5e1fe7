// Writes the placeholder network that served as the first default: a hand-set network that
// evaluates material and a simple placement idea from the side to move's point of view. No
// training is involved; it stays as a fixture and as the baseline trained networks are measured
// against.
//
// Each perspective's accumulator carries its balance x (own minus opponent's piece values and
// placement, a quarter Value per unit) in sixteen clipped ramps: units 0-7 are x - 127k and
// units 8-15 are -x - 127k for k = 0..7, so their clipped sum gives x within +-1016 units.
// The two hidden layers pass the thirty-two ramps through unchanged, and the output adds the
// side to move's balance and subtracts the opponent's, giving (x_us - x_them) / 2 Values.
//
// Usage: network_generator OUTPUT (`network_generator --help` tells the same)

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "command_line.h"
#include "eval/square_geometry.h"
#include "nnue/features.h"
#include "network_image.h"
#include "nnue/network_parameters.h"

using namespace Eval::NNUE;

namespace {

constexpr int RampsPerSign = 8;
constexpr int RampHeight = 127;
constexpr int ValueUnitsPerAccumulatorUnit = 4;
constexpr int PassThroughWeight = 1 << WeightScaleBits;
constexpr int OutputWeight = 2 * OutputScale;  // 2 x (quarter-Value units) / 2 perspectives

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


}  // namespace

int main(int argc, char* argv[]) {
    std::string output;
    CLI::App app("Writes the hand-set placeholder network: material and a simple placement idea, no training.",
                 "network_generator");
    app.add_option("output", output, "The network file to write")->required();
    CommandLine::parse(app, argc, argv);

    NetworkFile::NetworkImage net;
    for (int k = 0; k < RampsPerSign; ++k)
        net.featureBiases[k] = net.featureBiases[RampsPerSign + k] = std::int16_t(-RampHeight * k);

    // Written for the white perspective, where oriented squares are the squares themselves; the
    // black perspective reads the same rows through its own orientation.
    for (Square king = SqA1; king <= SqH8; ++king)
        for (Piece pc : AllRealPieces) {
            if (typeOf(pc) == King)
                continue;
            for (Square s = SqA1; s <= SqH8; ++s) {
                int units = roundedDivision(featureValue(colorOf(pc) == White, typeOf(pc), s, king),
                                            ValueUnitsPerAccumulatorUnit);
                std::int16_t* row = &net.featureWeights[std::size_t(featureIndex(White, s, pc, king)) * HalfDimensions];
                for (int k = 0; k < RampsPerSign; ++k) {
                    row[k] = std::int16_t(units);
                    row[RampsPerSign + k] = std::int16_t(-units);
                }
            }
        }

    // Layer 1 copies the thirty-two ramps, layer 3 copies its inputs, the output weighs them.
    constexpr int Ramps = 2 * RampsPerSign;
    for (int i = 0; i < Ramps; ++i) {
        net.weights1[i * TransformedSize + i] = PassThroughWeight;
        net.weights1[(Ramps + i) * TransformedSize + HalfDimensions + i] = PassThroughWeight;
    }
    for (int i = 0; i < HiddenSize; ++i) {
        net.weights3[i * HiddenSize + i] = PassThroughWeight;
        bool positiveRamp = i % Ramps < RampsPerSign, sideToMove = i < Ramps;
        net.weights5[i] = std::int8_t(positiveRamp == sideToMove ? OutputWeight : -OutputWeight);
    }

    std::ofstream file(output, std::ios::binary);
    if (!NetworkFile::writeNetwork(net, file) || !(file.close(), file)) {
        std::cerr << "network_generator: cannot write " << output << "\n";
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
