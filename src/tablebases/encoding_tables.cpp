// Building the index tables of the tablebase encoding at start-up.
#include "tablebases/encoding_tables.h"

#include <utility>
#include <vector>

#include "board/bitboard.h"

namespace Tablebases {

// Entries the builder does not write keep their static zero.
int BelowDiagonalIndex[SquareCount];
int TriangleIndex[SquareCount];
int KingPairIndex[10][SquareCount];
std::uint64_t BinomialTable[MaxGroupPieces + 1][SquareCount];
int PawnSquareRank[SquareCount];
std::uint64_t LeadPawnIndex[MaxGroupPieces + 1][SquareCount];
std::uint64_t LeadPawnGroupSize[MaxGroupPieces + 1][4];

void buildEncodingTables() {
    int code = 0;
    for (Square s = SqA1; s <= SqH8; ++s)
        if (int(rankOf(s)) < fileOf(s))
            BelowDiagonalIndex[s] = code++;

    // The six squares below the diagonal come first, as 0 to 5, and the four on it take 6 to 9;
    // leadingGroupIndex relies on that split.
    constexpr Square Triangle[10] = {SqB1, SqC1, SqD1, SqC2, SqD2, SqD3, SqA1, SqB2, SqC3, SqD4};
    for (int t = 0; t < 10; ++t)
        TriangleIndex[Triangle[t]] = t;

    // Kings on the diagonal pair with each other last, after every other placement.
    code = 0;
    std::vector<std::pair<int, Square>> deferred;
    for (int t = 0; t < 10; ++t) {
        const Square s1 = Triangle[t];
        for (Square s2 = SqA1; s2 <= SqH8; ++s2) {
            if (squareDistance(s1, s2) <= 1)  // the same or touching squares
                continue;
            // The mirror image across the diagonal stands for this pair, as the probe transposes
            // such placements before looking them up.
            if (isOnDiagonal(s1) && isAboveDiagonal(s2))
                continue;
            if (isOnDiagonal(s1) && isOnDiagonal(s2))
                deferred.emplace_back(t, s2);
            else
                KingPairIndex[t][s2] = code++;
        }
    }
    for (const auto& [t, s2] : deferred)
        KingPairIndex[t][s2] = code++;

    for (int k = 0; k <= MaxGroupPieces; ++k)
        for (int n = 0; n < SquareCount; ++n) {
            std::uint64_t c = k <= n ? 1 : 0;
            // Each division is exact, because c is itself a binomial after every step: for k = 2,
            // n = 5 it goes 1, 5, 10.
            for (int i = 0; i < k && c; ++i)
                c = c * std::uint64_t(n - i) / std::uint64_t(i + 1);
            BinomialTable[k][n] = c;
        }

    // Runs from a2 = 47, h2 = 46, a3 = 45 down to e7 = 0, so the leader is the pawn with the
    // highest number.
    int rank = 47;
    for (File f = FileA; f <= FileD; ++f)
        for (Rank r = Rank2; r <= Rank7; ++r) {
            PawnSquareRank[makeSquare(f, r)] = rank--;
            PawnSquareRank[makeSquare(FileH - f, r)] = rank--;
        }

    for (int n = 1; n <= MaxGroupPieces; ++n)
        for (File f = FileA; f <= FileD; ++f) {
            std::uint64_t sum = 0;
            for (Rank r = Rank2; r <= Rank7; ++r) {
                const Square s = makeSquare(f, r);
                LeadPawnIndex[n][s] = sum;
                // With the leader on s, the other n - 1 pawns choose among the PawnSquareRank[s]
                // squares numbered below it. For two pawns a2 starts at 0, a3 at 47 and a4 at 47 +
                // 45 = 92.
                sum += BinomialTable[n - 1][PawnSquareRank[s]];
            }
            LeadPawnGroupSize[n][f] = sum;
        }
}

}  // namespace Tablebases
