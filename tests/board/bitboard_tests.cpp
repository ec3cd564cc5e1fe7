/*
 * Tests the bitboard tables and helpers against answers worked out separately. Small cases spell
 * out their expected squares through bits, while the slider lookups are compared with rayAttacks,
 * a plain walk over the board that uses none of the attack tables. The tests share no state, so
 * they can run in any order. The last one leaves the board and checks that mixed seeds stay
 * distinct.
 */
#include <gtest/gtest.h>

#include <set>

#include "board/bitboard.h"

namespace {

Bitboard bits(std::initializer_list<Square> squares) {
    Bitboard b = 0;
    for (Square s : squares)
        b |= Bitboard(1) << s;
    return b;
}

// Independent reference: walk each ray on file/rank coordinates until the first blocker.
Bitboard rayAttacks(Square s, Bitboard occupied, std::initializer_list<std::pair<int, int>> rays) {
    Bitboard attacks = 0;
    for (auto [df, dr] : rays)
        for (int f = fileOf(s) + df, r = rankOf(s) + dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
            // Added before the blocker test, so the first occupied square counts as attacked
            // whoever owns it: a rook on a1 with a piece on a4 reaches a2, a3 and a4. The walk
            // starts one step away, so the slider's own square is never included.
            attacks |= Bitboard(1) << (r * 8 + f);
            if (occupied & (Bitboard(1) << (r * 8 + f)))
                break;
        }
    return attacks;
}

TEST(Bitboard, SquaresBetweenAndLines) {
    struct Case {
        Square a, b;
        Bitboard between;
    };
    // The squares between leave out both ends and do not depend on the order of the pair.
    // Neighbours, equal squares and pairs on no common line, such as a1 and b3, give an empty set.
    const Case cases[] = {
        {SqA1, SqH8, bits({SqB2, SqC3, SqD4, SqE5, SqF6, SqG7})},
        {SqH8, SqA1, bits({SqB2, SqC3, SqD4, SqE5, SqF6, SqG7})},
        {SqA1, SqB3, 0},
        {SqE4, SqE5, 0},
        {SqE4, SqE4, 0},
        {SqA8, SqA1, bits({SqA2, SqA3, SqA4, SqA5, SqA6, SqA7})},
        {SqH1, SqA8, bits({SqG2, SqF3, SqE4, SqD5, SqC6, SqB7})},
        {SqC1, SqF1, bits({SqD1, SqE1})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(squaresBetween(c.a, c.b), c.between) << c.a << "-" << c.b;

    // Unlike squaresBetween, a line includes both squares and runs on to the board's edges: c1 and
    // e3 give everything up to h6.
    EXPECT_EQ(LineTable[SqC1][SqE3], bits({SqC1, SqD2, SqE3, SqF4, SqG5, SqH6}));
    EXPECT_EQ(LineTable[SqA1][SqC1], Rank1Bits);
    EXPECT_EQ(LineTable[SqE4][SqE4], 0u);
    EXPECT_EQ(LineTable[SqA1][SqB3], 0u);
    EXPECT_TRUE(onCommonLine(SqA1, SqC3, SqH8));
    EXPECT_FALSE(onCommonLine(SqA1, SqC3, SqH7));
}

TEST(Bitboard, MagicMasksAndPackedTableSizes) {
    struct Case {
        const MagicEntry* entries;
        Square s;
        int maskBits;
    };
    // The mask leaves out the last square of each ray, since a piece there cannot change the
    // attacks. A rook on a1 has 6 + 6 = 12 such squares, a rook on e4 5 + 5 = 10, and a bishop on
    // d1 2 + 3 = 5.
    const Case cases[] = {{RookMagicEntries, SqA1, 12},  {RookMagicEntries, SqE4, 10},
                          {BishopMagicEntries, SqA1, 6}, {BishopMagicEntries, SqE4, 9},
                          {RookMagicEntries, SqH8, 12},  {BishopMagicEntries, SqD1, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(countBits(c.entries[c.s].relevantMask), c.maskBits) << c.s;
        // The shift keeps only the top maskBits bits of a 64-bit product, which index 2^maskBits
        // slots.
        EXPECT_EQ(c.entries[c.s].indexShift, unsigned(64 - c.maskBits)) << c.s;
    }
    // The distance from a1's first slot to the end of h8's is the whole table. For rooks that is 4
    // corners of 4096, 24 other edge squares of 2048 and 36 inner squares of 1024, 102400 in all,
    // so there are no gaps.
    EXPECT_EQ(RookMagicEntries[SqH8].attackSlots + (1 << 12) - RookMagicEntries[SqA1].attackSlots, 102400);
    EXPECT_EQ(BishopMagicEntries[SqH8].attackSlots + (1 << 6) - BishopMagicEntries[SqA1].attackSlots, 5248);
}

TEST(Bitboard, StepAttacks) {
    EXPECT_EQ(attacksOf<Knight>(SqA1, 0), bits({SqB3, SqC2}));
    EXPECT_EQ(attacksOf<King>(SqH8, 0), bits({SqG8, SqG7, SqH7}));
    // Squares near the edge show that steps do not wrap round to the opposite file.
    EXPECT_EQ(attacksOf<Knight>(SqH4, 0), bits({SqG2, SqF3, SqF5, SqG6}));
    EXPECT_EQ(PawnAttackTable[White][SqA2], bits({SqB3}));
    EXPECT_EQ(PawnAttackTable[White][SqE4], bits({SqD5, SqF5}));
    EXPECT_EQ(PawnAttackTable[Black][SqH7], bits({SqG6}));
    EXPECT_EQ(PawnAttackTable[Black][SqD1], 0u);
    // Pawn attacks depend on colour, so they live in PawnAttackTable and this row stays empty.
    EXPECT_EQ(PseudoAttackTable[Pawn][SqE4], 0u);
}

TEST(Bitboard, SliderAttacksMatchRayWalks) {
    EXPECT_EQ(attacksOf<Rook>(SqA1, bits({SqA4, SqD1})), bits({SqA2, SqA3, SqA4, SqB1, SqC1, SqD1}));

    const std::initializer_list<std::pair<int, int>> rookRays = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    const std::initializer_list<std::pair<int, int>> bishopRays = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    // The fixed seed makes a failure repeatable.
    RandomGenerator rng(20261220);
    for (int i = 0; i < 2000; ++i) {
        // Even rounds combine two draws with "and", which leaves about a quarter of the squares
        // occupied; odd rounds use sparse.
        Bitboard occupied = i % 2 ? rng.sparse() : rng.next() & rng.next();
        for (Square s = SqA1; s <= SqH8; ++s) {
            ASSERT_EQ(attacksOf<Rook>(s, occupied), rayAttacks(s, occupied, rookRays)) << s << " " << occupied;
            ASSERT_EQ(attacksOf<Bishop>(s, occupied), rayAttacks(s, occupied, bishopRays)) << s << " " << occupied;
            // The union is a sound reference here because both parts have just been checked for
            // the same square and occupancy.
            ASSERT_EQ(attacksOf<Queen>(s, occupied), attacksOf<Rook>(s, occupied) | attacksOf<Bishop>(s, occupied));
        }
    }
}

TEST(Bitboard, CountsAndDistances) {
    EXPECT_EQ(countBits(AllSquares), 64);
    EXPECT_EQ(countBits(0), 0);
    EXPECT_EQ(countBits(0x8000000000000001ULL), 2);
    // 8 + 8 - 1, as the file and the rank share a8.
    EXPECT_EQ(countBits(FileABits | Rank8Bits), 15);
    EXPECT_EQ(squareDistance(SqA1, SqH8), 7);
    // The larger of the file and rank differences counts: one file and two ranks give 2.
    EXPECT_EQ(squareDistance(SqB2, SqC4), 2);
    EXPECT_EQ(squareDistance(SqE4, SqE4), 0);
    EXPECT_TRUE(hasSeveral(bits({SqA1, SqB1})));
    EXPECT_FALSE(hasSeveral(bits({SqH8})));
    Bitboard b = bits({SqC3, SqF6});
    EXPECT_EQ(takeLowestSquare(b), SqC3);
    EXPECT_EQ(b, bits({SqF6}));
}

TEST(Bitboard, Picture) {
    std::string text = bitboardText(bits({SqA1, SqH8}));
    // Eight cells of four characters, a closing "+" and the line end make 34.
    EXPECT_EQ(text.substr(0, 34), "+---+---+---+---+---+---+---+---+\n");
    EXPECT_NE(text.find("|   |   |   |   |   |   |   | X | 8\n"), std::string::npos);
    EXPECT_NE(text.find("| X |   |   |   |   |   |   |   | 1\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 32), "  a   b   c   d   e   f   g   h\n");
}

}  // namespace

// Runs with nearby seeds must not replay each other's items: a second match or data shard with
// the next seed is meant to be new games.
TEST(Bitboard, MixedSeedsOfNearbyRunsNeverCoincide) {
    // insert reports false for a value already present, so all 20 * 500 = 10000 results must
    // differ, across seeds as well as within one.
    std::set<std::uint64_t> seen;
    for (std::uint64_t seed = 1; seed <= 20; ++seed)
        for (std::uint64_t index = 0; index < 500; ++index)
            EXPECT_TRUE(seen.insert(mixSeed(seed, index)).second) << "seed " << seed << " item " << index;
    EXPECT_NE(mixSeed(0, 0), 0u);
}
