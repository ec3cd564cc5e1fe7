#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "eval/kpk_bitbase.h"

namespace {

TEST(KpkBitbase, KnownResults) {
    struct Case {
        Square whiteKing, whitePawn, blackKing;
        Color sideToMove;
        bool won;
    };
    const Case cases[] = {
        {SqD6, SqD5, SqD8, White, true},   // king on the sixth in front of its pawn
        {SqD6, SqD5, SqD8, Black, true},
        {SqD5, SqD4, SqD7, White, false},  // the defender keeps the opposition
        {SqD5, SqD4, SqD7, Black, true},   // ... unless it has to give it up
        {SqA1, SqA7, SqH1, White, true},   // the pawn promotes safely
        {SqC6, SqB7, SqA7, White, true},   // promotion square covered by the own king
        {SqH1, SqB7, SqC7, White, false},  // the queen would be taken at once
        {SqB6, SqA7, SqA8, Black, false},  // stalemate
        {SqA1, SqD4, SqD5, Black, false},  // the pawn is taken
        {SqD4, SqA2, SqD5, White, false},  // invalid: kings side by side
        {SqB2, SqB2, SqH8, Black, false},  // invalid: king on the pawn
        {SqA1, SqC4, SqD5, White, false},  // invalid: White to move, Black in check
    };
    for (const Case& c : cases)
        EXPECT_EQ(probeKpk(c.whiteKing, c.whitePawn, c.blackKing, c.sideToMove), c.won)
            << c.whiteKing << " " << c.whitePawn << " " << c.blackKing << " " << c.sideToMove;
}

// An independent solver: plain square arithmetic and a least fixed point over "White forces a
// safe promotion".
class KpkSolver {
public:
    KpkSolver() : won(2 * 64 * 64 * 64, false) {
        for (bool changed = true; changed;) {
            changed = false;
            for (int stm = 0; stm < 2; ++stm)
                for (int w = 0; w < 64; ++w)
                    for (int b = 0; b < 64; ++b)
                        for (int p = 8; p < 56; ++p)
                            if (fileOf(Square(p)) <= FileD && !won[index(stm, w, b, p)] && valid(stm, w, b, p) &&
                                wins(stm, w, b, p)) {
                                won[index(stm, w, b, p)] = true;
                                changed = true;
                            }
        }
    }

    static bool valid(int stm, int w, int b, int p) {
        return distance(w, b) > 1 && w != p && b != p && !(stm == White && pawnAttacks(p, b));
    }
    bool wonAt(int stm, int w, int b, int p) const { return won[index(stm, w, b, p)]; }

private:
    static int distance(int a, int b) { return std::max(std::abs(a % 8 - b % 8), std::abs(a / 8 - b / 8)); }
    static bool pawnAttacks(int p, int s) { return s / 8 == p / 8 + 1 && std::abs(s % 8 - p % 8) == 1; }
    static int index(int stm, int w, int b, int p) { return ((stm * 64 + w) * 64 + b) * 64 + p; }

    static std::vector<int> kingSteps(int k) {
        std::vector<int> steps;
        for (int s = 0; s < 64; ++s)
            if (distance(k, s) == 1)
                steps.push_back(s);
        return steps;
    }

    bool wins(int stm, int w, int b, int p) const {
        if (stm == White) {
            int q = p + 8;
            if (p / 8 == 6 && w != q && (distance(b, q) > 1 || distance(w, q) == 1))
                return true;
            for (int to : kingSteps(w))
                if (to != p && distance(to, b) > 1 && won[index(Black, to, b, p)])
                    return true;
            if (p / 8 <= 5 && q != w && q != b) {
                if (won[index(Black, w, b, q)])
                    return true;
                if (p / 8 == 1 && q + 8 != w && q + 8 != b && won[index(Black, w, b, q + 8)])
                    return true;
            }
            return false;
        }
        bool hasMove = false;
        for (int to : kingSteps(b)) {
            if (distance(to, w) <= 1 || pawnAttacks(p, to))
                continue;
            if (to == p)
                return false;  // takes the pawn
            hasMove = true;
            if (!won[index(White, w, to, p)])
                return false;
        }
        return hasMove;  // no move is stalemate
    }

    std::vector<bool> won;
};

TEST(KpkBitbase, AgreesWithAnIndependentSolverEverywhere) {
    KpkSolver solver;
    int wins = 0;
    for (int stm = 0; stm < 2; ++stm)
        for (Square w = SqA1; w <= SqH8; ++w)
            for (Square b = SqA1; b <= SqH8; ++b)
                for (Square p = SqA2; p <= SqH7; ++p) {
                    if (fileOf(p) > FileD)
                        continue;
                    bool expected = KpkSolver::valid(stm, w, b, p) && solver.wonAt(stm, w, b, p);
                    ASSERT_EQ(probeKpk(w, p, b, Color(stm)), expected) << w << " " << p << " " << b << " " << stm;
                    wins += expected;
                }
    // Most valid positions are wins, but far from all.
    EXPECT_GT(wins, 100000);
    EXPECT_LT(wins, 150000);
}

}  // namespace
