// Material plus placement per piece and square, and the position's sum of it, which the
// classical evaluation keeps per ply in the state records' room.
#pragma once

#include "board/position.h"

// Filled by Eval::buildPieceSquareTables at start-up; read-only afterwards.
extern Score PieceSquareTable[PieceCount][SquareCount];

namespace Eval {

// The sum over the position's pieces. Brought up to date from a recent state record whose
// sum is known and the pieces changed since, else summed afresh; kept in the current record.
Score psq(const Position& pos);

}  // namespace Eval
