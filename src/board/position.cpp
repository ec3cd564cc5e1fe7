// Setting up a position, making and taking back moves, and its FEN.
#include "board/position.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "board/move_text.h"


namespace {

// makeMove copies the leading fields forward; makeNullMove everything up to repetitionDistance.
constexpr std::size_t MoveCopySize = offsetof(PositionState, positionKey);
// The added size of the int takes in repetitionDistance itself, so only changedPieces is left out.
// Both sizes depend on the field order of PositionState: a field placed before positionKey is
// inherited by the next position, one placed later must be set by makeMove itself.
constexpr std::size_t NullMoveCopySize = offsetof(PositionState, repetitionDistance) + sizeof(int);

// Keys and material recomputed from the board alone.
struct FreshState {
    Key pawnKey, materialKey, positionKey;
    Value nonPawnMaterial[ColorCount];
};

}  // namespace

// The primitives below keep the board, the bitboards and the counts in step; what they are
// given must fit the board as it is (checked where assert() is kept).
void Position::putPiece(Piece pc, Square s) {
    assert(s >= SqA1 && s <= SqH8 && typeOf(pc) >= Pawn && typeOf(pc) <= King && !(pieces() & s));
    squares[s] = pc;
    kindBitboards[AllPieces] |= s;
    kindBitboards[typeOf(pc)] |= s;
    colourBitboards[colorOf(pc)] |= s;
    pieceCounts[pc]++;
    // Index 0 holds the total of White and index 8 that of Black, kings included.
    pieceCounts[colorOf(pc) * 8]++;
}

// The entry in squares[s] is left stale on purpose: a capture or promotion overwrites it at once.
// A caller that leaves the square empty must write NoPiece itself, or the board and the bitboards
// disagree.
void Position::removePiece(Square s) {
    Piece pc = squares[s];
    assert(s >= SqA1 && s <= SqH8 && pc != NoPiece && (pieces(colorOf(pc), typeOf(pc)) & s));
    kindBitboards[AllPieces] ^= s;
    kindBitboards[typeOf(pc)] ^= s;
    colourBitboards[colorOf(pc)] ^= s;
    pieceCounts[pc]--;
    pieceCounts[colorOf(pc) * 8]--;
}

void Position::movePiece(Square from, Square to) {
    Piece pc = squares[from];
    assert(from != to && pc != NoPiece && (pieces(colorOf(pc), typeOf(pc)) & from) && !(pieces() & to));
    // One XOR with both bits clears the origin and sets the destination, which works only because
    // the destination is empty. Counts stay as they are, so captures must be removed beforehand.
    Bitboard fromTo = SquareMask[from] | SquareMask[to];
    kindBitboards[AllPieces] ^= fromTo;
    kindBitboards[typeOf(pc)] ^= fromTo;
    colourBitboards[colorOf(pc)] ^= fromTo;
    squares[from] = NoPiece;
    squares[to] = pc;
}

// Fields are read strictly in FEN order, because castling letters are resolved against the placed
// kings and rooks, and the en-passant square against the board and the side to move. Both kings
// must be present, since computeState() looks up their squares. The record st becomes the current
// state and must outlive its use here.
Position& Position::setFromFen(const std::string& fen, bool chess960, PositionState* st, PositionOwner* owner) {
    std::fill(std::begin(squares), std::end(squares), NoPiece);
    std::fill(std::begin(kindBitboards), std::end(kindBitboards), 0);
    std::fill(std::begin(colourBitboards), std::end(colourBitboards), 0);
    std::fill(std::begin(pieceCounts), std::end(pieceCounts), 0);
    std::fill(std::begin(castlingMaskBySquare), std::end(castlingMaskBySquare), 0);
    std::fill(std::begin(castlingRookFrom), std::end(castlingRookFrom), NoSquare);
    std::fill(std::begin(castlingClearSquares), std::end(castlingClearSquares), 0);
    gamePlies = 0;
    toMove = White;
    // Zeroing gives castlingRights an empty start for addCastlingRight() to add to, and leaves
    // previous null, so there is no move to take back from here.
    std::memset(static_cast<void*>(st), 0, sizeof(PositionState));
    state = st;

    // A letter's index in this string is its Piece value; toFen() uses the same string the other
    // way round.
    const std::string letters = PieceLetters;
    std::size_t i = 0, n = fen.size();
    auto atSpace = [&] { return std::isspace(static_cast<unsigned char>(fen[i])); };

    // Placement; squares off the board are ignored rather than written.
    int sq = SqA8;
    // After the eight files of rank 8, sq has run from 56 to 64, and the slash takes it to 48,
    // which is a7.
    for (; i < n && !atSpace(); ++i) {
        char c = fen[i];
        if (c >= '0' && c <= '9')
            sq += c - '0';
        else if (c == '/')
            sq -= 16;
        else if (std::size_t p = letters.find(c); p != std::string::npos) {
            if (sq >= SqA1 && sq <= SqH8)
                putPiece(Piece(p), Square(sq));
            ++sq;
        }
    }
    ++i;

    if (i < n)
        toMove = fen[i] == 'w' ? White : Black;
    i += 2;

    // A dash matches none of the branches and so adds no right. A right whose king is off its back
    // rank, or whose rook is not found, is dropped silently.
    for (; i < n && !atSpace(); ++i) {
        char c = fen[i];
        Color side = std::islower(static_cast<unsigned char>(c)) ? Black : White;
        char upper = char(std::toupper(static_cast<unsigned char>(c)));
        Rank back = relativeRank(side, Rank1);
        Piece rook = makePiece(side, Rook);
        Bitboard kingOnBack = pieces(side, King) & rankBits(back);
        if (!kingOnBack)
            continue;
        Square king = lowestSquare(kingOnBack);
        Square rookSquare = NoSquare;
        if (upper == 'K') {
            // Searching from the corner towards the king finds the outermost rook, the one that
            // "K" stands for.
            for (Square s = makeSquare(FileH, back); s > king; --s)
                if (squares[s] == rook) {
                    rookSquare = s;
                    break;
                }
        } else if (upper == 'Q') {
            for (Square s = makeSquare(FileA, back); s < king; ++s)
                if (squares[s] == rook) {
                    rookSquare = s;
                    break;
                }
        } else if (upper >= 'A' && upper <= 'H') {
            Square s = makeSquare(File(upper - 'A'), back);
            if (squares[s] == rook)
                rookSquare = s;
        }
        // Standard chess writes castling as the king's step to the c- or g-file: a king that
        // would step only one square, or none, would make it read as a plain king move (or no
        // move), so such a right is only kept in Chess960, where the king takes the rook.
        const File kingTo = rookSquare > king ? FileG : FileC;
        // With the king on e1 and a rook on h1 the files differ by 4 to 6, two steps, and the
        // right is kept. From f1 the step to g1 is a single one, so standard chess drops it.
        const bool standardText = std::abs(int(fileOf(king)) - int(kingTo)) >= 2;
        if (rookSquare != NoSquare && (chess960 || standardText))
            addCastlingRight(side, rookSquare);
    }
    ++i;

    st->enPassantSquare = NoSquare;
    if (i < n && fen[i] >= 'a' && fen[i] <= 'h' && i + 1 < n) {
        char fileChar = fen[i], rankChar = fen[i + 1];
        Color us = toMove, them = ~us;
        if (rankChar == (us == White ? '6' : '3')) {
            Square ep = makeSquare(File(fileChar - 'a'), us == White ? Rank6 : Rank3);
            // For White to move and "e6", pushed is e5 and origin is e7: a black pawn must stand
            // on e5, with e6 and e7 empty, as after a double step. Otherwise the square is
            // ignored, so that it does not enter the key.
            Square pushed = ep - pawnPush(us);
            Square origin = ep + pawnPush(us);
            if (squares[pushed] == makePiece(them, Pawn) && squares[ep] == NoPiece && squares[origin] == NoPiece &&
                canCaptureEnPassant(us, ep))
                st->enPassantSquare = ep;
        }
        ++i;
    }
    ++i;

    int moveNumber = 0;
    if (i < n) {
        // Missing counters leave both numbers at zero, which the lines below turn into a valid
        // clock and ply.
        std::istringstream counters(fen.substr(i));
        counters >> st->halfmoveClock >> moveNumber;
    }
    st->halfmoveClock = std::max(st->halfmoveClock, 0);
    // Move 10 with Black to move gives 2 * 9 + 1 = 19 plies; a missing or zero move number counts
    // as move 1.
    gamePlies = std::max(2 * (moveNumber - 1), 0) + (toMove == Black);

    isChess960 = chess960;
    ownerThread = owner;
    // This comes last because the keys cover the side to move, the castling rights and the
    // en-passant square as well as the pieces.
    computeState();
    return *this;
}

void Position::addCastlingRight(Color c, Square rookFrom) {
    Square king = kingSquare(c);
    bool kingSide = king < rookFrom;
    int right = (c == White ? WhiteCastling : BlackCastling) & (kingSide ? KingSide : QueenSide);
    // A second letter for the same side ("QB") would leave the first rook's square able to
    // take away a right that no longer names it; the first letter stands.
    if (state->castlingRights & right)
        return;
    state->castlingRights |= right;
    // makeMove() clears the rights stored under a move's two squares, so a king move, a rook move
    // or a capture of the rook each ends the right with one lookup.
    castlingMaskBySquare[king] |= right;
    castlingMaskBySquare[rookFrom] |= right;
    castlingRookFrom[right] = rookFrom;

    Square kingTo = relativeSquare(c, kingSide ? SqG1 : SqC1);
    Square rookTo = relativeSquare(c, kingSide ? SqF1 : SqD1);
    // These squares must be empty for castling: both paths and both destinations, less the squares
    // the king and rook start from, as they may cross. With king e1 and rook a1 that is b1, c1 and
    // d1.
    castlingClearSquares[right] =
        (squaresBetween(rookFrom, rookTo) | squaresBetween(king, kingTo) | SquareMask[rookTo] | SquareMask[kingTo]) &
        ~(SquareMask[king] | SquareMask[rookFrom]);
}

// The loop peels off one right at a time, r & -r being the lowest set bit, which is also the index
// of its rook square. Set-up and makeMove() share this method, so full and incremental keys agree.
Key Position::castlingKey(int rights) const {
    Key k = ZobristKeys.castling[rights];
    for (int r = rights; r; r &= r - 1)
        k ^= ZobristKeys.castlingRook[castlingRookFrom[r & -r]];
    return k;
}

bool Position::castlingRookIsOutermost(int right) const {
    const Color c = right & WhiteCastling ? White : Black;
    const Square rook = castlingRookFrom[right];
    const Square corner = relativeSquare(c, right & KingSide ? SqH1 : SqA1);
    // For a rook on g1 this leaves just h1. For a rook already on the corner it leaves nothing,
    // and the answer is true.
    const Bitboard beyond = (squaresBetween(rook, corner) | corner) & ~SquareMask[rook];
    return !(beyond & pieces(c, Rook));
}

namespace {

// This is the reference for what makeMove() maintains step by step; a term changed in one must
// change in the other. The pawn key starts from noPawns rather than zero, and kings and pawns are
// left out of nonPawnMaterial.
FreshState freshState(const Position& pos) {
    FreshState f{ZobristKeys.noPawns, 0, 0, {Value(0), Value(0)}};
    for (Bitboard b = pos.pieces(); b;) {
        Square s = takeLowestSquare(b);
        Piece pc = pos.pieceOn(s);
        f.positionKey ^= ZobristKeys.piece[pc][s];
        if (typeOf(pc) == Pawn)
            f.pawnKey ^= ZobristKeys.piece[pc][s];
        else if (typeOf(pc) != King)
            f.nonPawnMaterial[colorOf(pc)] += PieceValues[MiddleGame][pc];
    }
    if (pos.enPassantSquare() != NoSquare)
        f.positionKey ^= ZobristKeys.enPassant[fileOf(pos.enPassantSquare())];
    if (pos.sideToMove() == Black)
        f.positionKey ^= ZobristKeys.side;
    f.positionKey ^= pos.castlingKey(pos.currentState()->castlingRights);
    // The second index is a running number, not a square: two white knights contribute entries 0
    // and 1 wherever they stand. Positions with equal material therefore share this key.
    for (Piece pc : AllRealPieces)
        for (int k = 0; k < pos.count(pc); ++k)
            f.materialKey ^= ZobristKeys.piece[pc][k];
    return f;
}

}  // namespace

void Position::computeState() {
    state->checkers = attackersTo(kingSquare(toMove)) & pieces(~toMove);
    updateCheckInfo();
    FreshState f = freshState(*this);
    state->pawnKey = f.pawnKey;
    state->materialKey = f.materialKey;
    state->positionKey = f.positionKey;
    state->nonPawnMaterial[White] = f.nonPawnMaterial[White];
    state->nonPawnMaterial[Black] = f.nonPawnMaterial[Black];
}

bool Position::isConsistent() const {
    return stateMatchesBoard() && !(attackersTo(kingSquare(~toMove)) & pieces(toMove));
}

// Compares in stages and stops at the first mismatch. Pins, blockers, checking squares, castling
// rights and clocks are not compared with anything here.
bool Position::stateMatchesBoard() const {
    Bitboard all = 0;
    int counts[PieceCount] = {};
    for (Square s = SqA1; s <= SqH8; ++s) {
        Piece pc = squares[s];
        if (pc == NoPiece)
            continue;
        if (!(pieces(colorOf(pc), typeOf(pc)) & s))
            return false;
        all |= s;
        counts[pc]++;
        counts[colorOf(pc) * 8]++;
    }
    if (all != pieces() || (pieces(White) | pieces(Black)) != all || (pieces(White) & pieces(Black)))
        return false;
    Bitboard kinds = 0;
    for (PieceType pt = Pawn; pt <= King; ++pt) {
        if (kinds & pieces(pt))
            return false;
        kinds |= pieces(pt);
    }
    // No piece kind uses slot 7, so a bit there means a primitive was given a bad piece.
    if (kinds != all || kindBitboards[7] || !std::equal(counts, counts + PieceCount, pieceCounts))
        return false;
    // This must precede the checkers test below: kingSquare() counts trailing zeros, which is
    // undefined for an empty set.
    if (count(White, King) != 1 || count(Black, King) != 1)
        return false;

    FreshState f = freshState(*this);
    return f.pawnKey == state->pawnKey && f.materialKey == state->materialKey && f.positionKey == state->positionKey &&
           f.nonPawnMaterial[White] == state->nonPawnMaterial[White] &&
           f.nonPawnMaterial[Black] == state->nonPawnMaterial[Black] &&
           state->checkers == (attackersTo(kingSquare(toMove)) & pieces(~toMove));
}

// Must run after toMove has been switched, because checkingSquares describes the checks available
// to the side now to move. sliderBlockers() fills its last argument, stored under the colour of
// the pinning sliders.
void Position::updateCheckInfo() {
    state->kingBlockers[White] = sliderBlockers(pieces(Black), kingSquare(White), state->pinningPieces[Black]);
    state->kingBlockers[Black] = sliderBlockers(pieces(White), kingSquare(Black), state->pinningPieces[White]);

    Color them = ~toMove;
    Square ksq = kingSquare(them);
    // Pawn attacks are reversed by using the other colour: a black king on e8 gives d7 and f7, the
    // squares from which a white pawn attacks it.
    state->checkingSquares[Pawn] = PawnAttackTable[them][ksq];
    state->checkingSquares[Knight] = PseudoAttackTable[Knight][ksq];
    state->checkingSquares[Bishop] = attacksOf<Bishop>(ksq, pieces());
    state->checkingSquares[Rook] = attacksOf<Rook>(ksq, pieces());
    state->checkingSquares[Queen] = state->checkingSquares[Bishop] | state->checkingSquares[Rook];
    state->checkingSquares[King] = 0;
}

// givesCheck(m) is evaluated as an argument, hence on the board before the move.
void Position::makeMove(Move m, PositionState& newState) { makeMove(m, newState, givesCheck(m)); }

// The caller owns newState and must keep it in place until the move is taken back, since the state
// chain points into it. The givesCheck flag must be right: when it is false, checkers is set to
// empty without looking.
void Position::makeMove(Move m, PositionState& newState, bool givesCheck) {
    assert(isMoveOk(m) && colorOf(movedPiece(m)) == toMove && movedPiece(m) != NoPiece);
    assert(givesCheck == Position::givesCheck(m) && &newState != state);
    // Only the owning thread writes its counter; others just read it, so a plain atomic store
    // suffices and spares a locked add on every move.
    if (ownerThread)
        ownerThread->nodes.store(ownerThread->nodes.load(std::memory_order_relaxed) + 1,
                                 std::memory_order_relaxed);
    Key k = state->positionKey ^ ZobristKeys.side;

    // What lies beyond the copied part still holds whatever newState had before, so each later
    // field has to be written below.
    std::memcpy(static_cast<void*>(&newState), state, MoveCopySize);
    newState.previous = state;
    state = &newState;
    PositionState* st = state;

    ++gamePlies;
    ++st->halfmoveClock;
    ++st->pliesSinceNull;
    ChangedPieces& changed = st->changedPieces;
    changed.count = 1;

    Color us = toMove, them = ~us;
    Square from = fromSquare(m), to = toSquare(m);
    Piece pc = squares[from];
    // Castling is encoded as the king moving onto its own rook, so the piece found here is that
    // rook and the branch below resets it to NoPiece. An en-passant destination is empty, so its
    // pawn is named directly.
    Piece captured = typeOf(m) == EnPassant ? makePiece(them, Pawn) : squares[to];

    if (typeOf(m) == Castling) {
        bool kingSide = to > from;
        Square kingTo = relativeSquare(us, kingSide ? SqG1 : SqC1);
        Square rookTo = relativeSquare(us, kingSide ? SqF1 : SqD1);
        Piece rook = captured;
        assert(rook == makePiece(us, Rook));
        changed = {2, {pc, rook, NoPiece}, {from, to, NoSquare}, {kingTo, rookTo, NoSquare}};
        // Both pieces are lifted before either is put down, because their squares can overlap in
        // Chess960: with king f1 and rook g1 they simply swap places.
        removePiece(from);
        removePiece(to);
        squares[from] = squares[to] = NoPiece;
        putPiece(pc, kingTo);
        putPiece(rook, rookTo);
        k ^= ZobristKeys.piece[rook][to] ^ ZobristKeys.piece[rook][rookTo];
        captured = NoPiece;
        // From here on the destination is the king's real one, so the common key update below
        // hashes the king correctly. If the king does not move at all, its two terms cancel.
        to = kingTo;
    } else if (captured != NoPiece) {
        Square capsq = to;
        if (typeOf(m) == EnPassant)
            capsq = to - pawnPush(us);
        assert(colorOf(captured) == them && typeOf(captured) != King && squares[capsq] == captured);
        if (typeOf(captured) == Pawn)
            st->pawnKey ^= ZobristKeys.piece[captured][capsq];
        else
            st->nonPawnMaterial[them] -= PieceValues[MiddleGame][captured];
        changed.count = 2;
        changed.piece[1] = captured;
        changed.from[1] = capsq;
        changed.to[1] = NoSquare;
        removePiece(capsq);
        // The moving pawn lands elsewhere and will not overwrite this square, unlike in an
        // ordinary capture.
        if (typeOf(m) == EnPassant)
            squares[capsq] = NoPiece;
        k ^= ZobristKeys.piece[captured][capsq];
        // The count has already dropped, so it is the index of the term to remove: going from two
        // knights to one takes out entry 1.
        st->materialKey ^= ZobristKeys.piece[captured][pieceCounts[captured]];
        st->halfmoveClock = 0;
    }

    k ^= ZobristKeys.piece[pc][from] ^ ZobristKeys.piece[pc][to];

    if (st->enPassantSquare != NoSquare) {
        k ^= ZobristKeys.enPassant[fileOf(st->enPassantSquare)];
        st->enPassantSquare = NoSquare;
    }

    if (st->castlingRights && (castlingMaskBySquare[from] | castlingMaskBySquare[to])) {
        // The whole castling part is taken out and put back, as it is hashed per combination of
        // rights, not per single right.
        k ^= castlingKey(st->castlingRights);
        st->castlingRights &= ~(castlingMaskBySquare[from] | castlingMaskBySquare[to]);
        k ^= castlingKey(st->castlingRights);
    }

    if (typeOf(m) != Castling) {
        changed.piece[0] = pc;
        changed.from[0] = from;
        changed.to[0] = to;
        movePiece(from, to);
    }

    if (typeOf(pc) == Pawn) {
        // Only a double step differs by 16: e2 to e4 is 12 ^ 28 = 16, while e2 to e3 is 12 ^ 20 =
        // 24.
        if ((int(from) ^ int(to)) == 16) {
            Square skipped = to - pawnPush(us);
            if (canCaptureEnPassant(them, skipped)) {
                st->enPassantSquare = skipped;
                k ^= ZobristKeys.enPassant[fileOf(skipped)];
            }
        } else if (typeOf(m) == Promotion) {
            Piece promoted = makePiece(us, promotionType(m));
            removePiece(to);
            putPiece(promoted, to);
            // The pawn is recorded as vanishing and the new piece as appearing from nowhere;
            // together with a capture this fills all three entries.
            changed.to[0] = NoSquare;
            changed.piece[changed.count] = promoted;
            changed.from[changed.count] = NoSquare;
            changed.to[changed.count] = to;
            changed.count++;
            // The pawn was hashed onto its destination above, so that term is cancelled here. The
            // pawn key gets the same correction in advance of the common update below.
            k ^= ZobristKeys.piece[pc][to] ^ ZobristKeys.piece[promoted][to];
            st->pawnKey ^= ZobristKeys.piece[pc][to];
            // The new piece is already counted, so its entry is the count less one; the pawn is
            // already gone, so its entry is the count itself. A second queen adds entry 1, and
            // losing the eighth pawn removes entry 7.
            st->materialKey ^=
                ZobristKeys.piece[promoted][pieceCounts[promoted] - 1] ^ ZobristKeys.piece[pc][pieceCounts[pc]];
            st->nonPawnMaterial[us] += PieceValues[MiddleGame][promoted];
        }
        st->pawnKey ^= ZobristKeys.piece[pc][from] ^ ZobristKeys.piece[pc][to];
        st->halfmoveClock = 0;
    }

    st->capturedPiece = captured;
    st->positionKey = k;
    st->checkers = givesCheck ? attackersTo(kingSquare(them)) & pieces(us) : 0;
    toMove = them;
    updateCheckInfo();

    st->repetitionDistance = 0;
    // No repetition can reach back past a capture, a pawn move or a null move. As pliesSinceNull
    // starts at zero on set-up, the walk also stays within the existing chain.
    int end = std::min(st->halfmoveClock, st->pliesSinceNull);
    if (end >= 4) {
        const PositionState* back = st->previous->previous;
        for (int i = 4; i <= end; i += 2) {
            back = back->previous->previous;
            if (back->positionKey == k) {
                // The value is the distance in plies to the latest equal position, negative if
                // that one was itself a repetition, which makes this at least the third
                // occurrence.
                st->repetitionDistance = back->repetitionDistance ? -i : i;
                break;
            }
        }
    }
    assert(stateMatchesBoard());
}

// Only the board is put back by hand; keys, rights, clocks and checkers return by stepping to the
// previous record. The move must be the last one made.
void Position::unmakeMove(Move m) {
    toMove = ~toMove;
    Color us = toMove;
    Square from = fromSquare(m), to = toSquare(m);
    // The move is the one that made the current state: its piece stands on its destination.
    assert(isMoveOk(m) && state->previous);
    assert(typeOf(m) == Castling || (squares[to] != NoPiece && colorOf(squares[to]) == us && isEmpty(from)));

    if (typeOf(m) == Promotion) {
        removePiece(to);
        putPiece(makePiece(us, Pawn), to);
    }

    if (typeOf(m) == Castling) {
        bool kingSide = to > from;
        Square kingTo = relativeSquare(us, kingSide ? SqG1 : SqC1);
        Square rookTo = relativeSquare(us, kingSide ? SqF1 : SqD1);
        Piece king = squares[kingTo], rook = squares[rookTo];
        removePiece(kingTo);
        removePiece(rookTo);
        squares[kingTo] = squares[rookTo] = NoPiece;
        putPiece(king, from);
        // The move's destination is the square the rook came from, so the rook returns there.
        putPiece(rook, to);
    } else {
        movePiece(to, from);
        // The captured piece goes back after the mover has left, because putPiece() needs an empty
        // square.
        if (Piece captured = state->capturedPiece; captured != NoPiece) {
            Square capsq = typeOf(m) == EnPassant ? to - pawnPush(us) : to;
            putPiece(captured, capsq);
        }
    }

    state = state->previous;
    --gamePlies;
    assert(stateMatchesBoard());
}

void Position::makeNullMove(PositionState& newState) {
    assert(!checkers() && &newState != state);
    // With no piece moved, nearly everything stays valid, so the copy is long and only what
    // depends on the turn is corrected below. gamePlies is left alone, here and in the take-back.
    std::memcpy(static_cast<void*>(&newState), state, NullMoveCopySize);
    newState.previous = state;
    state = &newState;
    PositionState* st = state;

    st->changedPieces.count = 0;
    st->changedPieces.piece[0] = NoPiece;

    if (st->enPassantSquare != NoSquare) {
        st->positionKey ^= ZobristKeys.enPassant[fileOf(st->enPassantSquare)];
        st->enPassantSquare = NoSquare;
    }
    st->positionKey ^= ZobristKeys.side;

    ++st->halfmoveClock;
    // Keeps later repetition searches from crossing the null move.
    st->pliesSinceNull = 0;
    toMove = ~toMove;
    updateCheckInfo();
    st->repetitionDistance = 0;
    assert(stateMatchesBoard());
}

void Position::unmakeNullMove() {
    assert(state->previous && state->changedPieces.count == 0);
    state = state->previous;
    toMove = ~toMove;
    assert(stateMatchesBoard());
}

std::string Position::toFen() const {
    std::string fen;
    for (int r = Rank8; r >= Rank1; --r) {
        int empty = 0;
        for (int f = FileA; f <= FileH; ++f) {
            Piece pc = squares[makeSquare(File(f), Rank(r))];
            if (pc == NoPiece) {
                ++empty;
                continue;
            }
            if (empty)
                fen += char('0' + empty);
            empty = 0;
            fen += PieceLetters[pc];
        }
        if (empty)
            fen += char('0' + empty);
        if (r > Rank1)
            fen += '/';
    }
    fen += toMove == White ? " w " : " b ";

    static constexpr struct {
        int right;
        char letter;
    } Rights[4] = {{WhiteKingSide, 'K'}, {WhiteQueenSide, 'Q'}, {BlackKingSide, 'k'}, {BlackQueenSide, 'q'}};
    bool any = false;
    for (auto [right, letter] : Rights) {
        if (!canCastle(right))
            continue;
        any = true;
        // "K" and "Q" name the outermost rook; another needs its file even in standard chess.
        if (isChess960 || !castlingRookIsOutermost(right))
            fen += char((right & WhiteCastling ? 'A' : 'a') + fileOf(castlingRookFrom[right]));
        else
            fen += letter;
    }
    if (!any)
        fen += '-';

    fen += ' ';
    fen += state->enPassantSquare == NoSquare ? std::string("-") : squareText(state->enPassantSquare);
    fen += ' ';
    fen += std::to_string(state->halfmoveClock) + " " +
           std::to_string(1 + (gamePlies - (toMove == Black ? 1 : 0)) / 2);
    return fen;
}

// Splits a code such as "KRvKP" or "KRKP" at the second K, which must exist, or substr() throws.
// Colour c gets the first side. For White that gives "8/kp6/8/8/8/8/KR6/8", each filler digit
// being 8 less the number of pieces.
Position& Position::setFromEndgameCode(const std::string& code, Color c, PositionState* st) {
    std::size_t secondKing = code.find('K', 1);
    std::string weak = code.substr(secondKing);
    std::string strong = code.substr(0, std::min(code.find('v'), secondKing));
    std::string& black = c == White ? weak : strong;
    for (char& ch : black)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    std::string fen = "8/" + weak + char('8' - int(weak.size())) + "/8/8/8/8/" + strong +
                      char('8' - int(strong.size())) + "/8 w - - 0 10";
    return setFromFen(fen, false, st, nullptr);
}

void Position::mirrorColours() {
    std::istringstream fields(toFen());
    std::string placement, side, castling, enPassant, rest;
    fields >> placement >> side >> castling >> enPassant;
    std::getline(fields, rest);

    std::string ranks[RankCount];
    std::istringstream rankStream(placement);
    for (std::string& r : ranks)
        std::getline(rankStream, r, '/');
    std::string fen;
    // The rank texts were read from rank 8 down, so ranks[7] is rank 1 and writing it first turns
    // the board upside down.
    for (int r = Rank8; r >= Rank1; --r)
        fen += ranks[r] + (r > Rank1 ? "/" : " ");
    // Written in capitals because the loop below swaps the case of every letter so far; the same
    // swap recolours the pieces and the castling rights.
    fen += side == "w" ? "B " : "W ";
    fen += castling + " ";
    for (char& ch : fen)
        ch = std::islower(static_cast<unsigned char>(ch)) ? char(std::toupper(static_cast<unsigned char>(ch)))
                                                          : char(std::tolower(static_cast<unsigned char>(ch)));
    // Added after the case swap so that the file letter stays lower-case; e3 becomes e6.
    if (enPassant == "-")
        fen += enPassant;
    else
        fen += enPassant.substr(0, 1) + (enPassant[1] == '3' ? "6" : "3");
    fen += rest;
    // The current record is reused and cleared, which drops its link to the previous one, so moves
    // made earlier can no longer be taken back.
    setFromFen(fen, isChess960, state, ownerThread);
}
