// Tables that turn piece placements into indexes of the tablebase encoding.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace Tablebases {

constexpr int MaxTablePieces = 7;
constexpr int MaxGroupPieces = 5;  // at most five pieces besides the two kings share a kind

extern int BelowDiagonalIndex[SquareCount];             // squares below the a1-h8 diagonal, 0..27
extern int TriangleIndex[SquareCount];                  // squares of the a1-d1-d4 triangle, 0..9
extern int KingPairIndex[10][SquareCount];              // two kings with the first in the triangle
extern std::uint64_t BinomialTable[MaxGroupPieces + 1][SquareCount];
extern int PawnSquareRank[SquareCount];                 // higher nearer the edge file and rank 2
extern std::uint64_t LeadPawnIndex[MaxGroupPieces + 1][SquareCount];
extern std::uint64_t LeadPawnGroupSize[MaxGroupPieces + 1][4];

constexpr int KingPairCount = 462;
constexpr int UniqueTripleCount = 31332;

constexpr bool isOnDiagonal(Square s) { return fileOf(s) == int(rankOf(s)); }
constexpr bool isAboveDiagonal(Square s) { return int(rankOf(s)) > fileOf(s); }

void buildEncodingTables();

}  // namespace Tablebases
