// Building the square sets and attack tables, and the magic lookup of slider attacks.
#include "board/bitboard.h"

#include <cstdlib>

// Fills the lookup tables that the inline helpers of the header read, in an order where later
// stages rely on earlier ones. buildAttackTables() starts with bit counts, square masks and
// distances, because the magic search counts bits and steppedAttacks() rejects wrapped steps
// through DistanceTable. buildMagics() then finds a multiplier per square and fills the shared
// slider tables, after which attacksOf() works and the pseudo-attack and line tables are derived
// from it.
std::uint8_t BitCount16[1 << 16];
Bitboard SquareMask[SquareCount];
std::uint8_t DistanceTable[SquareCount][SquareCount];
Bitboard PawnAttackTable[ColorCount][SquareCount];
Bitboard PseudoAttackTable[PieceTypeCount][SquareCount];
Bitboard LineTable[SquareCount][SquareCount];

MagicEntry BishopMagicEntries[SquareCount];
MagicEntry RookMagicEntries[SquareCount];

namespace {

// Each square takes 2^n consecutive slots, n being the bits in its relevantMask. Over the board
// that adds up to 0x1480 = 5248 for bishops and 0x19000 = 102400 for rooks.
Bitboard BishopAttackTable[0x1480];
Bitboard RookAttackTable[0x19000];

// A step is valid only if it stays on the board and does not wrap around a board edge.
bool isStepValid(int s, int step) {
    int to = s + step;
    // From h1 (7) a step of +1 lands on a2 (8) at distance 7 and is refused, while a king or
    // knight step stays within 2. The range test comes first, so the table is not read out of
    // bounds.
    return to >= 0 && to < 64 && DistanceTable[s][to] <= 2;
}

Bitboard steppedAttacks(const Direction* directions, Square s, Bitboard occupied) {
    Bitboard attacks = 0;
    for (int i = 0; i < 4; ++i) {
        int sq = s;
        while (isStepValid(sq, directions[i])) {
            sq += directions[i];
            attacks |= Bitboard(1) << sq;
            // The blocker's own square is already in the set, since a slider attacks it whatever
            // its colour.
            if (occupied & (Bitboard(1) << sq))
                break;
        }
    }
    return attacks;
}

// The magic multipliers are searched afresh at start-up; the fixed seeds per rank make the
// search end the same way on every run.
void buildMagics(const Direction* directions, Bitboard* table, MagicEntry* entries) {
    static constexpr std::uint64_t Seeds[RankCount] = {728, 10316, 55013, 32803, 12281, 15100, 16645, 255};
    static Bitboard occupancy[4096], reference[4096];
    static int epoch[4096];
    // attempt restarts at 0 in each call, so stamps kept from the first slider kind would make
    // untouched slots look filled.
    for (int& e : epoch)
        e = 0;
    int attempt = 0;
    int previousCount = 0;

    for (Square s = SqA1; s <= SqH8; ++s) {
        MagicEntry& m = entries[s];
        // The last square of a ray cannot change the attacks, as the ray ends there anyway. The
        // slider's own rank and file are spared: a rook on a1 keeps a2-a7 and b1-g1, 12 squares,
        // hence the arrays of 4096.
        Bitboard edges = ((Rank1Bits | Rank8Bits) & ~rankBits(s)) | ((FileABits | FileHBits) & ~fileBits(s));
        m.relevantMask = steppedAttacks(directions, s, 0) & ~edges;
        m.indexShift = 64 - countBits(m.relevantMask);
        m.attackSlots = s == SqA1 ? table : entries[s - 1].attackSlots + previousCount;

        int count = 0;
        Bitboard b = 0;
        do {
            occupancy[count] = b;
            reference[count] = steppedAttacks(directions, s, b);
            ++count;
            // Steps through the subsets of the mask, as the borrow passes over the bits outside
            // it. For the mask 101 the values are 000, 001, 100, 101 and then 000, which ends the
            // loop.
            b = (b - m.relevantMask) & m.relevantMask;
        } while (b);
        previousCount = count;

        RandomGenerator rng(Seeds[rankOf(s)]);
        for (int i = 0; i < count;) {
            do
                m.multiplier = rng.sparse();
            while (countBits((m.multiplier * m.relevantMask) >> 56) < 6);

            ++attempt;
            for (i = 0; i < count; ++i) {
                unsigned idx = m.index(occupancy[i]);
                // An older stamp means the slot is free in this attempt, so nothing is cleared
                // between candidates. Two subsets may share a slot if their attacks are equal;
                // otherwise i stays below count and a new multiplier is drawn.
                if (epoch[idx] < attempt) {
                    epoch[idx] = attempt;
                    m.attackSlots[idx] = reference[i];
                } else if (m.attackSlots[idx] != reference[i])
                    break;
            }
        }
    }
}

}  // namespace

void buildAttackTables() {
    BitCount16[0] = 0;
    // The half of i is already counted: entry 6 is entry 3, which is 2, plus the low bit 0.
    for (int i = 1; i < (1 << 16); ++i)
        BitCount16[i] = std::uint8_t(BitCount16[i >> 1] + (i & 1));

    for (Square s = SqA1; s <= SqH8; ++s)
        SquareMask[s] = Bitboard(1) << s;

    for (Square s1 = SqA1; s1 <= SqH8; ++s1)
        for (Square s2 = SqA1; s2 <= SqH8; ++s2) {
            int df = std::abs(fileOf(s1) - fileOf(s2)), dr = std::abs(rankOf(s1) - rankOf(s2));
            DistanceTable[s1][s2] = std::uint8_t(df > dr ? df : dr);
        }

    static constexpr Direction RookDirections[4] = {North, South, East, West};
    static constexpr Direction BishopDirections[4] = {NorthEast, SouthEast, SouthWest, NorthWest};
    buildMagics(RookDirections, RookAttackTable, RookMagicEntries);
    buildMagics(BishopDirections, BishopAttackTable, BishopMagicEntries);

    static constexpr int KingSteps[8] = {-9, -8, -7, -1, 1, 7, 8, 9};
    static constexpr int KnightSteps[8] = {-17, -15, -10, -6, 6, 10, 15, 17};
    for (Square s = SqA1; s <= SqH8; ++s) {
        Bitboard b = SquareMask[s];
        PawnAttackTable[White][s] = pawnAttacksOf<White>(b);
        PawnAttackTable[Black][s] = pawnAttacksOf<Black>(b);

        PseudoAttackTable[King][s] = PseudoAttackTable[Knight][s] = 0;
        for (int i = 0; i < 8; ++i) {
            if (isStepValid(s, KingSteps[i]))
                PseudoAttackTable[King][s] |= SquareMask[s + KingSteps[i]];
            if (isStepValid(s, KnightSteps[i]))
                PseudoAttackTable[Knight][s] |= SquareMask[s + KnightSteps[i]];
        }
        PseudoAttackTable[Bishop][s] = attacksOf<Bishop>(s, 0);
        PseudoAttackTable[Rook][s] = attacksOf<Rook>(s, 0);
        PseudoAttackTable[Queen][s] = PseudoAttackTable[Bishop][s] | PseudoAttackTable[Rook][s];
    }

    // Pairs not in line, and a square with itself, keep the zero of static storage. An attack set
    // leaves out its own square, so both ends are added back: a1 and c3 give the whole a1-h8
    // diagonal.
    for (Square s1 = SqA1; s1 <= SqH8; ++s1)
        for (PieceType pt : {Bishop, Rook})
            for (Square s2 = SqA1; s2 <= SqH8; ++s2)
                if (PseudoAttackTable[pt][s1] & SquareMask[s2])
                    LineTable[s1][s2] =
                        (attacksOf(pt, s1, 0) & attacksOf(pt, s2, 0)) | SquareMask[s1] | SquareMask[s2];
}

std::string bitboardText(Bitboard b) {
    std::string text = "+---+---+---+---+---+---+---+---+\n";
    for (int r = Rank8; r >= Rank1; --r) {
        for (int f = FileA; f <= FileH; ++f)
            text += (b & SquareMask[makeSquare(File(f), Rank(r))]) ? "| X " : "|   ";
        text += "| ";
        text += char('1' + r);
        text += "\n+---+---+---+---+---+---+---+---+\n";
    }
    text += "  a   b   c   d   e   f   g   h\n";
    return text;
}
