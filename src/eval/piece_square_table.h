// Material plus placement per piece and square, and the position's sum of it, which the
// classical evaluation keeps for every position of a search line.
#pragma once

#include "board/position.h"
#include "nnue/record_stack.h"

// Filled by Eval::buildPieceSquareTables at start-up; read-only afterwards.
extern Score PieceSquareTable[PieceCount][SquareCount];

namespace Eval {

// One position's sum, once known.
struct PlacementRecord {
    Score sum;
    bool known;

    void forget() { known = false; }
};

using PlacementStack = RecordStack<PlacementRecord>;

// The sum over the position's pieces, the top of its line's stack. Brought up to date from a
// recent record whose sum is known and the pieces changed since, else summed afresh; kept in
// the current record.
Score psq(const Position& pos, PlacementStack& sums);

}  // namespace Eval
