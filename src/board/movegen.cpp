// The move generators: captures, quiets, quiet checks, evasions and legal moves.
#include "board/movegen.h"

namespace {

// Appends the moves of one kind to the caller's list, leaving most questions of legality to a
// later filter. generate() picks the side to move, and generateAll() works out the target squares,
// runs the pawn generator and then the piece generators, and adds the king's moves where they
// belong. Each helper takes the end of the list and returns the new end, so the array must have
// room for them all. Evasions needs a side in check. generate<Legal>() picks Evasions or
// NonEvasions and removes what isLegal() rejects.
inline ScoredMove* addMoves(ScoredMove* list, Square from, Bitboard targets) {
    while (targets)
        *list++ = makeMove(from, takeLowestSquare(targets));
    return list;
}

// Moves whose origin is the destination less one fixed step.
template <Direction D>
inline ScoredMove* addShiftedMoves(ScoredMove* list, Bitboard targets) {
    while (targets) {
        Square to = takeLowestSquare(targets);
        *list++ = makeMove(to - D, to);
    }
    return list;
}

// The knight promotion goes with the captures when it checks, with the quiets otherwise.
template <GenType T, Direction D>
inline ScoredMove* addPromotions(ScoredMove* list, Square to, Square ksqThem) {
    // Only a check by the new knight itself counts, not one uncovered by the pawn leaving its
    // file.
    bool knightChecks = PseudoAttackTable[Knight][to] & ksqThem;
    Square from = to - D;
    if constexpr (T == Captures || T == Evasions || T == NonEvasions) {
        *list++ = makeMove<Promotion>(from, to, Queen);
        if (knightChecks)
            *list++ = makeMove<Promotion>(from, to, Knight);
    }
    if constexpr (T == Quiets || T == Evasions || T == NonEvasions) {
        *list++ = makeMove<Promotion>(from, to, Rook);
        *list++ = makeMove<Promotion>(from, to, Bishop);
        if (!knightChecks)
            *list++ = makeMove<Promotion>(from, to, Knight);
    }
    return list;
}

template <Color Us, GenType T>
ScoredMove* generatePawnMoves(const Position& pos, ScoredMove* list, Bitboard target) {
    constexpr Color Them = ~Us;
    constexpr Bitboard PromotionRank = Us == White ? Rank7Bits : Rank2Bits;
    // A pawn whose first step ends on this rank started from its home rank and may step again: e2
    // reaches e3 in b1 and e4 in b2.
    constexpr Bitboard DoublePushRank = Us == White ? Rank3Bits : Rank6Bits;
    constexpr Direction Up = Us == White ? North : South;
    constexpr Direction UpRight = Us == White ? NorthEast : SouthWest;
    constexpr Direction UpLeft = Us == White ? NorthWest : SouthEast;

    const Square ksqThem = pos.kingSquare(Them);
    const Bitboard pawnsOn7 = pos.pieces(Us, Pawn) & PromotionRank;
    const Bitboard pawnsNotOn7 = pos.pieces(Us, Pawn) & ~PromotionRank;
    // In check, target also holds the squares in front of the checker, but those are empty, so
    // only the checker itself remains to be taken.
    const Bitboard enemies = T == Evasions ? pos.pieces(Them) & target : pos.pieces(Them);
    Bitboard emptySquares = ~pos.pieces();

    if constexpr (T != Captures) {
        Bitboard b1 = shift<Up>(pawnsNotOn7) & emptySquares;
        Bitboard b2 = shift<Up>(b1 & DoublePushRank) & emptySquares;
        if constexpr (T == Evasions) {
            // Masked only after b2 was derived: to block on e4, e2e4 passes over e3, which need
            // not be a target square.
            b1 &= target;
            b2 &= target;
        }
        if constexpr (T == QuietChecks) {
            // The squares their king would attack as a pawn of its own colour are those from which
            // our pawn checks it.
            b1 &= PawnAttackTable[Them][ksqThem];
            b2 &= PawnAttackTable[Them][ksqThem];
            // Pushes that uncover a check from one of our sliders.
            if (Bitboard candidates = pos.kingBlockers(Them) & pawnsNotOn7) {
                // A pawn on the king's file stays on that line when pushed and uncovers nothing.
                // dc2 inherits the exclusion, as a push keeps the file.
                Bitboard dc1 = shift<Up>(candidates) & emptySquares & ~fileBits(ksqThem);
                Bitboard dc2 = shift<Up>(dc1 & DoublePushRank) & emptySquares;
                b1 |= dc1;
                b2 |= dc2;
            }
        }
        list = addShiftedMoves<Up>(list, b1);
        list = addShiftedMoves<Direction(Up + Up)>(list, b2);
    }

    // QuietChecks holds no promotions; a checking knight promotion already comes with the
    // captures.
    if (T != QuietChecks && pawnsOn7) {
        // Narrowed only now, because the double steps above needed all the empty squares.
        if constexpr (T == Evasions)
            emptySquares &= target;
        Bitboard b1 = shift<UpRight>(pawnsOn7) & enemies;
        Bitboard b2 = shift<UpLeft>(pawnsOn7) & enemies;
        Bitboard b3 = shift<Up>(pawnsOn7) & emptySquares;
        while (b1)
            list = addPromotions<T, UpRight>(list, takeLowestSquare(b1), ksqThem);
        while (b2)
            list = addPromotions<T, UpLeft>(list, takeLowestSquare(b2), ksqThem);
        while (b3)
            list = addPromotions<T, Up>(list, takeLowestSquare(b3), ksqThem);
    }

    if constexpr (T == Captures || T == Evasions || T == NonEvasions) {
        list = addShiftedMoves<UpRight>(list, shift<UpRight>(pawnsNotOn7) & enemies);
        list = addShiftedMoves<UpLeft>(list, shift<UpLeft>(pawnsNotOn7) & enemies);

        Square ep = pos.enPassantSquare();
        if (ep != NoSquare) {
            // As an evasion, en passant helps only by taking the checking pawn.
            if (T == Evasions && !(target & (ep - Up)))
                return list;
            // An enemy pawn on ep would attack just the squares from which our pawns can capture
            // there, so at most two moves result.
            for (Bitboard b = pawnsNotOn7 & PawnAttackTable[Them][ep]; b;)
                *list++ = makeMove<EnPassant>(takeLowestSquare(b), ep);
        }
    }
    return list;
}

template <Color Us, PieceType Pt, bool Checks>
ScoredMove* generatePieceMoves(const Position& pos, ScoredMove* list, Bitboard target) {
    for (Bitboard pieces = pos.pieces(Us, Pt); pieces;) {
        Square from = takeLowestSquare(pieces);
        if constexpr (Checks) {
            if (pos.kingBlockers(~Us) & from)
                continue;  // discovery candidates are handled on their own
            // If even the open rays miss the checking squares, the magic lookup is saved. A knight
            // needs no such test, its attacks being a single table read.
            if (Pt != Knight && !(PseudoAttackTable[Pt][from] & target & pos.checkingSquares(Pt)))
                continue;
        }
        Bitboard b = attacksOf<Pt>(from, pos.pieces()) & target;
        if constexpr (Checks)
            b &= pos.checkingSquares(Pt);
        list = addMoves(list, from, b);
    }
    return list;
}

template <Color Us, GenType T>
ScoredMove* generateAll(const Position& pos, ScoredMove* list) {
    constexpr bool Checks = T == QuietChecks;
    const Square ksq = pos.kingSquare(Us);
    Bitboard target;

    if constexpr (T == Evasions) {
        // The king may not step back along a checking slider's line.
        Bitboard excluded = 0;
        // Knights and pawns are left out because they have no line behind the king.
        for (Bitboard sliders = pos.checkers() & ~pos.pieces(Knight, Pawn); sliders;) {
            Square s = takeLowestSquare(sliders);
            // The line runs on past the king, which the attack tables would not show since he
            // blocks it himself. With a rook on e8 and the king on e4, e3 is excluded as well as
            // e5. The checker's own square is taken out of the line, so the king may still capture
            // it.
            excluded |= LineTable[s][ksq] ^ s;
        }
        list = addMoves(list, ksq, PseudoAttackTable[King][ksq] & ~pos.pieces(Us) & ~excluded);
        // No single block or capture answers two checkers, so the king's moves are all there is.
        if (hasSeveral(pos.checkers()))
            return list;
        Square checker = lowestSquare(pos.checkers());
        // Another piece must step in between or take the checker. Against a knight or a
        // neighbouring piece nothing lies between, and only the capture is left.
        target = squaresBetween(ksq, checker) | checker;
    } else if constexpr (T == QuietChecks) {
        target = ~pos.pieces();
        const Square ksqThem = pos.kingSquare(~Us);
        // Discovered checks. A piece able to move along the line would already be giving check
        // itself, so these moves leave it and uncover the slider; pawns are dealt with in
        // generatePawnMoves().
        for (Bitboard dc = pos.kingBlockers(~Us) & pos.pieces(Us) & ~pos.pieces(Pawn); dc;) {
            Square from = takeLowestSquare(dc);
            PieceType pt = typeOf(pos.pieceOn(from));
            Bitboard b = attacksOf(pt, from, pos.pieces()) & target;
            // The king can move along the line. Keeping him off every queen line from the enemy
            // king makes sure the slider is uncovered.
            if (pt == King)
                b &= ~PseudoAttackTable[Queen][ksqThem];
            list = addMoves(list, from, b);
        }
    } else
        target = T == Captures ? pos.pieces(~Us) : T == Quiets ? ~pos.pieces() : ~pos.pieces(Us);

    list = generatePawnMoves<Us, T>(pos, list, target);
    list = generatePieceMoves<Us, Knight, Checks>(pos, list, target);
    list = generatePieceMoves<Us, Bishop, Checks>(pos, list, target);
    list = generatePieceMoves<Us, Rook, Checks>(pos, list, target);
    list = generatePieceMoves<Us, Queen, Checks>(pos, list, target);

    // Evasions and QuietChecks have dealt with the king above.
    if constexpr (T != Evasions && T != QuietChecks) {
        list = addMoves(list, ksq, PseudoAttackTable[King][ksq] & target);
        if constexpr (T != Captures) {
            // The king side comes first. Being in check is not tested here; generate<Legal>()
            // picks Evasions then, which adds no castling.
            for (int right : {Us == White ? WhiteKingSide : BlackKingSide, Us == White ? WhiteQueenSide : BlackQueenSide})
                if (pos.canCastle(right) && !pos.castlingBlocked(right))
                    *list++ = makeMove<Castling>(ksq, pos.castlingRookSquare(right));
        }
    }
    return list;
}

}  // namespace

template <GenType T>
ScoredMove* generate(const Position& pos, ScoredMove* moveList) {
    static_assert(T != Legal, "the legal kind has its own definition");
    return pos.sideToMove() == White ? generateAll<White, T>(pos, moveList) : generateAll<Black, T>(pos, moveList);
}

// The template's body is visible only in this source file, so each kind used elsewhere has to be
// instantiated here.
template ScoredMove* generate<Captures>(const Position&, ScoredMove*);
template ScoredMove* generate<Quiets>(const Position&, ScoredMove*);
template ScoredMove* generate<QuietChecks>(const Position&, ScoredMove*);
template ScoredMove* generate<Evasions>(const Position&, ScoredMove*);
template ScoredMove* generate<NonEvasions>(const Position&, ScoredMove*);

// Only king moves, en passant and, with a pin on the board, everything else can be illegal.
template <>
ScoredMove* generate<Legal>(const Position& pos, ScoredMove* moveList) {
    Color us = pos.sideToMove();
    // Only our own blockers are pinned; an enemy piece in between restricts none of our moves.
    Bitboard pinned = pos.kingBlockers(us) & pos.pieces(us);
    Square ksq = pos.kingSquare(us);
    ScoredMove* cur = moveList;
    ScoredMove* last = pos.checkers() ? generate<Evasions>(pos, moveList) : generate<NonEvasions>(pos, moveList);
    // A rejected move is overwritten by the last one and cur stays put, so the move brought in is
    // tested too. The list therefore does not keep the generators' order, but the result is the
    // same on every run.
    while (cur != last)
        if ((pinned || fromSquare(*cur) == ksq || typeOf(cur->move) == EnPassant) && !pos.isLegal(*cur))
            *cur = (--last)->move;
        else
            ++cur;
    return last;
}
