// Questions asked of a position: attackers, pins, legality, checks, exchanges and draws.
#include <algorithm>

#include "board/movegen.h"
#include "board/position.h"

// Answers questions about a position without making a move on it. The building block is the set of
// pieces of both colours that reach a square under a given occupancy; callers mask it by colour
// and pass altered occupancies to picture pieces lifted or moved. Pawn tables are read for the
// opposite colour, since a white pawn attacks s from just the squares a black pawn on s would
// attack. Legality has two stages: isPseudoLegal tests movement and answers to check, isLegal the
// safety of the king. The repetition queries walk back through earlier states.
Bitboard Position::attackersTo(Square s, Bitboard occupied) const {
    return (PawnAttackTable[Black][s] & pieces(White, Pawn)) | (PawnAttackTable[White][s] & pieces(Black, Pawn)) |
           (PseudoAttackTable[Knight][s] & pieces(Knight)) |
           (attacksOf<Rook>(s, occupied) & pieces(Rook, Queen)) |
           (attacksOf<Bishop>(s, occupied) & pieces(Bishop, Queen)) | (PseudoAttackTable[King][s] & pieces(King));
}

// Tells whether a capture on ep would really be legal by playing each one on a copy of the
// occupancy. With the king on a5, the capturing pawn on e5, the captured pawn on d5 and an enemy
// rook on h5, both pawns leave the rank at once and the capture is refused.
bool Position::canCaptureEnPassant(Color side, Square ep) const {
    Bitboard capturers = PawnAttackTable[~side][ep] & pieces(side, Pawn);
    if (!capturers || !pieces(side, King))
        return capturers != 0;  // without a king (a set-up of the tests) nothing can be exposed
    const Square captured = ep - pawnPush(side);
    const Square king = kingSquare(side);
    for (Bitboard b = capturers; b;) {
        const Square from = takeLowestSquare(b);
        const Bitboard occupied = (pieces() ^ from ^ captured) | ep;
        // The captured pawn is out of occupied but still in the piece sets, so it is masked out;
        // otherwise a pawn giving check would forbid its own capture.
        if (!(attackersTo(king, occupied) & pieces(~side) & ~SquareMask[captured]))
            return true;
    }
    return false;
}

// Blockers of either colour are returned, which serves pins and discovered checks alike. Only a
// sniper whose single blocker has the colour of the piece on s is a pinner, so s must be occupied.
Bitboard Position::sliderBlockers(Bitboard sliders, Square s, Bitboard& pinners) const {
    Bitboard blockers = 0;
    pinners = 0;
    Bitboard snipers = ((PseudoAttackTable[Rook][s] & pieces(Rook, Queen)) |
                        (PseudoAttackTable[Bishop][s] & pieces(Bishop, Queen))) &
                       sliders;
    // The snipers are lifted so that, of two lined up on one ray, the nearer does not count as a
    // blocker of the farther.
    Bitboard occupancy = pieces() ^ snipers;
    while (snipers) {
        Square sniper = takeLowestSquare(snipers);
        Bitboard b = squaresBetween(s, sniper) & occupancy;
        if (b && !hasSeveral(b)) {
            blockers |= b;
            if (b & pieces(colorOf(squares[s])))
                pinners |= sniper;
        }
    }
    return blockers;
}

bool Position::isPseudoLegal(Move m) const {
    Color us = toMove;
    Square from = fromSquare(m), to = toSquare(m);
    Piece pc = squares[from];

    if (typeOf(m) != NormalMove)
        return MoveList(*this).contains(m);
    if (m & 0x3000)  // promotion bits on a normal move
        return false;
    if (pc == NoPiece || colorOf(pc) != us || (pieces(us) & to))
        return false;

    if (typeOf(pc) == Pawn) {
        // A pawn reaching the last rank has to be a promotion, and those were already answered by
        // the type test above.
        if ((Rank8Bits | Rank1Bits) & to)
            return false;
        bool capture = (PawnAttackTable[us][from] & pieces(~us)) & to;
        bool push = from + pawnPush(us) == to && isEmpty(to);
        bool doublePush = from + 2 * pawnPush(us) == to && relativeRank(us, from) == Rank2 && isEmpty(to) &&
                          isEmpty(to - pawnPush(us));
        if (!capture && !push && !doublePush)
            return false;
    } else if (!(attacksOf(typeOf(pc), from, pieces()) & to))
        return false;

    if (checkers()) {
        // Against two checkers only the king may move; against one, another piece must capture it
        // or step between. The king is lifted from its square before its destination is tested, or
        // it would hide the squares behind it on the checker's line.
        if (typeOf(pc) != King) {
            if (hasSeveral(checkers()))
                return false;
            if (!((squaresBetween(lowestSquare(checkers()), kingSquare(us)) | checkers()) & to))
                return false;
        } else if (attackersTo(to, pieces() ^ from) & pieces(~us))
            return false;
    }
    return true;
}

bool Position::isLegal(Move m) const {
    Color us = toMove, them = ~us;
    Square from = fromSquare(m), to = toSquare(m);
    Square ksq = kingSquare(us);

    // Two pawns vanish from different squares, which kingBlockers does not account for, so the
    // slider lines to the king are recomputed.
    if (typeOf(m) == EnPassant) {
        Square capsq = to - pawnPush(us);
        Bitboard occupied = (pieces() ^ from ^ capsq) | to;
        return !(attacksOf<Rook>(ksq, occupied) & pieces(them, Rook, Queen)) &&
               !(attacksOf<Bishop>(ksq, occupied) & pieces(them, Bishop, Queen));
    }

    if (typeOf(m) == Castling) {
        Square kingTo = relativeSquare(us, to > from ? SqG1 : SqC1);
        // For castling, to is the rook's square. The walk runs from the king's destination back
        // towards from, leaving out from itself.
        Direction step = kingTo > from ? West : East;
        for (Square s = kingTo; s != from; s += step)
            if (attackersTo(s) & pieces(them))
                return false;
        // The castling rook may have shielded the king's destination on the back rank. Only a
        // rook off its corner can (Chess960, or a standard-chess FEN whose right names an inner
        // rook), but the test is cheap and needs no mode.
        return !(attacksOf<Rook>(kingTo, pieces() ^ to) & pieces(them, Rook, Queen));
    }

    if (typeOf(squares[from]) == King)
        return !(attackersTo(to) & pieces(them));

    // A pinned piece may still move along the line it shares with its king.
    return !(kingBlockers(us) & from) || onCommonLine(from, to, ksq);
}

bool Position::givesCheck(Move m) const {
    Color us = toMove, them = ~us;
    Square from = fromSquare(m), to = toSquare(m);
    Square ksq = kingSquare(them);

    if (checkingSquares(typeOf(squares[from])) & to)
        return true;
    if ((kingBlockers(them) & from) && !onCommonLine(from, to, ksq))
        return true;

    switch (typeOf(m)) {
    case NormalMove:
        return false;
    case Promotion:
        // The pawn is lifted first because the new piece may give check back through the square it
        // left.
        return attacksOf(promotionType(m), to, pieces() ^ from) & ksq;
    case EnPassant: {
        Square capsq = makeSquare(fileOf(to), rankOf(from));
        Bitboard occupied = (pieces() ^ from ^ capsq) | to;
        return (attacksOf<Rook>(ksq, occupied) & pieces(us, Rook, Queen)) ||
               (attacksOf<Bishop>(ksq, occupied) & pieces(us, Bishop, Queen));
    }
    default: {
        // Only the rook can give check here. Both old squares are cleared before the new ones are
        // set, since in Chess960 they may overlap.
        bool kingSide = to > from;
        Square kingTo = relativeSquare(us, kingSide ? SqG1 : SqC1);
        Square rookTo = relativeSquare(us, kingSide ? SqF1 : SqD1);
        return (PseudoAttackTable[Rook][rookTo] & ksq) &&
               (attacksOf<Rook>(rookTo, (pieces() ^ from ^ to) | rookTo | kingTo) & ksq);
    }
    }
}

// Tells whether the exchange on the target square nets at least threshold, both sides capturing
// with their least valuable piece. In units of pawn 1 and knight 3, a knight taking a pawn guarded
// by a pawn at threshold 0 gives swap 1, then 2, then 1 - 2 = -1, which is below res 0, so the
// answer is false.
bool Position::seeAtLeast(Move m, Value threshold) const {
    if (typeOf(m) != NormalMove)
        return 0 >= threshold;

    Square from = fromSquare(m), to = toSquare(m);
    // Below zero, even winning the piece for nothing falls short.
    int swap = PieceValues[MiddleGame][squares[to]] - threshold;
    if (swap < 0)
        return false;
    // At zero or less, the threshold holds even if the capturing piece is lost for nothing.
    swap = PieceValues[MiddleGame][squares[from]] - swap;
    if (swap <= 0)
        return true;

    Bitboard occupied = pieces() ^ from ^ to;
    Color stm = colorOf(squares[from]);
    Bitboard attackers = attackersTo(to, occupied);
    int res = 1;

    while (true) {
        stm = ~stm;
        // Drops pieces already used up, which the slider lookups below can bring back from the
        // piece sets.
        attackers &= occupied;
        Bitboard stmAttackers = attackers & pieces(stm);
        if (!stmAttackers)
            break;
        // Pinned pieces stay out of the exchange while their pinner is still on the board.
        if (pinningPieces(~stm) & occupied) {
            stmAttackers &= ~kingBlockers(stm);
            if (!stmAttackers)
                break;
        }
        // Here res is the answer if the exchange stops now. Comparing swap with it gives a tie to
        // the side that made the first capture.
        res ^= 1;

        Bitboard b;
        if ((b = stmAttackers & pieces(Pawn))) {
            if ((swap = PawnValueMg - swap) < res)
                break;
            occupied ^= b & -b;
            attackers |= attacksOf<Bishop>(to, occupied) & pieces(Bishop, Queen);
        } else if ((b = stmAttackers & pieces(Knight))) {
            if ((swap = KnightValueMg - swap) < res)
                break;
            occupied ^= b & -b;
        } else if ((b = stmAttackers & pieces(Bishop))) {
            if ((swap = BishopValueMg - swap) < res)
                break;
            occupied ^= b & -b;
            attackers |= attacksOf<Bishop>(to, occupied) & pieces(Bishop, Queen);
        } else if ((b = stmAttackers & pieces(Rook))) {
            if ((swap = RookValueMg - swap) < res)
                break;
            occupied ^= b & -b;
            attackers |= attacksOf<Rook>(to, occupied) & pieces(Rook, Queen);
        } else if ((b = stmAttackers & pieces(Queen))) {
            if ((swap = QueenValueMg - swap) < res)
                break;
            occupied ^= b & -b;
            attackers |= (attacksOf<Bishop>(to, occupied) & pieces(Bishop, Queen)) |
                         (attacksOf<Rook>(to, occupied) & pieces(Rook, Queen));
        } else
            // Only the king is left: it may take only if nothing can take it back.
            return (attackers & ~pieces(stm)) ? res ^ 1 : res;
    }
    return res;
}

bool Position::isDraw(int ply) const {
    // A hundred half-moves draw the game unless the last one gave mate, which is check with no
    // move left.
    if (state->halfmoveClock > 99 && (!checkers() || MoveList(*this).size()))
        return true;
    return (state->repetitionDistance && state->repetitionDistance < ply) || hasInsufficientMaterial();
}

bool Position::hasInsufficientMaterial() const {
    if (pieces(Pawn) | pieces(Rook, Queen))
        return false;
    const Bitboard minors = pieces(Knight, Bishop);
    return !hasSeveral(minors) || (!pieces(Knight) && (!(minors & DarkSquares) || !(minors & ~DarkSquares)));
}

bool Position::hasRepeated() const {
    const PositionState* st = state;
    int n = std::min(state->halfmoveClock, state->pliesSinceNull);
    // A position cannot recur in fewer than four plies, so states with a shorter reversible
    // history are not looked at.
    while (n > 3) {
        --n;
        if (st->repetitionDistance)
            return true;
        st = st->previous;
    }
    return false;
}

// Tells whether the side to move has a reversible move that leads back to an earlier position.
// Positions an odd number of plies back had the other side to move, so the two keys then differ by
// exactly one entry of the cuckoo table.
bool Position::hasUpcomingRepetition(int ply) const {
    int end = std::min(state->halfmoveClock, state->pliesSinceNull);
    if (end < 3)
        return false;

    Key originalKey = state->positionKey;
    const PositionState* back = state->previous;
    for (int i = 3; i <= end; i += 2) {
        back = back->previous->previous;
        Key moveKey = originalKey ^ back->positionKey;
        int j = cuckooH1(moveKey);
        if (CuckooKeys[j] != moveKey) {
            j = cuckooH2(moveKey);
            if (CuckooKeys[j] != moveKey)
                continue;
        }
        Move move = CuckooMoves[j];
        Square s1 = fromSquare(move), s2 = toSquare(move);
        if (squaresBetween(s1, s2) & pieces())
            continue;
        // When ply exceeds i, the earlier position lies after the root and one recurrence is
        // enough.
        if (ply > i)
            return true;
        // A repetition at or before the root counts only if the position occurred twice already.
        Square s = isEmpty(s1) ? s2 : s1;
        // The table keeps no direction or colour, so the piece on the occupied end must belong to
        // the side to move.
        if (colorOf(squares[s]) != toMove)
            continue;
        if (back->repetitionDistance)
            return true;
    }
    return false;
}

// Covers the moving piece, a capture on the target square and the side to move; castling and en
// passant terms stay as they were.
Key Position::keyAfter(Move m) const {
    Square from = fromSquare(m), to = toSquare(m);
    Piece pc = squares[from], captured = squares[to];
    Key k = state->positionKey ^ ZobristKeys.side;
    if (captured != NoPiece)
        k ^= ZobristKeys.piece[captured][to];
    return k ^ ZobristKeys.piece[pc][to] ^ ZobristKeys.piece[pc][from];
}
