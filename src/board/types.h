// Small value types shared by every part of the engine. The numeric codes are load-bearing:
// key tables, piece-square tables, tablebase encodings and network feature indexes are
// indexed by them, and moves and values are stored in the transposition table.
#pragma once

#include <cstdint>

using Key = std::uint64_t;
using Bitboard = std::uint64_t;

constexpr int MaxMoves = 256;
// Also sets the width of the mate and tablebase bands in Value, so changing it moves MateInMaxPly,
// TbWinInMaxPly and EvalLimit.
constexpr int MaxPly = 246;

enum Color : int { White = 0, Black = 1, ColorCount = 2 };

constexpr Color operator~(Color c) { return Color(c ^ 1); }

// Zero does double duty: "no type" for an empty square, and "all types" as an array index. The
// count is 8, not 7, so that the low three bits of a Piece can index a table directly.
enum PieceType : int {
    AllPieces = 0, NoPieceType = 0,
    Pawn = 1, Knight = 2, Bishop = 3, Rook = 4, Queen = 5, King = 6,
    PieceTypeCount = 8
};

// Bit 3 is the colour and bits 0..2 the PieceType, so BlackKnight is 8 + 2 = 10. Codes 7, 8 and 15
// name no piece, but tables sized PieceCount still have slots for them.
enum Piece : int {
    NoPiece = 0,
    WhitePawn = 1, WhiteKnight, WhiteBishop, WhiteRook, WhiteQueen, WhiteKing,
    BlackPawn = 9, BlackKnight, BlackBishop, BlackRook, BlackQueen, BlackKing,
    PieceCount = 16
};

// Iteration order wherever all twelve pieces are visited in turn (key generation among them).
constexpr Piece AllRealPieces[12] = {WhitePawn, WhiteKnight, WhiteBishop, WhiteRook, WhiteQueen, WhiteKing,
                                     BlackPawn, BlackKnight, BlackBishop, BlackRook, BlackQueen, BlackKing};

// Indexed by Piece code; the blanks at 0, 7 and 8 keep the black letters aligned with codes 9..14.
constexpr const char* PieceLetters = " PNBRQK  pnbrqk";

enum Square : int {
    SqA1, SqB1, SqC1, SqD1, SqE1, SqF1, SqG1, SqH1,
    SqA2, SqB2, SqC2, SqD2, SqE2, SqF2, SqG2, SqH2,
    SqA3, SqB3, SqC3, SqD3, SqE3, SqF3, SqG3, SqH3,
    SqA4, SqB4, SqC4, SqD4, SqE4, SqF4, SqG4, SqH4,
    SqA5, SqB5, SqC5, SqD5, SqE5, SqF5, SqG5, SqH5,
    SqA6, SqB6, SqC6, SqD6, SqE6, SqF6, SqG6, SqH6,
    SqA7, SqB7, SqC7, SqD7, SqE7, SqF7, SqG7, SqH7,
    SqA8, SqB8, SqC8, SqD8, SqE8, SqF8, SqG8, SqH8,
    NoSquare = 64, SquareCount = 64
};

enum File : int { FileA, FileB, FileC, FileD, FileE, FileF, FileG, FileH, FileCount = 8 };
enum Rank : int { Rank1, Rank2, Rank3, Rank4, Rank5, Rank6, Rank7, Rank8, RankCount = 8 };

// Offsets between square numbers, with no check for the board edge: SqH1 + East is 8, which is
// SqA2. Callers must rule out wrapping themselves.
enum Direction : int {
    North = 8, South = -8, East = 1, West = -1,
    NorthEast = 9, NorthWest = 7, SouthEast = -7, SouthWest = -9
};

// The values already sit in bits 14..15, so they are added to a move or compared with a masked one
// without shifting.
enum MoveType : int { NormalMove = 0, Promotion = 0x4000, EnPassant = 0x8000, Castling = 0xC000 };

// 16 bits: destination (0..5), origin (6..11), promotion kind - knight (12..13), type (14..15).
enum Move : int { NoMove = 0, NullMove = 65 };

struct ScoredMove {
    Move move;
    int value;
    operator Move() const { return move; }
    // Replaces the move alone and leaves value as it was, so a value must be set separately before
    // entries are compared.
    void operator=(Move m) { move = m; }
};

inline bool operator<(const ScoredMove& a, const ScoredMove& b) { return a.value < b.value; }

// Bands from the top: mates from 31754 to 32000, tablebase wins from 31508 to 31753, then ordinary
// evaluations, with losses mirrored below zero. InfiniteValue and NoneValue lie outside every real
// score yet still fit in 16 bits.
enum Value : int {
    DrawValue = 0,
    KnownWinValue = 10000,
    MateValue = 32000,
    InfiniteValue = 32001,
    NoneValue = 32002,
    MateInMaxPly = MateValue - MaxPly,      // 31754
    TbWinInMaxPly = MateInMaxPly - MaxPly,  // 31508
    MatedInMaxPly = -MateInMaxPly,
    TbLossInMaxPly = -TbWinInMaxPly,

    PawnValueMg = 126, PawnValueEg = 208,
    KnightValueMg = 781, KnightValueEg = 854,
    BishopValueMg = 825, BishopValueEg = 915,
    RookValueMg = 1276, RookValueEg = 1380,
    QueenValueMg = 2538, QueenValueEg = 2682,
};

// Evaluations, the network's output included, stay below the values that mean a tablebase win.
constexpr Value EvalLimit = Value(TbWinInMaxPly - 1);

enum Phase : int { MiddleGame = 0, EndGame = 1, PhaseCount = 2 };

constexpr Value PieceValues[PhaseCount][PieceCount] = {
    {Value(0), PawnValueMg, KnightValueMg, BishopValueMg, RookValueMg, QueenValueMg, Value(0), Value(0),
     Value(0), PawnValueMg, KnightValueMg, BishopValueMg, RookValueMg, QueenValueMg, Value(0), Value(0)},
    {Value(0), PawnValueEg, KnightValueEg, BishopValueEg, RookValueEg, QueenValueEg, Value(0), Value(0),
     Value(0), PawnValueEg, KnightValueEg, BishopValueEg, RookValueEg, QueenValueEg, Value(0), Value(0)}};

// Middlegame and endgame halves packed into one int: eg * 65536 + mg.
enum Score : int { ScoreZero = 0 };

using Depth = int;
constexpr Depth DepthQsChecks = 0;
constexpr Depth DepthQsNoChecks = -1;
constexpr Depth DepthQsRecaptures = -5;
constexpr Depth DepthNone = -6;
// One below DepthNone, so subtracting it from any depth constant here gives at least 1: -6 - (-7)
// = 1.
constexpr Depth DepthOffset = -7;

// Two flag bits: BoundExact is BoundUpper | BoundLower, so testing for either bit also accepts an
// exact value.
enum Bound : int { BoundNone = 0, BoundUpper = 1, BoundLower = 2, BoundExact = 3 };

enum CastlingRights : int {
    NoCastling = 0,
    WhiteKingSide = 1, WhiteQueenSide = 2, BlackKingSide = 4, BlackQueenSide = 8,
    WhiteCastling = 3, BlackCastling = 12, KingSide = 5, QueenSide = 10, AnyCastling = 15,
    CastlingRightCount = 16
};

// Arithmetic on the enumerations stays plain integer arithmetic.
#define CORVATINE_ENUM_OPERATORS(T)                                            \
    constexpr T operator+(T a, int b) { return T(int(a) + b); }                \
    constexpr T operator-(T a, int b) { return T(int(a) - b); }                \
    constexpr T operator-(T a) { return T(-int(a)); }                          \
    inline T& operator+=(T& a, int b) { return a = a + b; }                    \
    inline T& operator-=(T& a, int b) { return a = a - b; }                    \
    inline T& operator++(T& a) { return a = T(int(a) + 1); }                   \
    inline T& operator--(T& a) { return a = T(int(a) - 1); }
// The fixed int underlying type makes values without a name legal, so a loop may step from SqH8 to
// 64 and stop there.
CORVATINE_ENUM_OPERATORS(Square)
CORVATINE_ENUM_OPERATORS(File)
CORVATINE_ENUM_OPERATORS(Rank)
CORVATINE_ENUM_OPERATORS(Value)
CORVATINE_ENUM_OPERATORS(Score)
CORVATINE_ENUM_OPERATORS(Piece)
CORVATINE_ENUM_OPERATORS(PieceType)
#undef CORVATINE_ENUM_OPERATORS

constexpr Value operator+(Value a, Value b) { return Value(int(a) + int(b)); }
constexpr Value operator-(Value a, Value b) { return Value(int(a) - int(b)); }
// One integer addition sums both halves at once. It holds as long as each half stays within 16
// signed bits.
constexpr Score operator+(Score a, Score b) { return Score(int(a) + int(b)); }
constexpr Score operator-(Score a, Score b) { return Score(int(a) - int(b)); }
inline Score& operator+=(Score& a, Score b) { return a = a + b; }
inline Score& operator-=(Score& a, Score b) { return a = a - b; }
// Scales both halves together: S(3, 8) times 2 gives 6 and 16. Division cannot work this way, as
// the endgame remainder would spill into the middlegame half.
constexpr Score operator*(Score s, int i) { return Score(int(s) * i); }
constexpr Score operator*(int i, Score s) { return Score(int(s) * i); }
constexpr Square operator+(Square s, Direction d) { return Square(int(s) + int(d)); }
constexpr Square operator-(Square s, Direction d) { return Square(int(s) - int(d)); }
inline CastlingRights operator|(CastlingRights a, CastlingRights b) { return CastlingRights(int(a) | int(b)); }
inline CastlingRights operator&(CastlingRights a, CastlingRights b) { return CastlingRights(int(a) & int(b)); }
// Keeps the rights of one colour: Black & KingSide is 12 & 5 = 4, BlackKingSide. The colour
// selects a mask and is not itself a bit.
inline CastlingRights operator&(Color c, CastlingRights cr) {
    return CastlingRights((c == White ? WhiteCastling : BlackCastling) & cr);
}

// The shift is done unsigned so that a negative eg is well defined. A negative mg borrows one from
// the upper half: makeScore(-1, 5) is 327680 - 1 = 0x4FFFF.
constexpr Score makeScore(int mg, int eg) { return Score(int(unsigned(eg) << 16) + mg); }

inline Value mgValue(Score s) {
    return Value(std::int16_t(std::uint16_t(unsigned(s))));
}

// Adding 0x8000 first repays the borrow left by a negative mg: 0x4FFFF becomes 0x57FFF, whose
// upper half is 5 again.
inline Value egValue(Score s) {
    return Value(std::int16_t(std::uint16_t((unsigned(s) + 0x8000u) >> 16)));
}

// Counting plies makes quicker mates score higher: mateIn(3) is 31997 and mateIn(5) is 31995.
constexpr Value mateIn(int ply) { return Value(MateValue - ply); }
constexpr Value matedIn(int ply) { return Value(ply - MateValue); }

constexpr File fileOf(Square s) { return File(s & 7); }
constexpr Rank rankOf(Square s) { return Rank(s >> 3); }
constexpr Square makeSquare(File f, Rank r) { return Square((r << 3) + f); }
constexpr Square flipRank(Square s) { return Square(s ^ SqA8); }  // vertical mirror
constexpr Square flipFile(Square s) { return Square(s ^ SqH1); }
// XOR with 56 flips the rank and keeps the file, so SqA2 (8) becomes SqA7 (48) for Black; for
// White the mask is 0.
constexpr Square relativeSquare(Color c, Square s) { return Square(s ^ (c * 56)); }
constexpr Rank relativeRank(Color c, Rank r) { return Rank(r ^ (c * 7)); }
constexpr Rank relativeRank(Color c, Square s) { return relativeRank(c, rankOf(s)); }
constexpr Direction pawnPush(Color c) { return c == White ? North : South; }

constexpr Piece makePiece(Color c, PieceType pt) { return Piece((c << 3) + pt); }
constexpr PieceType typeOf(Piece pc) { return PieceType(pc & 7); }
// NoPiece reads as White here, so an empty square must be ruled out before the colour is trusted.
constexpr Color colorOf(Piece pc) { return Color(pc >> 3); }
constexpr Piece swapColor(Piece pc) { return Piece(pc ^ 8); }

constexpr Square fromSquare(Move m) { return Square((m >> 6) & 0x3F); }
constexpr Square toSquare(Move m) { return Square(m & 0x3F); }
constexpr int fromTo(Move m) { return m & 0xFFF; }
constexpr MoveType typeOf(Move m) { return MoveType(m & (3 << 14)); }
// A move without promotion bits reads as Knight, so the move type must be checked first.
constexpr PieceType promotionType(Move m) { return PieceType(((m >> 12) & 3) + Knight); }
// NoMove decodes as a1 to a1, and NullMove, 65 = (1 << 6) + 1, as b1 to b1.
constexpr bool isMoveOk(Move m) { return fromSquare(m) != toSquare(m); }  // rejects NoMove and NullMove

constexpr Move makeMove(Square from, Square to) { return Move((from << 6) + to); }

template <MoveType T>
constexpr Move makeMove(Square from, Square to, PieceType pt = Knight) {
    // SqE7 to SqE8 with a queen: 0x4000 + (3 << 12) + (52 << 6) + 60 = 32060. The default Knight
    // adds nothing, so other move types leave bits 12..13 clear.
    return Move(T + ((pt - Knight) << 12) + (from << 6) + to);
}
