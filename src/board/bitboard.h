// Square sets and the attack tables built once at start-up. Every attack, check, pin,
// generation and evaluation computation reads these tables; they are read-only after
// buildAttackTables() and shared by all threads without locks.
#pragma once

#include <string>

#include "board/types.h"

constexpr Bitboard AllSquares = ~Bitboard(0);
constexpr Bitboard FileABits = 0x0101010101010101ULL;
constexpr Bitboard FileBBits = FileABits << 1;
constexpr Bitboard FileCBits = FileABits << 2;
constexpr Bitboard FileDBits = FileABits << 3;
constexpr Bitboard FileEBits = FileABits << 4;
constexpr Bitboard FileFBits = FileABits << 5;
constexpr Bitboard FileGBits = FileABits << 6;
constexpr Bitboard FileHBits = FileABits << 7;
constexpr Bitboard NotFileABits = 0xFEFEFEFEFEFEFEFEULL;
constexpr Bitboard NotFileHBits = 0x7F7F7F7F7F7F7F7FULL;
constexpr Bitboard Rank1Bits = 0xFFULL;
constexpr Bitboard Rank2Bits = Rank1Bits << 8;
constexpr Bitboard Rank3Bits = Rank1Bits << 16;
constexpr Bitboard Rank4Bits = Rank1Bits << 24;
constexpr Bitboard Rank5Bits = Rank1Bits << 32;
constexpr Bitboard Rank6Bits = Rank1Bits << 40;
constexpr Bitboard Rank7Bits = Rank1Bits << 48;
constexpr Bitboard Rank8Bits = Rank1Bits << 56;
constexpr Bitboard DarkSquares = 0xAA55AA55AA55AA55ULL;

constexpr Bitboard fileBits(File f) { return FileABits << f; }
constexpr Bitboard fileBits(Square s) { return fileBits(fileOf(s)); }
constexpr Bitboard rankBits(Rank r) { return Rank1Bits << (8 * r); }
constexpr Bitboard rankBits(Square s) { return rankBits(rankOf(s)); }

extern std::uint8_t BitCount16[1 << 16];
extern Bitboard SquareMask[SquareCount];
extern std::uint8_t DistanceTable[SquareCount][SquareCount];
extern Bitboard PawnAttackTable[ColorCount][SquareCount];
extern Bitboard PseudoAttackTable[PieceTypeCount][SquareCount];
extern Bitboard LineTable[SquareCount][SquareCount];

// Lookup data for one slider kind on one square. attackSlots points at that square's stretch of
// the shared table and owns nothing.
struct MagicEntry {
    Bitboard relevantMask;
    Bitboard multiplier;
    Bitboard* attackSlots;
    unsigned indexShift;

    unsigned index(Bitboard occupied) const {
        // Pieces outside relevantMask cannot alter the attacks and are dropped first. The product
        // wraps at 64 bits and its top bits form the index: 12 relevant squares give a shift of 52
        // and an index from 0 to 4095.
        return unsigned(((occupied & relevantMask) * multiplier) >> indexShift);
    }
};

extern MagicEntry BishopMagicEntries[SquareCount];
extern MagicEntry RookMagicEntries[SquareCount];

void buildAttackTables();
std::string bitboardText(Bitboard b);

// The processor's own bit count where the target has one, the 16-bit table otherwise.
inline int countBits(Bitboard b) {
#if defined(__POPCNT__) || defined(__aarch64__)
    return __builtin_popcountll(b);
#else
    // The last part needs no mask, since only 16 bits are left after the shift. This branch needs
    // BitCount16 filled.
    return BitCount16[b & 0xFFFF] + BitCount16[(b >> 16) & 0xFFFF] + BitCount16[(b >> 32) & 0xFFFF] +
           BitCount16[b >> 48];
#endif
}

// The set must not be empty: the built-in's result for zero is undefined, here and in
// highestSquare().
inline Square lowestSquare(Bitboard b) { return Square(__builtin_ctzll(b)); }
// XOR with 63 turns the leading zeros into a bit number: bit 8 alone has 55 of them, and 63 ^ 55 =
// 8.
inline Square highestSquare(Bitboard b) { return Square(63 ^ __builtin_clzll(b)); }

inline Square takeLowestSquare(Bitboard& b) {
    Square s = lowestSquare(b);
    // Subtracting one changes the lowest set bit and the zeros below it, so the AND clears just
    // that bit: 1100 becomes 1000.
    b &= b - 1;
    return s;
}

// True for two or more squares; an empty set gives false.
constexpr bool hasSeveral(Bitboard b) { return b & (b - 1); }

inline Bitboard squareBit(Square s) { return SquareMask[s]; }

inline Bitboard operator&(Bitboard b, Square s) { return b & SquareMask[s]; }
inline Bitboard operator|(Bitboard b, Square s) { return b | SquareMask[s]; }
inline Bitboard operator^(Bitboard b, Square s) { return b ^ SquareMask[s]; }
inline Bitboard& operator|=(Bitboard& b, Square s) { return b |= SquareMask[s]; }
inline Bitboard& operator^=(Bitboard& b, Square s) { return b ^= SquareMask[s]; }
// Without this overload the OR would combine the two square numbers instead of forming a set.
inline Bitboard operator|(Square s1, Square s2) { return SquareMask[s1] | SquareMask[s2]; }

template <Direction D>
constexpr Bitboard shift(Bitboard b) {
    // A step off the h-file reappears on the a-file, so eastward steps mask the a-file and
    // westward ones the h-file. From h1 (bit 7) NorthEast reaches bit 16, a3, which is dropped.
    // Steps over the first or last rank fall out of the 64 bits.
    return D == North       ? b << 8
           : D == South     ? b >> 8
           : D == NorthEast ? (b << 9) & NotFileABits
           : D == NorthWest ? (b << 7) & NotFileHBits
           : D == SouthEast ? (b >> 7) & NotFileABits
           : D == SouthWest ? (b >> 9) & NotFileHBits
           : D == East      ? (b << 1) & NotFileABits
           : D == West      ? (b >> 1) & NotFileHBits
                            : 0;
}

// Squares attacked by all pawns of colour c in the set b.
template <Color C>
constexpr Bitboard pawnAttacksOf(Bitboard b) {
    return C == White ? shift<NorthEast>(b) | shift<NorthWest>(b) : shift<SouthWest>(b) | shift<SouthEast>(b);
}

inline int squareDistance(Square a, Square b) { return DistanceTable[a][b]; }
inline int fileDistance(Square a, Square b) {
    int d = fileOf(a) - fileOf(b);
    return d < 0 ? -d : d;
}
inline int rankDistance(Square a, Square b) {
    int d = rankOf(a) - rankOf(b);
    return d < 0 ? -d : d;
}

inline Bitboard squaresBetween(Square s1, Square s2) {
    // The XOR keeps the bits from the lower square up to just below the higher one, and the next
    // line removes the lower end. For a1 (0) and d1 (3) bits 0 to 2 remain, then b1 and c1. The
    // order of the squares does not matter, and squares not in line give the empty set.
    Bitboard b = LineTable[s1][s2] & ((AllSquares << s1) ^ (AllSquares << s2));
    return b & (b - 1);
}

// The line runs from edge to edge, so s3 may lie beyond either square. If the first two are not in
// line, the answer is false for every s3.
inline bool onCommonLine(Square s1, Square s2, Square s3) { return LineTable[s1][s2] & SquareMask[s3]; }

template <PieceType Pt>
inline Bitboard attacksOf(Square s, Bitboard occupied) {
    static_assert(Pt != Pawn, "pawn attacks come from PawnAttackTable");
    if constexpr (Pt == Bishop)
        return BishopMagicEntries[s].attackSlots[BishopMagicEntries[s].index(occupied)];
    else if constexpr (Pt == Rook)
        return RookMagicEntries[s].attackSlots[RookMagicEntries[s].index(occupied)];
    else if constexpr (Pt == Queen)
        return attacksOf<Bishop>(s, occupied) | attacksOf<Rook>(s, occupied);
    else
        return PseudoAttackTable[Pt][s];
}

// For callers that know the piece kind only at run time. Pawns must go through pawnAttacksFrom(),
// because their attacks depend on the colour and buildAttackTables() fills no pawn row here.
inline Bitboard attacksOf(PieceType pt, Square s, Bitboard occupied) {
    switch (pt) {
    case Bishop: return attacksOf<Bishop>(s, occupied);
    case Rook: return attacksOf<Rook>(s, occupied);
    case Queen: return attacksOf<Queen>(s, occupied);
    default: return PseudoAttackTable[pt][s];
    }
}

inline Bitboard pawnAttacksFrom(Color c, Square s) { return PawnAttackTable[c][s]; }

// The xorshift64-star generator that seeds the magic search and the hash keys.
class RandomGenerator {
public:
    // The seed must not be zero: shifts and XORs keep a zero state at zero, and each draw would be
    // 0.
    explicit RandomGenerator(std::uint64_t seed) : state(seed) {}
    std::uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        // The multiplication scrambles only the result; the stored state stays as the shifts left
        // it.
        return state * 0x2545F4914F6CDD1DULL;
    }
    // Few set bits: the magic candidates are the AND of three draws.
    std::uint64_t sparse() { return next() & next() & next(); }

private:
    std::uint64_t state;
};

// A generator seed for item `index` of a run seeded with `seed`, so that runs with nearby
// seeds (7108, 7109) share no items: seed + index would give run s + 1 the items of run s
// shifted by one.
inline std::uint64_t mixSeed(std::uint64_t seed, std::uint64_t index) {
    std::uint64_t z = seed * 0x9E3779B97F4A7C15ULL + index + 1;  // splitmix64 finaliser
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return (z ^ (z >> 31)) | 1;  // xorshift needs a non-zero state
}
