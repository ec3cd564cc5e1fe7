// Packing positions and reading the network's features back out of the packing.
#include "training_position.h"

#include "board/bitboard.h"
#include "eval/evaluate.h"
#include "nnue/features.h"

namespace Training {

namespace {

// Packs a board into an occupancy mask plus one four-bit piece code per occupied square, and
// rebuilds features, king key and material from that. Codes are found by order, not by square:
// every loop clears the lowest bit of the mask and advances i together, and the two must stay in
// step. Even i is the low nibble of its byte, odd i the high one.
Piece pieceAt(const TrainingPosition& p, int i) { return Piece((p.pieces[i / 2] >> (4 * (i % 2))) & 0xF); }

}  // namespace

bool packPosition(const Position& pos, int score, GameResult whiteResult, TrainingPosition& packed) {
    // The codes are ORed in below, so the bytes must start at zero.
    packed = {};
    packed.occupied = pos.pieces();
    // Checked before the loop, which would otherwise write past the 16 bytes.
    if (countBits(packed.occupied) > MaxPieces)
        return false;
    int i = 0;
    for (Bitboard b = packed.occupied; b; b &= b - 1, ++i)
        packed.pieces[i / 2] |= std::uint8_t(pos.pieceOn(lowestSquare(b)) << (4 * (i % 2)));
    packed.score = std::int16_t(score);
    packed.sideToMove = std::uint8_t(pos.sideToMove());
    const int white = whiteResult == GameResult::WhiteWins ? 2 : whiteResult == GameResult::Draw ? 1 : 0;
    // Turns White's result into the mover's: a White win with Black to move gives 2 - 2 = 0, and a
    // draw stays 1.
    packed.result = std::uint8_t(pos.sideToMove() == White ? white : 2 - white);
    return true;
}

void extractFeatures(const TrainingPosition& p, FeatureLists& features, bool mirrored) {
    const Color us = Color(p.sideToMove);
    const Color perspectives[2] = {us, ~us};
    // XOR with 7 reverses the file and keeps the rank: e1 (4) becomes d1 (3).
    const int flip = mirrored ? 7 : 0;
    Square kings[ColorCount] = {SqA1, SqA1};
    int i = 0;
    // A separate pass, because features depend on the king squares and a king may come after other
    // pieces.
    for (Bitboard b = p.occupied; b; b &= b - 1, ++i)
        if (typeOf(pieceAt(p, i)) == King)
            kings[colorOf(pieceAt(p, i))] = Square(lowestSquare(b) ^ flip);

    features.count[0] = features.count[1] = 0;
    i = 0;
    for (Bitboard b = p.occupied; b; b &= b - 1, ++i) {
        const Piece pc = pieceAt(p, i);
        if (typeOf(pc) == King)
            continue;
        for (int side = 0; side < 2; ++side) {
            const Color c = perspectives[side];
            features.index[side][features.count[side]++] =
                std::uint16_t(Eval::NNUE::featureIndex(c, Square(lowestSquare(b) ^ flip), pc, kings[c]));
        }
    }
}

int kingKey(const TrainingPosition& p) {
    Square kings[ColorCount] = {SqA1, SqA1};
    int i = 0;
    for (Bitboard b = p.occupied; b; b &= b - 1, ++i)
        if (typeOf(pieceAt(p, i)) == King)
            kings[colorOf(pieceAt(p, i))] = lowestSquare(b);
    const Color us = Color(p.sideToMove);
    // Own square times 64 plus the other gives every pair its own key.
    return Eval::NNUE::orient(us, kings[us]) * SquareCount + Eval::NNUE::orient(~us, kings[~us]);
}

int materialScale(const TrainingPosition& p) {
    int nonPawnMaterial = 0, pawns = 0, i = 0;
    for (Bitboard b = p.occupied; b; b &= b - 1, ++i) {
        const Piece pc = pieceAt(p, i);
        if (typeOf(pc) == Pawn)
            ++pawns;
        else if (typeOf(pc) != King)
            nonPawnMaterial += PieceValues[MiddleGame][pc];
    }
    return Eval::networkMaterialScale(nonPawnMaterial, pawns);
}

}  // namespace Training
