// Solving king and pawn against king by retrograde classification at start-up.
#include "eval/kpk_bitbase.h"

#include <cstdint>
#include <vector>

#include "board/bitboard.h"
#include "eval/evaluate.h"

namespace {

// White king, black king, side to move, pawn file a-d, pawn rank 7 down to 2.
constexpr unsigned KpkPositionCount = 64 * 64 * 2 * 4 * 6;

std::uint32_t KpkBitbase[KpkPositionCount / 32];

unsigned kpkIndex(Color sideToMove, Square blackKing, Square whiteKing, Square pawn) {
    return unsigned(whiteKing) | unsigned(blackKing) << 6 | unsigned(sideToMove) << 12 |
           unsigned(fileOf(pawn)) << 13 | unsigned(Rank7 - rankOf(pawn)) << 15;
}

struct KpkPosition {
    Square whiteKing, blackKing, pawn;
    Color sideToMove;
};

// The inverse of kpkIndex.
KpkPosition decodeIndex(unsigned idx) {
    return {Square(idx & 0x3F), Square((idx >> 6) & 0x3F),
            makeSquare(File((idx >> 13) & 3), Rank(Rank7 - int((idx >> 15) & 7))), Color((idx >> 12) & 1)};
}

// Bit flags, so that the results of several successors can be OR-ed.
enum KpkResult : std::uint8_t { Invalid = 0, Undecided = 1, Draw = 2, Win = 4 };

KpkResult initialResult(unsigned idx) {
    auto [w, b, p, side] = decodeIndex(idx);

    if (squareDistance(w, b) <= 1 || w == p || b == p || (side == White && (pawnAttacksFrom(White, p) & b)))
        return Invalid;
    if (side == White && rankOf(p) == Rank7 && w != p + North &&
        (squareDistance(b, p + North) > 1 || squareDistance(w, p + North) == 1))
        return Win;  // the pawn promotes safely
    if (side == Black) {
        Bitboard flight = PseudoAttackTable[King][b] & ~(pawnAttacksFrom(White, p) | PseudoAttackTable[King][w]);
        if (!flight || (PseudoAttackTable[King][b] & p & ~PseudoAttackTable[King][w]))
            return Draw;  // stalemate, or the pawn is taken
    }
    return Undecided;
}

KpkResult reclassify(const std::vector<std::uint8_t>& results, unsigned idx) {
    auto [w, b, p, side] = decodeIndex(idx);
    unsigned r = 0;

    if (side == White) {
        for (Bitboard moves = PseudoAttackTable[King][w]; moves;)
            r |= results[kpkIndex(Black, b, takeLowestSquare(moves), p)];
        if (rankOf(p) <= Rank6)
            r |= results[kpkIndex(Black, b, w, p + North)];
        if (rankOf(p) == Rank2 && p + North != w && p + North != b)
            r |= results[kpkIndex(Black, b, w, p + North + North)];
        return r & Win ? Win : r & Undecided ? Undecided : Draw;
    }
    for (Bitboard moves = PseudoAttackTable[King][b]; moves;)
        r |= results[kpkIndex(White, takeLowestSquare(moves), w, p)];
    return r & Draw ? Draw : r & Undecided ? Undecided : Win;
}

}  // namespace

void Eval::buildKpkBitbase() {
    std::vector<std::uint8_t> results(KpkPositionCount);
    for (unsigned idx = 0; idx < KpkPositionCount; ++idx)
        results[idx] = initialResult(idx);

    // In-place passes: later records of a pass already see the results of earlier ones.
    for (bool changed = true; changed;) {
        changed = false;
        for (unsigned idx = 0; idx < KpkPositionCount; ++idx)
            if (results[idx] == Undecided) {
                results[idx] = reclassify(results, idx);
                changed |= results[idx] != Undecided;
            }
    }

    for (std::uint32_t& word : KpkBitbase)
        word = 0;
    for (unsigned idx = 0; idx < KpkPositionCount; ++idx)
        if (results[idx] == Win)
            KpkBitbase[idx / 32] |= 1u << (idx & 31);
}

bool probeKpk(Square whiteKing, Square whitePawn, Square blackKing, Color sideToMove) {
    unsigned idx = kpkIndex(sideToMove, blackKing, whiteKing, whitePawn);
    return KpkBitbase[idx / 32] & (1u << (idx & 31));
}
