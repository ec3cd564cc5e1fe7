// Scaling evaluators: known drawish or fortress patterns that shrink the endgame half of the
// evaluation, or ScaleNone when no rule applies.
#include <algorithm>

#include "eval/endgame.h"
#include "eval/square_geometry.h"

template <>
ScaleFactor Endgame<BishopAndPawns>::evaluate(const Position& pos) const {
    Bitboard strongPawns = pos.pieces(strongSide, Pawn);
    Bitboard allPawns = pos.pieces(Pawn);
    Square bishop = lowestSquare(pos.pieces(strongSide, Bishop));
    Square weakKing = pos.kingSquare(weakSide);

    // Rook pawns with a bishop that does not control the queening square.
    if (!(strongPawns & ~FileABits) || !(strongPawns & ~FileHBits)) {
        Square queening = relativeSquare(strongSide, makeSquare(fileOf(lowestSquare(strongPawns)), Rank8));
        if (oppositeColours(queening, bishop) && squareDistance(queening, weakKing) <= 1)
            return ScaleDraw;
    }

    // Knight-file pawns where the weak king holds a blocked pawn on its second rank.
    if ((!(allPawns & ~FileBBits) || !(allPawns & ~FileGBits)) && !pos.nonPawnMaterial(weakSide) &&
        pos.count(weakSide, Pawn) >= 1) {
        Bitboard weakPawns = pos.pieces(weakSide, Pawn);
        Square weakPawn = strongSide == White ? highestSquare(weakPawns) : lowestSquare(weakPawns);
        if (relativeRank(strongSide, weakPawn) == Rank7 && (strongPawns & (weakPawn + pawnPush(weakSide))) &&
            (oppositeColours(bishop, weakPawn) || !hasSeveral(strongPawns))) {
            int strongKingDistance = squareDistance(weakPawn, pos.kingSquare(strongSide));
            int weakKingDistance = squareDistance(weakPawn, weakKing);
            if (relativeRank(strongSide, weakKing) >= Rank7 && weakKingDistance <= 2 &&
                weakKingDistance <= strongKingDistance)
                return ScaleDraw;
        }
    }
    return ScaleNone;
}

template <>
ScaleFactor Endgame<QueenVsRookAndPawns>::evaluate(const Position& pos) const {
    Square weakKing = pos.kingSquare(weakSide);
    Square rook = lowestSquare(pos.pieces(weakSide, Rook));

    // A rook on the third rank defended by a pawn beside the king is a fortress.
    if (relativeRank(weakSide, weakKing) <= Rank2 && relativeRank(weakSide, pos.kingSquare(strongSide)) >= Rank4 &&
        relativeRank(weakSide, rook) == Rank3 &&
        (pos.pieces(weakSide, Pawn) & PseudoAttackTable[King][weakKing] & pawnAttacksFrom(strongSide, rook)))
        return ScaleDraw;
    return ScaleNone;
}

template <>
ScaleFactor Endgame<PawnsOnly>::evaluate(const Position& pos) const {
    Bitboard strongPawns = pos.pieces(strongSide, Pawn);

    // Rook pawns that the bare king stands in front of cannot be pushed through.
    if (!(strongPawns & ~(FileABits | FileHBits)) &&
        !(strongPawns & ~passedPawnSpanOf(weakSide, pos.kingSquare(weakSide))))
        return ScaleDraw;
    return ScaleNone;
}

template <>
ScaleFactor Endgame<PawnVsPawn>::evaluate(const Position& pos) const {
    Square pawn = lowestSquare(pos.pieces(strongSide, Pawn));

    // An advanced pawn off the rook file can win even where the weak pawn's ending would not.
    if (relativeRank(strongSide, pawn) >= Rank5 && !((FileABits | FileHBits) & pawn))
        return ScaleNone;
    return Endgames::kpkWins(pos, strongSide) ? ScaleNone : ScaleDraw;
}

template <>
ScaleFactor Endgame<EndgameKRPKR>::evaluate(const Position& pos) const {
    Square K = Endgames::normalise(pos, strongSide, pos.kingSquare(strongSide));
    Square B = Endgames::normalise(pos, strongSide, pos.kingSquare(weakSide));
    Square R = Endgames::normalise(pos, strongSide, lowestSquare(pos.pieces(strongSide, Rook)));
    Square T = Endgames::normalise(pos, strongSide, lowestSquare(pos.pieces(weakSide, Rook)));
    Square P = Endgames::normalise(pos, strongSide, lowestSquare(pos.pieces(strongSide, Pawn)));
    File f = fileOf(P);
    Rank r = rankOf(P);
    Square Q = makeSquare(f, Rank8);
    int t = pos.sideToMove() == strongSide;

    // The defending king in front of the pawn with the rook cutting the attacking king off
    // on the third rank (the Philidor set-up) and its variants.
    if (r <= Rank5 && squareDistance(B, Q) <= 1 && K <= SqH5 &&
        (rankOf(T) == Rank6 || (r <= Rank3 && rankOf(R) != Rank6)))
        return ScaleDraw;
    if (r == Rank6 && squareDistance(B, Q) <= 1 && rankOf(K) + t <= Rank6 &&
        (rankOf(T) == Rank1 || (!t && fileDistance(T, P) >= 3)))
        return ScaleDraw;
    if (r >= Rank6 && B == Q && rankOf(T) == Rank1 && (!t || squareDistance(K, P) >= 2))
        return ScaleDraw;
    // A rook pawn on the seventh with the rook in front of it.
    if (P == SqA7 && R == SqA8 && (B == SqH7 || B == SqG7) && fileOf(T) == FileA &&
        (rankOf(T) <= Rank3 || fileOf(K) >= FileD || rankOf(K) <= Rank5))
        return ScaleDraw;
    // The defending king blockades the pawn and the attacking king is far away.
    if (r <= Rank5 && B == P + North && squareDistance(K, P) - t >= 2 && squareDistance(K, T) - t >= 2)
        return ScaleDraw;

    // Rook behind the pawn with the attacking king ahead of the defender: winning chances.
    if (r == Rank7 && f != FileA && fileOf(R) == f && R != Q && squareDistance(K, Q) < squareDistance(B, Q) - 2 + t &&
        squareDistance(K, Q) < squareDistance(B, R) + t)
        return ScaleFactor(ScaleMax - 2 * squareDistance(K, Q));
    if (f != FileA && fileOf(R) == f && R < P && squareDistance(K, Q) < squareDistance(B, Q) - 2 + t &&
        squareDistance(K, P + North) < squareDistance(B, P + North) - 2 + t &&
        (squareDistance(B, R) + t >= 3 ||
         (squareDistance(K, Q) < squareDistance(B, R) + t && squareDistance(K, P + North) < squareDistance(B, P) + t)))
        return ScaleFactor(ScaleMax - 8 * squareDistance(P, Q) - 2 * squareDistance(K, Q));

    // A pawn not yet far advanced with the defending king somewhere in front of it.
    if (r <= Rank4 && B > P) {
        if (fileOf(B) == fileOf(P))
            return ScaleFactor(10);
        if (fileDistance(B, P) == 1 && squareDistance(K, B) > 2)
            return ScaleFactor(24 - 2 * squareDistance(K, B));
    }
    return ScaleNone;
}

template <>
ScaleFactor Endgame<EndgameKRPKB>::evaluate(const Position& pos) const {
    // Only rook pawns give the defender drawing chances.
    if (!(pos.pieces(Pawn) & (FileABits | FileHBits)))
        return ScaleNone;

    Square weakKing = pos.kingSquare(weakSide);
    Square bishop = lowestSquare(pos.pieces(weakSide, Bishop));
    Square pawn = lowestSquare(pos.pieces(strongSide, Pawn));
    Direction up = pawnPush(strongSide);
    Rank rank = relativeRank(strongSide, pawn);

    if (rank == Rank5 && !oppositeColours(bishop, pawn)) {
        int d = squareDistance(pawn + up + up + up, weakKing);
        return d <= 2 && !(d == 0 && weakKing == pos.kingSquare(strongSide) + up + up) ? ScaleFactor(24)
                                                                                    : ScaleFactor(48);
    }
    if (rank == Rank6 && squareDistance(pawn + up + up, weakKing) <= 1 &&
        (PseudoAttackTable[Bishop][bishop] & (pawn + up)) && fileDistance(bishop, pawn) >= 2)
        return ScaleFactor(8);
    return ScaleNone;
}

template <>
ScaleFactor Endgame<EndgameKRPPKRP>::evaluate(const Position& pos) const {
    Bitboard pawns = pos.pieces(strongSide, Pawn);
    Square p1 = lowestSquare(pawns), p2 = highestSquare(pawns);
    Bitboard weakPawns = pos.pieces(weakSide, Pawn);
    Square weakKing = pos.kingSquare(weakSide);

    if (!(weakPawns & passedPawnSpanOf(strongSide, p1)) || !(weakPawns & passedPawnSpanOf(strongSide, p2)))
        return ScaleNone;

    // The defending king in front of both pawns.
    int r = std::max(relativeRank(strongSide, p1), relativeRank(strongSide, p2));
    if (fileDistance(weakKing, p1) <= 1 && fileDistance(weakKing, p2) <= 1 && relativeRank(strongSide, weakKing) > r)
        return ScaleFactor(7 * r);
    return ScaleNone;
}

template <>
ScaleFactor Endgame<EndgameKBPKB>::evaluate(const Position& pos) const {
    Square pawn = lowestSquare(pos.pieces(strongSide, Pawn));
    Square strongBishop = lowestSquare(pos.pieces(strongSide, Bishop));
    Square weakBishop = lowestSquare(pos.pieces(weakSide, Bishop));
    Square weakKing = pos.kingSquare(weakSide);

    // The defending king blocks the pawn where the attacking bishop cannot drive it away.
    if ((forwardFileOf(strongSide, pawn) & weakKing) &&
        (oppositeColours(weakKing, strongBishop) || relativeRank(strongSide, weakKing) <= Rank6))
        return ScaleDraw;
    // Opposite-coloured bishops: the defending bishop can give itself up for the pawn.
    if (oppositeColours(strongBishop, weakBishop))
        return ScaleDraw;
    return ScaleNone;
}

template <>
ScaleFactor Endgame<EndgameKBPPKB>::evaluate(const Position& pos) const {
    Square strongBishop = lowestSquare(pos.pieces(strongSide, Bishop));
    Square weakBishop = lowestSquare(pos.pieces(weakSide, Bishop));
    if (!oppositeColours(strongBishop, weakBishop))
        return ScaleNone;

    Square weakKing = pos.kingSquare(weakSide);
    Bitboard pawns = pos.pieces(strongSide, Pawn);
    Square p1 = lowestSquare(pawns), p2 = highestSquare(pawns);
    Square block1, block2;
    if (relativeRank(strongSide, p1) > relativeRank(strongSide, p2)) {
        block1 = p1 + pawnPush(strongSide);
        block2 = makeSquare(fileOf(p2), rankOf(p1));
    } else {
        block1 = p2 + pawnPush(strongSide);
        block2 = makeSquare(fileOf(p1), rankOf(p2));
    }
    bool kingOnOtherColour = oppositeColours(weakKing, strongBishop);

    switch (fileDistance(p1, p2)) {
    case 0:
        // Doubled pawns: the king in front of them on the squares the bishop cannot attack.
        if (fileOf(weakKing) == fileOf(block1) && relativeRank(strongSide, weakKing) >= relativeRank(strongSide, block1) &&
            kingOnOtherColour)
            return ScaleDraw;
        return ScaleNone;
    case 1: {
        // Connected pawns: the king blocks one and the bishop controls the other's advance.
        Bitboard bishopAttacks = attacksOf<Bishop>(weakBishop, pos.pieces());
        if (weakKing == block1 && kingOnOtherColour &&
            (weakBishop == block2 || (bishopAttacks & block2) || rankDistance(p1, p2) >= 2))
            return ScaleDraw;
        if (weakKing == block2 && kingOnOtherColour && (weakBishop == block1 || (bishopAttacks & block1)))
            return ScaleDraw;
        return ScaleNone;
    }
    default:
        return ScaleNone;
    }
}

template <>
ScaleFactor Endgame<EndgameKBPKN>::evaluate(const Position& pos) const {
    Square pawn = lowestSquare(pos.pieces(strongSide, Pawn));
    Square strongBishop = lowestSquare(pos.pieces(strongSide, Bishop));
    Square weakKing = pos.kingSquare(weakSide);

    if (fileOf(weakKing) == fileOf(pawn) && relativeRank(strongSide, weakKing) > relativeRank(strongSide, pawn) &&
        (oppositeColours(weakKing, strongBishop) || relativeRank(strongSide, weakKing) <= Rank6))
        return ScaleDraw;
    return ScaleNone;
}
