// Value evaluators: the whole evaluation of endings where dedicated knowledge is better than
// the general terms. Each computes a result for the strong side and returns it from the side
// to move's point of view.
#include <algorithm>
#include <cstdlib>

#include "board/movegen.h"
#include "eval/endgame.h"
#include "eval/evaluate.h"
#include "eval/square_geometry.h"

namespace {

// Drives a king towards the edge: 90 in a corner, 28 in the centre.
int pushToEdge(Square s) {
    int fe = edgeDistance(fileOf(s)), re = edgeDistance(rankOf(s));
    return 90 - (7 * fe * fe / 2 + 7 * re * re / 2);
}
int pushClose(Square a, Square b) { return 140 - 20 * squareDistance(a, b); }
int pushAway(Square a, Square b) { return 20 * squareDistance(a, b) - 20; }

Value forSideToMove(const Position& pos, Color strongSide, int result) {
    return Value(strongSide == pos.sideToMove() ? result : -result);
}

}  // namespace

template <>
Value Endgame<EndgameKNNK>::evaluate(const Position&) const {
    return DrawValue;
}

template <>
Value Endgame<EndgameKNNKP>::evaluate(const Position& pos) const {
    Square weakPawn = lowestSquare(pos.pieces(weakSide, Pawn));
    int result = PawnValueEg + 2 * pushToEdge(pos.kingSquare(weakSide)) - 10 * relativeRank(weakSide, weakPawn);
    return forSideToMove(pos, strongSide, result);
}

template <>
Value Endgame<LoneKing>::evaluate(const Position& pos) const {
    if (pos.sideToMove() == weakSide && !MoveList(pos).size())
        return DrawValue;  // stalemate

    Square strongKing = pos.kingSquare(strongSide), weakKing = pos.kingSquare(weakSide);
    int result = PawnValueEg * pos.count(strongSide, Pawn) + pos.nonPawnMaterial(strongSide) + pushToEdge(weakKing) +
                 pushClose(strongKing, weakKing);

    Bitboard bishops = pos.pieces(strongSide, Bishop);
    if (pos.pieces(strongSide, Queen, Rook) || (bishops && pos.pieces(strongSide, Knight)) ||
        ((bishops & DarkSquares) && (bishops & ~DarkSquares)))
        result = std::min(result + KnownWinValue, int(EvalLimit));
    return forSideToMove(pos, strongSide, result);
}

template <>
Value Endgame<EndgameKBNK>::evaluate(const Position& pos) const {
    Square strongKing = pos.kingSquare(strongSide), weakKing = pos.kingSquare(weakSide);
    Square bishop = lowestSquare(pos.pieces(strongSide, Bishop));

    // Mate is forced only in a corner of the bishop's colour: mirror a light bishop's corners
    // onto a1/h8.
    Square w = oppositeColours(bishop, SqA1) ? flipFile(weakKing) : weakKing;
    int result = KnownWinValue + 3520 + pushClose(strongKing, weakKing) + 420 * std::abs(7 - rankOf(w) - fileOf(w));
    return forSideToMove(pos, strongSide, result);
}

template <>
Value Endgame<EndgameKPK>::evaluate(const Position& pos) const {
    if (!Endgames::kpkWins(pos, strongSide))
        return DrawValue;
    Square pawn = lowestSquare(pos.pieces(strongSide, Pawn));
    return forSideToMove(pos, strongSide, KnownWinValue + PawnValueEg + relativeRank(strongSide, pawn));
}

template <>
Value Endgame<EndgameKRKP>::evaluate(const Position& pos) const {
    Square k = pos.kingSquare(strongSide), r = lowestSquare(pos.pieces(strongSide, Rook));
    Square b = pos.kingSquare(weakSide), p = lowestSquare(pos.pieces(weakSide, Pawn));
    Square queening = relativeSquare(weakSide, makeSquare(fileOf(p), Rank8));
    int result;

    if (forwardFileOf(strongSide, k) & p)
        result = RookValueEg - squareDistance(k, p);  // the king stands in front of the pawn
    else if (squareDistance(b, p) >= 3 + (pos.sideToMove() == weakSide) && squareDistance(b, r) >= 3)
        result = RookValueEg - squareDistance(k, p);  // the weak king is too far away
    else if (relativeRank(strongSide, b) <= Rank3 && squareDistance(b, p) == 1 && relativeRank(strongSide, k) >= Rank4 &&
             squareDistance(k, p) > 2 + (pos.sideToMove() == strongSide))
        result = 80 - 8 * squareDistance(k, p);  // the pawn is far advanced and supported
    else {
        Square front = p + pawnPush(weakSide);
        result = 200 - 8 * (squareDistance(k, front) - squareDistance(b, front) - squareDistance(p, queening));
    }
    return forSideToMove(pos, strongSide, result);
}

template <>
Value Endgame<EndgameKRKB>::evaluate(const Position& pos) const {
    return forSideToMove(pos, strongSide, pushToEdge(pos.kingSquare(weakSide)));
}

template <>
Value Endgame<EndgameKRKN>::evaluate(const Position& pos) const {
    Square weakKing = pos.kingSquare(weakSide), knight = lowestSquare(pos.pieces(weakSide, Knight));
    return forSideToMove(pos, strongSide, pushToEdge(weakKing) + pushAway(weakKing, knight));
}

template <>
Value Endgame<EndgameKQKP>::evaluate(const Position& pos) const {
    Square strongKing = pos.kingSquare(strongSide), weakKing = pos.kingSquare(weakSide);
    Square pawn = lowestSquare(pos.pieces(weakSide, Pawn));
    int result = pushClose(strongKing, weakKing);

    // A rook or bishop pawn on the seventh with its king beside it holds the draw.
    constexpr Bitboard DrawingFiles = FileABits | FileCBits | FileFBits | FileHBits;
    if (relativeRank(weakSide, pawn) != Rank7 || squareDistance(weakKing, pawn) != 1 || !(DrawingFiles & pawn))
        result += QueenValueEg - PawnValueEg;
    return forSideToMove(pos, strongSide, result);
}

template <>
Value Endgame<EndgameKQKR>::evaluate(const Position& pos) const {
    Square strongKing = pos.kingSquare(strongSide), weakKing = pos.kingSquare(weakSide);
    int result = QueenValueEg - RookValueEg + pushToEdge(weakKing) + pushClose(strongKing, weakKing);
    return forSideToMove(pos, strongSide, result);
}
