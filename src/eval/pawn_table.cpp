// The pawn entry: pawn structure terms, passed pawns, attack spans and king shelter.
#include "eval/pawn_table.h"

#include <algorithm>
#include <utility>

#include "eval/square_geometry.h"

namespace {

// Scores pawn structure and king shelter, and caches both in one entry per pawn key. probePawns
// fills the structure part for both colours through evaluatePawns and marks the king part as
// stale. PawnEntry::kingSafety later calls computeKingSafety when the king's square or castling
// rights differ from the cached ones. The shelter reads the pawn attacks stored by evaluatePawns,
// so the entry must be filled first.
constexpr Score S(int mg, int eg) { return makeScore(mg, eg); }

constexpr Score BackwardPenalty = S(8, 25);
constexpr Score DoubledPenalty = S(10, 55);
constexpr Score IsolatedPenalty = S(3, 15);
constexpr Score WeakLeverPenalty = S(3, 55);
constexpr Score WeakUnopposedPenalty = S(13, 25);
constexpr Score ShelterStart = S(5, 5);
constexpr int KingPawnDistancePenalty = 16;

// By relative rank.
constexpr int ConnectedSeed[RankCount] = {0, 5, 7, 11, 24, 48, 86, 0};
constexpr Score BlockedPawnBonus[2] = {S(-15, -3), S(-6, 3)};  // relative ranks 5 and 6

// By the file's distance from the nearer edge and the relative rank of the rearmost pawn on it
// (0: no pawn). Middlegame only.
constexpr int ShelterStrength[FileCount / 2][RankCount] = {
    {-5, 82, 92, 54, 36, 22, 28, 0},
    {-44, 63, 33, -50, -30, -12, -62, 0},
    {-11, 77, 22, -6, 31, 8, -45, 0},
    {-39, -12, -29, -50, -43, -68, -164, 0},
};
constexpr int UnblockedStorm[FileCount / 2][RankCount] = {
    {87, -288, -168, 96, 47, 44, 46, 0},
    {42, -25, 120, 45, 34, -9, 24, 0},
    {-8, 51, 167, 35, -4, -16, -12, 0},
    {-17, -13, 100, 4, 9, -16, -31, 0},
};
// By the enemy pawn's rank as Us sees it. The storm tables are subtracted, so a negative entry
// helps Us.
constexpr Score BlockedStorm[RankCount] = {S(0, 0), S(0, 0), S(75, 78), S(-8, 16), S(-6, 10), S(-6, 6), S(0, 2), S(0, 0)};

// By whether Us, then Them, has a pawn on the king's file.
constexpr Score KingOnFile[2][2] = {{S(6, -5), S(0, 2)}, {S(-6, 7), S(-19, 12)}};

// Needs a non-empty set; callers test for that first.
template <Color Us>
Square rearmostSquare(Bitboard b) {
    return Us == White ? lowestSquare(b) : highestSquare(b);
}

// Writes only Us's slots, except blockedCount, which adds up over both colours and must be zeroed
// before the first call.
template <Color Us>
Score evaluatePawns(const Position& pos, PawnEntry& e) {
    constexpr Color Them = ~Us;
    constexpr Direction Up = pawnPush(Us);
    constexpr Direction Down = pawnPush(Them);

    Bitboard ourPawns = pos.pieces(Us, Pawn);
    Bitboard theirPawns = pos.pieces(Them, Pawn);
    Bitboard doublyAttacked = pawnDoubleAttacksOf<Them>(theirPawns);
    Score score = ScoreZero;

    e.passedPawns[Us] = 0;
    e.pawnAttacks[Us] = e.pawnAttackSpan[Us] = pawnAttacksOf<Us>(ourPawns);
    // Counts pawns whose next square holds an enemy pawn or is attacked by two of them.
    e.blockedCount += countBits(shift<Up>(ourPawns) & (theirPawns | doublyAttacked));

    for (Bitboard b = ourPawns; b;) {
        Square s = takeLowestSquare(b);
        Rank r = relativeRank(Us, s);
        Bitboard front = shift<Up>(squareBit(s));  // empty for a pawn on the last rank

        Bitboard opposed = theirPawns & forwardFile<Us>(s);
        Bitboard blocked = theirPawns & front;
        Bitboard stoppers = theirPawns & passedPawnSpan<Us>(s);
        Bitboard lever = theirPawns & pawnAttacksFrom(Us, s);
        Bitboard leverPush = theirPawns & pawnAttacksOf<Us>(front);
        bool doubled = ourPawns & shift<Down>(squareBit(s));
        Bitboard neighbours = ourPawns & adjacentFiles(s);
        Bitboard phalanx = neighbours & rankBits(s);
        Bitboard support = neighbours & shift<Down>(rankBits(s));
        // No neighbour stands level or behind to help, and the square ahead is occupied or guarded
        // by an enemy pawn.
        bool backward = !(neighbours & (forwardRanks<Them>(s) | rankBits(s))) && (leverPush | blocked);

        // Passed in one of three ways: every stopper can be captured at once, or there is none;
        // the stoppers only guard the next square and the phalanx at least matches them; or the
        // sole stopper is the blocker and a supporter can step up beside the pawn to challenge it.
        // An own pawn further up the file rules out all three.
        bool passed = (stoppers == lever ||
                       (stoppers == leverPush && countBits(phalanx) >= countBits(leverPush)) ||
                       (stoppers == blocked && r >= Rank5 && (shift<Up>(support) & ~(theirPawns | doublyAttacked)))) &&
                      !(forwardFile<Us>(s) & ourPawns);
        if (passed)
            e.passedPawns[Us] |= s;

        // Other pawns may still advance and attack squares further on; a backward or blocked one
        // contributes just its present attacks.
        if (!(backward || blocked))
            e.pawnAttackSpan[Us] |= pawnAttackSpan<Us>(s);

        if (support | phalanx) {
            // On relative rank 4 with a phalanx, one supporter and no opposing pawn, v is 11 * 3 +
            // 22 = 55 and the endgame half 55 * 1 / 4 = 13. That half is zero on rank 3 and
            // negative on rank 2.
            int v = ConnectedSeed[r] * (2 + bool(phalanx) - bool(opposed)) + 22 * countBits(support);
            score += makeScore(v, v * (r - 2) / 4);
        } else if (!neighbours) {
            // An isolated pawn with an own pawn behind it, an enemy pawn ahead and no enemy pawns
            // on the adjacent files takes the doubled penalty instead of the isolated one.
            if (opposed && (ourPawns & forwardFile<Them>(s)) && !(theirPawns & adjacentFiles(s)))
                score -= DoubledPenalty;
            else
                score -= IsolatedPenalty + WeakUnopposedPenalty * !opposed;
        } else if (backward)
            score -= BackwardPenalty + WeakUnopposedPenalty * !opposed;

        if (!support)
            score -= DoubledPenalty * doubled + WeakLeverPenalty * hasSeveral(lever);

        if (blocked && r >= Rank5 && r <= Rank6)
            score += BlockedPawnBonus[r - Rank5];
    }
    return score;
}

}  // namespace

template <Color Us>
Score PawnEntry::evaluateShelter(const Position& pos, Square ksq) const {
    constexpr Color Them = ~Us;

    // Only pawns on the king's rank or in front of it shelter or storm.
    Bitboard b = pos.pieces(Pawn) & ~forwardRanks<Them>(ksq);
    // Own pawns under attack by enemy pawns give no shelter.
    Bitboard ourPawns = b & pos.pieces(Us) & ~pawnAttacks[Them];
    Bitboard theirPawns = b & pos.pieces(Them);

    Score bonus = ShelterStart;
    // A king on the edge file is judged by the same three files as one on the file beside it.
    File centre = std::clamp(fileOf(ksq), FileB, FileG);
    for (File f = File(centre - 1); f <= File(centre + 1); ++f) {
        Bitboard ours = ourPawns & fileBits(f);
        int ourRank = ours ? relativeRank(Us, rearmostSquare<Us>(ours)) : 0;
        Bitboard theirs = theirPawns & fileBits(f);
        int theirRank = theirs ? relativeRank(Us, rearmostSquare<Us>(theirs)) : 0;
        int e = edgeDistance(f);

        bonus += makeScore(ShelterStrength[e][ourRank], 0);
        // Blocked means the enemy pawn stands directly in front of ours. Testing ourRank first
        // matters: without a pawn it is 0, which would match an enemy pawn on relative rank 2.
        if (ourRank && ourRank == theirRank - 1)
            bonus -= BlockedStorm[theirRank];
        else
            bonus -= makeScore(UnblockedStorm[e][theirRank], 0);
    }

    Bitboard kingFile = fileBits(ksq);
    bonus -= KingOnFile[bool(pos.pieces(Us, Pawn) & kingFile)][bool(pos.pieces(Them, Pawn) & kingFile)];
    return bonus;
}

template <Color Us>
Score PawnEntry::computeKingSafety(const Position& pos) {
    Square ksq = pos.kingSquare(Us);
    kingSquares[Us] = ksq;
    castlingRights[Us] = pos.castlingRights(Us);

    // A king that may still castle is credited with the better of its shelters.
    Score shelter = evaluateShelter<Us>(pos, ksq);
    for (auto [side, kingTo] : {std::pair{KingSide, SqG1}, std::pair{QueenSide, SqC1}})
        if (pos.canCastle(Us & side)) {
            Score s = evaluateShelter<Us>(pos, relativeSquare(Us, kingTo));
            // Only the middlegame halves are compared, but the winner's whole score is taken.
            if (mgValue(s) > mgValue(shelter))
                shelter = s;
        }

    Bitboard pawns = pos.pieces(Us, Pawn);
    // Also the result without pawns. A nearest pawn three squares away costs 3 * 16 = 48 in the
    // endgame.
    int distance = 6;
    if (pawns & PseudoAttackTable[King][ksq])
        distance = 1;
    else
        while (pawns)
            distance = std::min(distance, squareDistance(ksq, takeLowestSquare(pawns)));

    return kingSafetyScore[Us] = shelter - makeScore(0, KingPawnDistancePenalty * distance);
}

// The header only declares these templates, so other sources that call them link against these
// instantiations.
template Score PawnEntry::evaluateShelter<White>(const Position&, Square) const;
template Score PawnEntry::evaluateShelter<Black>(const Position&, Square) const;
template Score PawnEntry::computeKingSafety<White>(const Position&);
template Score PawnEntry::computeKingSafety<Black>(const Position&);

PawnEntry& probePawns(const Position& pos, PawnTable& table) {
    Key key = pos.pawnKey();
    PawnEntry& e = table.entries[key & (PawnCacheEntries - 1)];
    if (e.key == key)
        return e;

    e.key = key;
    e.blockedCount = 0;
    // No king stands on NoSquare, so the first kingSafety call for each side is forced to compute.
    e.kingSquares[White] = e.kingSquares[Black] = NoSquare;
    e.scores[White] = evaluatePawns<White>(pos, e);
    e.scores[Black] = evaluatePawns<Black>(pos, e);
    return e;
}
