// Square sets and measures the evaluation derives with shifts: the ranks and files ahead of a
// pawn, edge distances, square colours and opposite-coloured bishops.
#pragma once

#include "board/bitboard.h"
#include "board/position.h"

// Ranks strictly in front of s, seen from colour C.
template <Color C>
constexpr Bitboard forwardRanks(Square s) {
    return C == White ? ~Rank1Bits << 8 * rankOf(s) : ~Rank8Bits >> 8 * (Rank8 - rankOf(s));
}

template <Color C>
constexpr Bitboard forwardFile(Square s) {
    return forwardRanks<C>(s) & fileBits(s);
}

constexpr Bitboard adjacentFiles(Square s) {
    return shift<East>(fileBits(s)) | shift<West>(fileBits(s));
}

// Squares a pawn of colour C on s could attack after advancing, now included.
template <Color C>
constexpr Bitboard pawnAttackSpan(Square s) {
    return forwardRanks<C>(s) & adjacentFiles(s);
}

// Squares on which an enemy pawn could stop or capture a pawn of colour C on s.
template <Color C>
constexpr Bitboard passedPawnSpan(Square s) {
    return forwardRanks<C>(s) & (adjacentFiles(s) | fileBits(s));
}

// Squares attacked by two pawns of colour C.
template <Color C>
constexpr Bitboard pawnDoubleAttacksOf(Bitboard b) {
    return C == White ? shift<NorthWest>(b) & shift<NorthEast>(b) : shift<SouthWest>(b) & shift<SouthEast>(b);
}

// Distance of a file or rank from the nearer board edge, 0..3.
constexpr int edgeDistance(int fileOrRank) { return fileOrRank < 4 ? fileOrRank : 7 - fileOrRank; }

constexpr bool isDarkSquare(Square s) { return ((int(fileOf(s)) ^ int(rankOf(s))) & 1) == 0; }
constexpr bool oppositeColours(Square a, Square b) { return isDarkSquare(a) != isDarkSquare(b); }

// Run-time colour forms of the spans above, for code that is not templated on a colour.
inline Bitboard forwardFileOf(Color c, Square s) { return c == White ? forwardFile<White>(s) : forwardFile<Black>(s); }
inline Bitboard passedPawnSpanOf(Color c, Square s) {
    return c == White ? passedPawnSpan<White>(s) : passedPawnSpan<Black>(s);
}

// One bishop each, on squares of different colours.
inline bool oppositeBishops(const Position& pos) {
    return pos.count(White, Bishop) == 1 && pos.count(Black, Bishop) == 1 &&
           oppositeColours(lowestSquare(pos.pieces(White, Bishop)), lowestSquare(pos.pieces(Black, Bishop)));
}
