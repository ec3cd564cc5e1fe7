// Material plus placement for every piece on every square, and the per-ply sum of it.
#include "eval/piece_square_table.h"

#include "eval/evaluate.h"
#include "eval/square_geometry.h"

Score PieceSquareTable[PieceCount][SquareCount];

namespace {

// How many records back a known sum is looked for: each step costs about what summing a few
// pieces afresh does.
constexpr int PsqWalkLimit = 6;

// What the move recorded in `changed` added to the sum.
Score psqChange(const ChangedPieces& changed) {
    Score delta = ScoreZero;
    for (int i = 0; i < changed.count; ++i) {
        if (changed.from[i] != NoSquare)
            delta -= PieceSquareTable[changed.piece[i]][changed.from[i]];
        if (changed.to[i] != NoSquare)
            delta += PieceSquareTable[changed.piece[i]][changed.to[i]];
    }
    return delta;
}

constexpr Score S(int mg, int eg) { return makeScore(mg, eg); }

// By piece type, rank 1..8 and file distance from the nearer edge (a/h, b/g, c/f, d/e).
constexpr Score PieceBonus[PieceTypeCount][RankCount][FileCount / 2] = {
    {},
    {},
    {   // Knight
        {S(-175, -96), S(-92, -65), S(-74, -49), S(-73, -21)},
        {S(-77, -67), S(-41, -54), S(-27, -18), S(-15, 8)},
        {S(-61, -40), S(-17, -27), S(6, -8), S(12, 29)},
        {S(-35, -35), S(8, -2), S(40, 13), S(49, 28)},
        {S(-34, -45), S(13, -16), S(44, 9), S(51, 39)},
        {S(-9, -51), S(22, -44), S(58, -16), S(53, 17)},
        {S(-67, -69), S(-27, -50), S(4, -51), S(37, 12)},
        {S(-201, -100), S(-83, -88), S(-56, -56), S(-26, -17)}},
    {   // Bishop
        {S(-53, -57), S(-5, -30), S(-8, -37), S(-23, -12)},
        {S(-15, -37), S(8, -13), S(19, -17), S(4, 1)},
        {S(-7, -16), S(21, -1), S(-5, -2), S(17, 10)},
        {S(-5, -20), S(11, -6), S(25, 0), S(39, 17)},
        {S(-12, -17), S(29, -1), S(22, -14), S(31, 15)},
        {S(-16, -30), S(6, 6), S(1, 4), S(11, 6)},
        {S(-17, -31), S(-14, -20), S(5, -1), S(0, 1)},
        {S(-48, -46), S(1, -42), S(-14, -37), S(-23, -24)}},
    {   // Rook
        {S(-31, -9), S(-20, -13), S(-14, -10), S(-5, -9)},
        {S(-21, -12), S(-13, -9), S(-8, -1), S(6, -2)},
        {S(-25, 6), S(-11, -8), S(-1, -2), S(3, -6)},
        {S(-13, -6), S(-5, 1), S(-4, -9), S(-6, 7)},
        {S(-27, -5), S(-15, 8), S(-4, 7), S(3, -6)},
        {S(-22, 6), S(-2, 1), S(6, -7), S(12, 10)},
        {S(-2, 4), S(12, 5), S(16, 20), S(18, -5)},
        {S(-17, 18), S(-19, 0), S(-1, 19), S(9, 13)}},
    {   // Queen
        {S(3, -69), S(-5, -57), S(-5, -47), S(4, -26)},
        {S(-3, -55), S(5, -31), S(8, -22), S(12, -4)},
        {S(-3, -39), S(6, -18), S(13, -9), S(7, 3)},
        {S(4, -23), S(5, -3), S(9, 13), S(8, 24)},
        {S(0, -29), S(14, -6), S(12, 9), S(5, 21)},
        {S(-4, -38), S(10, -18), S(6, -12), S(8, 1)},
        {S(-5, -50), S(6, -27), S(10, -24), S(8, -8)},
        {S(-2, -75), S(-2, -52), S(1, -43), S(-2, -36)}},
    {   // King
        {S(271, 1), S(327, 45), S(271, 85), S(198, 76)},
        {S(278, 53), S(303, 100), S(234, 133), S(179, 135)},
        {S(195, 88), S(258, 130), S(169, 169), S(120, 175)},
        {S(164, 103), S(190, 156), S(138, 172), S(98, 172)},
        {S(154, 96), S(179, 166), S(105, 199), S(70, 199)},
        {S(123, 92), S(145, 172), S(81, 184), S(31, 191)},
        {S(88, 47), S(120, 121), S(65, 116), S(33, 131)},
        {S(59, 11), S(89, 59), S(45, 73), S(-1, 78)}},
};

// Pawns are not symmetric between the wings: by rank 1..8 and file a..h.
constexpr Score PawnBonus[RankCount][FileCount] = {
    {},
    {S(3, -10), S(3, -6), S(10, 10), S(19, 0), S(16, 14), S(19, 7), S(7, -5), S(-5, -19)},
    {S(-9, -10), S(-15, -10), S(11, -10), S(15, 4), S(32, 4), S(22, 3), S(5, -6), S(-22, -4)},
    {S(-4, 6), S(-23, -2), S(6, -8), S(20, -4), S(40, -13), S(17, -12), S(4, -10), S(-8, -9)},
    {S(13, 10), S(0, 5), S(-13, 4), S(1, -5), S(11, -5), S(-2, -5), S(-13, 14), S(5, 9)},
    {S(5, 28), S(-12, 20), S(-7, 21), S(22, 28), S(-8, 30), S(-5, 7), S(-15, 6), S(-8, 13)},
    {S(-7, 0), S(7, -11), S(-3, 12), S(-13, 21), S(5, 25), S(-16, 19), S(10, 4), S(-8, 7)},
    {},
};

}  // namespace

Score Eval::psq(const Position& pos, PlacementStack& sums) {
    const int current = sums.current(pos);
    if (sums[current].known)
        return sums[current].sum;

    // Walk back to a recent record whose sum is known.
    int known = current;
    while (current - known < PsqWalkLimit && !sums[known].known && known > 0)
        --known;
    Score sum = ScoreZero;
    if (!sums[known].known) {
        for (Bitboard b = pos.pieces(); b;) {
            const Square s = takeLowestSquare(b);
            sum += PieceSquareTable[pos.pieceOn(s)][s];
        }
        sums[current] = {sum, true};
        return sum;
    }
    // Forward from it, keeping every sum on the way, so that the parent's is known to the sibling
    // moves that follow.
    sum = sums[known].sum;
    for (int i = known + 1; i <= current; ++i) {
        sum += psqChange(sums.changedPieces(i));
        sums[i] = {sum, true};
    }
    return sum;
}

void Eval::buildPieceSquareTables() {
    for (PieceType pt = Pawn; pt <= King; ++pt) {
        Piece pc = makePiece(White, pt);
        Score material = makeScore(PieceValues[MiddleGame][pc], PieceValues[EndGame][pc]);
        for (Square s = SqA1; s <= SqH8; ++s) {
            File f = fileOf(s);
            Score bonus = pt == Pawn ? PawnBonus[rankOf(s)][f] : PieceBonus[pt][rankOf(s)][edgeDistance(f)];
            PieceSquareTable[pc][s] = material + bonus;
            PieceSquareTable[swapColor(pc)][flipRank(s)] = -PieceSquareTable[pc][s];
        }
    }
}
