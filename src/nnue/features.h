// The network's input features: for each perspective, every non-king piece on its square,
// paired with that perspective's own king square. Black sees the board turned by 180 degrees.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace Eval::NNUE {

constexpr int SlotsPerKingSquare = 641;

// First slot of each piece's 64 squares, by perspective and piece code. The perspective's own
// pieces come first (pawn 1, knight 129, ...), the opponent's 64 slots later.
constexpr int PieceFeatureBase[ColorCount][PieceCount] = {
    {0, 1, 129, 257, 385, 513, 641, 0, 0, 65, 193, 321, 449, 577, 705, 0},
    {0, 65, 193, 321, 449, 577, 705, 0, 0, 1, 129, 257, 385, 513, 641, 0}};

constexpr Square orient(Color perspective, Square s) { return Square(int(s) ^ (perspective == White ? 0 : 63)); }

constexpr int featureIndex(Color perspective, Square s, Piece pc, Square ownKing) {
    return orient(perspective, ownKing) * SlotsPerKingSquare + orient(perspective, s) +
           PieceFeatureBase[perspective][pc];
}

// Room for every square: set-up does not limit the number of pieces.
struct FeatureIndexList {
    std::uint32_t values[SquareCount];
    int size = 0;

    void push(int index) { values[size++] = std::uint32_t(index); }
    const std::uint32_t* begin() const { return values; }
    const std::uint32_t* end() const { return values + size; }
};

// Features of every non-king piece, in increasing square order.
void activeFeatures(const Position& pos, Color perspective, FeatureIndexList& active);

// Features that the move recorded in `changed` removed and added, seen with the perspective's
// king where it stands in `pos`.
void changedFeatures(const ChangedPieces& changed, const Position& pos, Color perspective,
                     FeatureIndexList& removed, FeatureIndexList& added);

}  // namespace Eval::NNUE
