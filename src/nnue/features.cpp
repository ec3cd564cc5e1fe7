// The network's active and changed input features.
#include "nnue/features.h"

namespace Eval::NNUE {

// Both functions turn pieces into input indices through featureIndex, relative to the
// perspective's king in pos; kings themselves yield none.
void activeFeatures(const Position& pos, Color perspective, FeatureIndexList& active) {
    Square ownKing = pos.kingSquare(perspective);
    Bitboard b = pos.pieces() & ~pos.pieces(King);
    while (b) {
        Square s = takeLowestSquare(b);
        active.push(featureIndex(perspective, s, pos.pieceOn(s), ownKing));
    }
}

void changedFeatures(const ChangedPieces& changed, const Position& pos, Color perspective,
                     FeatureIndexList& removed, FeatureIndexList& added) {
    Square ownKing = pos.kingSquare(perspective);
    for (int i = 0; i < changed.count; ++i) {
        Piece pc = changed.piece[i];
        // A king's base, 641 or 705, would reach into the next king square's slots.
        if (typeOf(pc) == King)
            continue;
        // With White's king on 4, a white pawn going from 12 to 28 removes 2577 and adds 2593.
        if (changed.from[i] != NoSquare)
            removed.push(featureIndex(perspective, changed.from[i], pc, ownKing));
        if (changed.to[i] != NoSquare)
            added.push(featureIndex(perspective, changed.to[i], pc, ownKing));
    }
}

}  // namespace Eval::NNUE
