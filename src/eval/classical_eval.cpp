// The hand-written evaluation: material and placement, imbalance, pawn structure, pieces,
// mobility, king safety, passed pawns, threats and space, then the winnable and scale step.
#include <algorithm>
#include <cstdlib>

#include "eval/eval_caches.h"
#include "eval/eval_trace.h"
#include "eval/piece_square_table.h"
#include "eval/evaluate.h"
#include "eval/square_geometry.h"

namespace Eval {
}

namespace {

constexpr Score S(int mg, int eg) { return makeScore(mg, eg); }

constexpr Bitboard QueenSide = FileABits | FileBBits | FileCBits | FileDBits;
constexpr Bitboard CentreFiles = FileCBits | FileDBits | FileEBits | FileFBits;
constexpr Bitboard KingSide = FileEBits | FileFBits | FileGBits | FileHBits;
constexpr Bitboard CentreSquares = (FileDBits | FileEBits) & (Rank4Bits | Rank5Bits);

// Indexed by the king's file. For a king on the a or h file the farthest file is dropped, so
// QueenSide ^ FileDBits leaves a to c.
constexpr Bitboard KingFlank[FileCount] = {
    QueenSide ^ FileDBits, QueenSide, QueenSide, CentreFiles, CentreFiles, KingSide, KingSide, KingSide ^ FileEBits};

// Limits for the mean of the middlegame and endgame halves, raised by value() according to the
// material on the board.
constexpr Value LazyThreshold1 = Value(1565);
constexpr Value LazyThreshold2 = Value(1102);
constexpr Value SpaceThreshold = Value(11551);

constexpr int KingAttackWeights[PieceTypeCount] = {0, 0, 81, 52, 44, 10};
// By piece type, one safe check square / more than one.
constexpr int SafeCheck[PieceTypeCount][2] = {{}, {}, {803, 1292}, {639, 974}, {1087, 1878}, {759, 1132}};

// By the number of mobility-area squares attacked.
constexpr Score MobilityBonus[4][28] = {
    {S(-62, -79), S(-53, -57), S(-12, -31), S(-3, -17), S(3, 7), S(12, 13), S(21, 16), S(28, 21), S(37, 26)},
    {S(-47, -59), S(-20, -25), S(14, -8), S(29, 12), S(39, 21), S(53, 40), S(53, 56), S(60, 58), S(62, 65),
     S(69, 72), S(78, 78), S(83, 87), S(91, 88), S(96, 98)},
    {S(-60, -82), S(-24, -15), S(0, 17), S(3, 43), S(4, 72), S(14, 100), S(20, 102), S(30, 122), S(41, 133),
     S(41, 139), S(41, 153), S(45, 160), S(57, 165), S(58, 170), S(67, 175)},
    {S(-29, -49), S(-16, -29), S(-8, -8), S(-8, 17), S(18, 39), S(25, 54), S(23, 59), S(37, 73), S(41, 76),
     S(54, 95), S(65, 95), S(68, 101), S(69, 124), S(70, 128), S(70, 132), S(70, 133), S(71, 136), S(72, 140),
     S(74, 147), S(76, 149), S(90, 153), S(104, 169), S(105, 171), S(106, 171), S(112, 178), S(114, 185),
     S(114, 187), S(119, 221)}};

// Indexed by distance from the board edge, so the a and h files share the first entry.
constexpr Score BishopPawns[FileCount / 2] = {S(3, 8), S(3, 9), S(1, 8), S(3, 7)};
constexpr Score KingProtector[PieceTypeCount] = {S(0, 0), S(0, 0), S(8, 9), S(6, 9)};
constexpr Score Outpost[PieceTypeCount] = {S(0, 0), S(0, 0), S(56, 34), S(31, 23)};
// Indexed by rank from the pawn's own side; the two end ranks are zero because no pawn stands
// there.
constexpr Score PassedRank[RankCount] = {S(0, 0), S(7, 27), S(16, 32), S(17, 40),
                                         S(64, 71), S(170, 174), S(278, 262), S(0, 0)};
constexpr Score RookOnOpenFile = S(47, 26);
constexpr Score RookOnSemiOpenFile = S(19, 6);
constexpr Score ThreatByMinor[PieceTypeCount] = {S(0, 0), S(5, 32), S(55, 41), S(77, 56), S(89, 119), S(79, 162)};
constexpr Score ThreatByRook[PieceTypeCount] = {S(0, 0), S(3, 44), S(37, 68), S(42, 60), S(0, 39), S(58, 43)};

// Negative in the middlegame, yet slightly above the ordinary knight outpost in the endgame, 36
// against 34.
constexpr Score PoorSideOutpost = S(-7, 36);
constexpr Score BishopKingRingXRay = S(24, 0);
constexpr Score BishopXRayPawns = S(4, 5);
constexpr Score CorneredBishop = S(50, 50);
constexpr Score FlankAttacks = S(8, 0);
constexpr Score Hanging = S(69, 36);
constexpr Score KnightOnQueen = S(16, 11);
constexpr Score LongDiagonalBishop = S(45, 0);
constexpr Score MinorBehindPawn = S(18, 3);
constexpr Score PassedFile = S(11, 8);
constexpr Score PawnlessFlank = S(17, 95);
constexpr Score ReachableOutpost = S(31, 22);
constexpr Score RestrictedPiece = S(7, 7);
constexpr Score RookOnClosedFile = S(10, 5);
constexpr Score RookOnKingRing = S(16, 0);
constexpr Score SliderOnQueen = S(60, 18);
constexpr Score ThreatByKing = S(24, 89);
constexpr Score ThreatByPawnPush = S(48, 39);
constexpr Score ThreatBySafePawn = S(173, 94);
constexpr Score TrappedRook = S(55, 13);
constexpr Score WeakQueen = S(56, 15);
constexpr Score WeakQueenProtection = S(14, 0);

// Evaluates one position and is then discarded. value() looks up the material and pawn entries,
// has initialize() set up the king and pawn attacks of both colours, and runs pieces(), which
// fills the shared attack maps, mobility and king attack counters. Only then can king(), passed(),
// threats() and space() read those maps. Terms are scored per colour and subtracted, so positive
// favours White until value() turns the result to the side to move. With Traced false, the tracing
// branches are dropped at compile time.
template <bool Traced>
class Evaluation {
public:
    Evaluation(const Position& p, EvalCaches& c, Eval::EvalTrace* t = nullptr) : pos(p), caches(c), trace(t) {}
    Value value();

private:
    template <Color Us>
    void initialize();
    template <Color Us, PieceType Pt>
    Score pieces();
    template <Color Us>
    Score king() const;
    template <Color Us>
    Score threats() const;
    template <Color Us>
    Score passed() const;
    template <Color Us>
    Score space() const;
    Value winnable(Score score) const;

    // A term's score, noted in the trace first when tracing.
    Score traced(int term, Color c, Score score) const {
        // The trace pointer is null in an untraced evaluation, so it may be touched only inside
        // such a branch.
        if constexpr (Traced)
            trace->scores[term][c] = score;
        return score;
    }

    const Position& pos;
    EvalCaches& caches;
    Eval::EvalTrace* const trace;  // where a traced evaluation notes its terms
    // Both entries are assigned in value() before any term runs.
    MaterialEntry* me;
    PawnEntry* pe;
    Bitboard mobilityArea[ColorCount];
    // Starts at zero because pieces() adds to it, and because the trace reads it even when the
    // piece terms were skipped.
    Score mobility[ColorCount] = {ScoreZero, ScoreZero};
    // Per colour, by piece type; index AllPieces is everything that colour attacks.
    Bitboard attackedBy[ColorCount][PieceTypeCount];
    // Squares attacked at least twice, pawns included.
    Bitboard attackedBy2[ColorCount];
    // Holds the squares around the king, without those that two of its own pawns defend.
    Bitboard kingRing[ColorCount];
    // Of the attacks of a colour on the other colour's king.
    int kingAttackersCount[ColorCount];
    // The index is the attacking colour. Weights come from pieces only, while the count also
    // includes pawn hits.
    int kingAttackersWeight[ColorCount];
    int kingAttacksCount[ColorCount];
};

// Must run for both colours before any pieces() call, since pieces() for one side reads the king
// ring and king attacks of the other.
template <bool Traced>
template <Color Us>
void Evaluation<Traced>::initialize() {
    constexpr Color Them = ~Us;
    constexpr Direction Down = pawnPush(Them);
    // Pawns still on these two ranks count as unadvanced, whether blocked or not.
    constexpr Bitboard LowRanks = Us == White ? Rank2Bits | Rank3Bits : Rank7Bits | Rank6Bits;

    Square ksq = pos.kingSquare(Us);
    Bitboard doublePawnAttacks = pawnDoubleAttacksOf<Us>(pos.pieces(Us, Pawn));

    // Blocked or unadvanced pawns, the king, the queens and pinned pieces do not count as
    // squares to move to, nor do squares attacked by enemy pawns.
    Bitboard lowPawns = pos.pieces(Us, Pawn) & (shift<Down>(pos.pieces()) | LowRanks);
    mobilityArea[Us] = ~(lowPawns | pos.pieces(Us, King, Queen) | pos.kingBlockers(Us) | pe->pawnAttacks[Them]);

    attackedBy[Us][King] = PseudoAttackTable[King][ksq];
    attackedBy[Us][Pawn] = pe->pawnAttacks[Us];
    attackedBy[Us][AllPieces] = attackedBy[Us][King] | attackedBy[Us][Pawn];
    attackedBy2[Us] = doublePawnAttacks | (attackedBy[Us][King] & attackedBy[Us][Pawn]);

    // The centre of the ring is kept off the edge so that it always has nine squares: kings on g1
    // and h1 both get the block from f1 to h3.
    Square s = makeSquare(std::clamp(fileOf(ksq), FileB, FileG), std::clamp(rankOf(ksq), Rank2, Rank7));
    kingRing[Us] = PseudoAttackTable[King][s] | s;

    // Starts the enemy's attacker count with the ring squares its pawns hit.
    kingAttackersCount[Them] = countBits(kingRing[Us] & pe->pawnAttacks[Them]);
    kingAttackersWeight[Them] = kingAttacksCount[Them] = 0;

    // Trimmed only after the pawn hits were counted, so those are taken on the full ring while the
    // pieces are measured against the smaller one.
    kingRing[Us] &= ~doublePawnAttacks;
}

// Scores the pieces of one type and adds their attacks to the shared maps. Each type may run only
// once per colour, because mobility and the king attack counters accumulate.
template <bool Traced>
template <Color Us, PieceType Pt>
Score Evaluation<Traced>::pieces() {
    constexpr Color Them = ~Us;
    constexpr Direction Down = pawnPush(Them);
    constexpr Bitboard OutpostRanks =
        Us == White ? Rank4Bits | Rank5Bits | Rank6Bits : Rank5Bits | Rank4Bits | Rank3Bits;

    Score score = ScoreZero;
    attackedBy[Us][Pt] = 0;

    for (Bitboard pcs = pos.pieces(Us, Pt); pcs;) {
        Square s = takeLowestSquare(pcs);

        // Sliders see through queens, rooks also through their own rooks.
        Bitboard b = Pt == Bishop ? attacksOf<Bishop>(s, pos.pieces() ^ pos.pieces(Queen))
                     : Pt == Rook ? attacksOf<Rook>(s, pos.pieces() ^ pos.pieces(Queen) ^ pos.pieces(Us, Rook))
                                  : attacksOf<Pt>(s, pos.pieces());
        // A pinned piece attacks only along the line through its king, which leaves a pinned
        // knight with nothing.
        if (pos.kingBlockers(Us) & s)
            b &= LineTable[pos.kingSquare(Us)][s];

        // This has to come before the squares join AllPieces, or every attacked square would count
        // as attacked twice.
        attackedBy2[Us] |= attackedBy[Us][AllPieces] & b;
        attackedBy[Us][Pt] |= b;
        attackedBy[Us][AllPieces] |= b;

        // A piece that reaches the ring feeds the counters used by king(). Otherwise a rook on a
        // file of the ring, or a bishop aimed at it with only pawns in the way counted, earns a
        // small bonus instead.
        if (b & kingRing[Them]) {
            kingAttackersCount[Us]++;
            kingAttackersWeight[Us] += KingAttackWeights[Pt];
            kingAttacksCount[Us] += countBits(b & attackedBy[Them][King]);
        } else if (Pt == Rook && (fileBits(s) & kingRing[Them]))
            score += RookOnKingRing;
        else if (Pt == Bishop && (attacksOf<Bishop>(s, pos.pieces(Pawn)) & kingRing[Them]))
            score += BishopKingRingXRay;

        int mob = countBits(b & mobilityArea[Us]);
        // The square count is the column: a knight with no square gets S(-62, -79), one with all
        // eight S(37, 26).
        mobility[Us] += MobilityBonus[Pt - Knight][mob];

        if constexpr (Pt == Knight || Pt == Bishop) {
            // An outpost square is guarded by an own pawn or has a pawn of either colour directly
            // in front of it, and lies outside the enemy's pawnAttackSpan.
            Bitboard outposts =
                OutpostRanks & (attackedBy[Us][Pawn] | shift<Down>(pos.pieces(Pawn))) & ~pe->pawnAttackSpan[Them];
            Bitboard targets = pos.pieces(Them) & ~pos.pieces(Pawn);

            if (Pt == Knight && (outposts & s & ~CentreFiles)) {
                // A side-file outpost far from any target is worth less in the middlegame.
                Bitboard flank = (QueenSide & s) ? QueenSide : KingSide;
                // The lower value needs both conditions: no target under attack, and at most one
                // target on that wing.
                score += !(b & targets) && !hasSeveral(targets & flank) ? PoorSideOutpost : Outpost[Knight];
            } else if (outposts & s)
                score += Outpost[Pt];
            else if (Pt == Knight && (outposts & b & ~pos.pieces(Us)))
                score += ReachableOutpost;

            // The sheltering pawn may be of either colour.
            if (shift<Down>(pos.pieces(Pawn)) & s)
                score += MinorBehindPawn;

            score -= KingProtector[Pt] * squareDistance(pos.kingSquare(Us), s);

            if constexpr (Pt == Bishop) {
                Bitboard sameColour = (DarkSquares & s) ? DarkSquares : ~DarkSquares;
                Bitboard blocked = pos.pieces(Us, Pawn) & shift<Down>(pos.pieces());
                // The penalty grows with own pawns on the bishop's colour, times the blocked pawns
                // on the centre files, plus one if no pawn guards the bishop. On the c file with
                // three such pawns, one blocked centre pawn and no guard, it is S(1, 8) * 3 * 2 =
                // S(6, 48).
                score -= BishopPawns[edgeDistance(fileOf(s))] * countBits(pos.pieces(Us, Pawn) & sameColour) *
                         (!(attackedBy[Us][Pawn] & s) + countBits(blocked & CentreFiles));

                // Uses attacks on an empty board, so enemy pawns count even behind other pieces.
                score -= BishopXRayPawns * countBits(PseudoAttackTable[Bishop][s] & pos.pieces(Them, Pawn));

                // Needs two centre squares on the bishop's lines, with only pawns blocking the
                // view.
                if (hasSeveral(attacksOf<Bishop>(s, pos.pieces(Pawn)) & CentreSquares))
                    score += LongDiagonalBishop;

                // A bishop in a corner behind its own pawn (possible only in Chess960).
                if (pos.chess960() && (s == relativeSquare(Us, SqA1) || s == relativeSquare(Us, SqH1))) {
                    // Points from the corner towards the centre. For a white bishop on a1 with a
                    // pawn on b2, the factor is 4 if b3 is occupied, 2 if another white pawn
                    // stands on c3, and 1 otherwise.
                    Direction d = Direction(pawnPush(Us) + (fileOf(s) == FileA ? East : West));
                    if (pos.pieceOn(s + d) == makePiece(Us, Pawn))
                        score -= CorneredBishop * (!pos.isEmpty(s + d + pawnPush(Us))                 ? 4
                                                   : pos.pieceOn(s + d + d) == makePiece(Us, Pawn) ? 2
                                                                                                     : 1);
                }
            }
        }

        if constexpr (Pt == Rook) {
            if (!(pos.pieces(Us, Pawn) & fileBits(s)))
                score += pos.pieces(Them, Pawn) & fileBits(s) ? RookOnSemiOpenFile : RookOnOpenFile;
            else {
                // Applies when an own pawn on this file has any piece directly in front of it.
                if (pos.pieces(Us, Pawn) & shift<Down>(pos.pieces()) & fileBits(s))
                    score -= RookOnClosedFile;

                // A rook shut in by its own king, worse when the king can no longer castle.
                if (mob <= 3) {
                    File kf = fileOf(pos.kingSquare(Us));
                    // True when the rook stands between the king and the nearer edge: king g1 with
                    // rook h1, or king b1 with rook a1. The penalty doubles once no castling right
                    // remains.
                    if ((kf < FileE) == (fileOf(s) < kf))
                        score -= TrappedRook * (1 + !pos.castlingRights(Us));
                }
            }
        }

        if constexpr (Pt == Queen) {
            Bitboard pinners;
            // Nonzero when exactly one piece, of either colour, stands between the queen and an
            // enemy rook or bishop, so that moving it would uncover an attack.
            if (pos.sliderBlockers(pos.pieces(Them, Rook, Bishop), s, pinners))
                score -= WeakQueen;
        }
    }
    return traced(Pt, Us, score);
}

// Sums signs of danger into one number and turns it into a penalty. It reads the attack maps and
// mobility of both colours, so the pieces() calls for both must have finished.
template <bool Traced>
template <Color Us>
Score Evaluation<Traced>::king() const {
    constexpr Color Them = ~Us;
    constexpr Bitboard Camp = Us == White ? AllSquares ^ Rank6Bits ^ Rank7Bits ^ Rank8Bits
                                          : AllSquares ^ Rank1Bits ^ Rank2Bits ^ Rank3Bits;

    Square ksq = pos.kingSquare(Us);
    Score score = pe->kingSafety<Us>(pos);
    int kingDanger = 0;
    Bitboard unsafeChecks = 0;

    // Attacked squares defended at most once, and only by the king or queen.
    Bitboard weak = attackedBy[Them][AllPieces] & ~attackedBy2[Us] &
                    (~attackedBy[Us][AllPieces] | attackedBy[Us][King] | attackedBy[Us][Queen]);
    // An enemy piece could check from here without being simply taken: the square is undefended,
    // or weak and attacked at least twice by the enemy.
    Bitboard safe = ~pos.pieces(Them) & (~attackedBy[Us][AllPieces] | (weak & attackedBy2[Them]));

    // The king's own queen is lifted, so checks from behind her count as well.
    Bitboard rookRays = attacksOf<Rook>(ksq, pos.pieces() ^ pos.pieces(Us, Queen));
    Bitboard bishopRays = attacksOf<Bishop>(ksq, pos.pieces() ^ pos.pieces(Us, Queen));

    // Rooks, queens and bishops are taken in this order because each later set leaves out squares
    // counted just before, so the same square is not charged twice. A type with no safe check adds
    // its remaining checks to unsafeChecks.
    Bitboard rookChecks = rookRays & attackedBy[Them][Rook] & safe;
    if (rookChecks)
        kingDanger += SafeCheck[Rook][hasSeveral(rookChecks)];
    else
        unsafeChecks |= rookRays & attackedBy[Them][Rook];

    // Squares the defending queen covers are left out, since she could capture there.
    Bitboard queenChecks = (rookRays | bishopRays) & attackedBy[Them][Queen] & safe & ~attackedBy[Us][Queen] & ~rookChecks;
    if (queenChecks)
        kingDanger += SafeCheck[Queen][hasSeveral(queenChecks)];

    Bitboard bishopChecks = bishopRays & attackedBy[Them][Bishop] & safe & ~queenChecks;
    if (bishopChecks)
        kingDanger += SafeCheck[Bishop][hasSeveral(bishopChecks)];
    else
        unsafeChecks |= bishopRays & attackedBy[Them][Bishop];

    Bitboard knightChecks = PseudoAttackTable[Knight][ksq] & attackedBy[Them][Knight];
    if (knightChecks & safe)
        kingDanger += SafeCheck[Knight][hasSeveral(knightChecks & safe)];
    else
        unsafeChecks |= knightChecks;

    Bitboard flank = KingFlank[fileOf(ksq)] & Camp;
    Bitboard flankAttacked = attackedBy[Them][AllPieces] & flank;
    // Squares the enemy attacks twice or more count double.
    int flankAttack = countBits(flankAttacked) + countBits(flankAttacked & attackedBy2[Them]);
    int flankDefence = countBits(attackedBy[Us][AllPieces] & flank);

    // Attackers and their weights are multiplied, so several attackers together weigh far more
    // than one. One ring square hit by a pawn, plus a knight and a rook, gives 3 * (81 + 44) =
    // 375. A missing enemy queen takes off 873, which often removes the danger altogether.
    kingDanger += kingAttackersCount[Them] * kingAttackersWeight[Them] + 183 * countBits(kingRing[Us] & weak) +
                  148 * countBits(unsafeChecks) + 98 * countBits(pos.kingBlockers(Us)) + 69 * kingAttacksCount[Them] +
                  3 * flankAttack * flankAttack / 8 + mgValue(mobility[Them] - mobility[Us]) -
                  873 * !pos.count(Them, Queen) - 100 * bool(attackedBy[Us][Knight] & attackedBy[Us][King]) -
                  6 * mgValue(score) / 8 - 4 * flankDefence + 37;

    // The middlegame penalty is quadratic and the endgame one linear: a danger of 1024 costs 256
    // and 64. The limit also keeps a large negative danger from turning into a penalty when
    // squared.
    if (kingDanger > 100)
        score -= makeScore(kingDanger * kingDanger / 4096, kingDanger / 16);
    // Pawns of both colours count here, over the whole flank and not just the king's camp.
    if (!(pos.pieces(Pawn) & KingFlank[fileOf(ksq)]))
        score -= PawnlessFlank;
    score -= FlankAttacks * flankAttack;

    return traced(King, Us, score);
}

template <bool Traced>
template <Color Us>
Score Evaluation<Traced>::threats() const {
    constexpr Color Them = ~Us;
    constexpr Direction Up = pawnPush(Us);
    constexpr Bitboard Rank3Relative = Us == White ? Rank3Bits : Rank6Bits;

    Score score = ScoreZero;
    Bitboard nonPawnEnemies = pos.pieces(Them) & ~pos.pieces(Pawn);
    // Firmly held squares: covered by an enemy pawn, or attacked twice by the enemy but not by us.
    Bitboard stronglyProtected = attackedBy[Them][Pawn] | (attackedBy2[Them] & ~attackedBy2[Us]);
    Bitboard defended = nonPawnEnemies & stronglyProtected;
    Bitboard weak = pos.pieces(Them) & ~stronglyProtected & attackedBy[Us][AllPieces];

    if (defended | weak) {
        // Minor pieces also score against firmly held pieces, as they may win material even when
        // recaptured; rooks and the king score only against weak ones.
        for (Bitboard b = (defended | weak) & (attackedBy[Us][Knight] | attackedBy[Us][Bishop]); b;)
            score += ThreatByMinor[typeOf(pos.pieceOn(takeLowestSquare(b)))];
        for (Bitboard b = weak & attackedBy[Us][Rook]; b;)
            score += ThreatByRook[typeOf(pos.pieceOn(takeLowestSquare(b)))];
        if (weak & attackedBy[Us][King])
            score += ThreatByKing;

        // A weak target hangs if nothing defends it, or if it is a piece other than a pawn that we
        // attack at least twice.
        Bitboard hanging = ~attackedBy[Them][AllPieces] | (nonPawnEnemies & attackedBy2[Us]);
        score += Hanging * countBits(weak & hanging);
        score += WeakQueenProtection * countBits(weak & attackedBy[Them][Queen]);
    }

    // Squares the opponent attacks but does not hold firmly.
    score += RestrictedPiece * countBits(attackedBy[Them][AllPieces] & ~stronglyProtected & attackedBy[Us][AllPieces]);

    // Also counts squares the enemy attacks, as long as we attack them too.
    Bitboard safe = ~attackedBy[Them][AllPieces] | attackedBy[Us][AllPieces];
    score += ThreatBySafePawn * countBits(pawnAttacksOf<Us>(pos.pieces(Us, Pawn) & safe) & nonPawnEnemies);

    Bitboard pushes = shift<Up>(pos.pieces(Us, Pawn)) & ~pos.pieces();
    // The second step starts only from an empty square reached on the relative third rank, so a
    // double push needs both squares free.
    pushes |= shift<Up>(pushes & Rank3Relative) & ~pos.pieces();
    pushes &= ~attackedBy[Them][Pawn] & safe;
    score += ThreatByPawnPush * countBits(pawnAttacksOf<Us>(pushes) & nonPawnEnemies);

    if (pos.count(Them, Queen) == 1) {
        Square sq = lowestSquare(pos.pieces(Them, Queen));
        // Threats against the queen count double when we have no queen of our own.
        int m = pos.count(Us, Queen) ? 1 : 2;
        Bitboard safeSquares = mobilityArea[Us] & ~pos.pieces(Us, Pawn) & ~stronglyProtected;

        Bitboard b = attackedBy[Us][Knight] & PseudoAttackTable[Knight][sq];
        score += KnightOnQueen * countBits(b & safeSquares) * m;

        b = (attackedBy[Us][Bishop] & attacksOf<Bishop>(sq, pos.pieces())) |
            (attackedBy[Us][Rook] & attacksOf<Rook>(sq, pos.pieces()));
        // Sliders need a second attacker on the square, since the queen moves along the same lines
        // and could take them there.
        score += SliderOnQueen * countBits(b & safeSquares & attackedBy2[Us]) * m;
    }

    return traced(Eval::TraceThreats, Us, score);
}

// Scores passed pawns, with most of the work done from the relative fourth rank on, where the
// kings and the path ahead begin to matter.
template <bool Traced>
template <Color Us>
Score Evaluation<Traced>::passed() const {
    constexpr Color Them = ~Us;
    constexpr Direction Up = pawnPush(Us);
    constexpr Direction Down = pawnPush(Them);

    // Distances are capped at five, so a king farther away than that changes nothing more.
    auto kingProximity = [&](Color c, Square s) { return std::min(squareDistance(pos.kingSquare(c), s), 5); };

    Score score = ScoreZero;
    Bitboard b = pe->passedPawns[Us];

    // A blocked passer counts only when a neighbouring pawn can lever the blocker away.
    Bitboard blockedPassers = b & shift<Down>(pos.pieces(Them, Pawn));
    if (blockedPassers) {
        // A helper square is one step ahead of an own pawn, free of enemy pieces, and either not
        // attacked twice by the enemy or covered by us. The blocked passer stays in the set if
        // such a square lies beside it.
        Bitboard helpers = shift<Up>(pos.pieces(Us, Pawn)) & ~pos.pieces(Them) &
                           (~attackedBy2[Them] | attackedBy[Us][AllPieces]);
        b &= ~blockedPassers | shift<West>(helpers) | shift<East>(helpers);
    }

    while (b) {
        Square s = takeLowestSquare(b);
        int r = relativeRank(Us, s);
        Score bonus = PassedRank[r];

        if (r > Rank3) {
            // The weight climbs with the rank: 2 on the fourth, then 7, 12 and 17 on the seventh.
            int w = 5 * r - 13;
            Square blockSq = s + Up;

            // On the fifth rank, with the enemy king four steps from blockSq and our own two, this
            // adds (19 - 4) * 7 = 105 to the endgame half.
            bonus += makeScore(0, (kingProximity(Them, blockSq) * 19 / 4 - kingProximity(Us, blockSq) * 2) * w);
            // From the seventh rank there is no second square ahead to measure.
            if (r != Rank7)
                bonus -= makeScore(0, kingProximity(Us, blockSq + Up) * w);

            if (pos.isEmpty(blockSq)) {
                Bitboard squaresToQueen = forwardFile<Us>(s);
                Bitboard unsafeSquares = passedPawnSpan<Us>(s);
                Bitboard behind = forwardFile<Them>(s) & pos.pieces(Rook, Queen);

                // With an enemy rook or queen behind the pawn, the whole span stays unsafe.
                // Without one, only squares the enemy attacks or occupies count.
                if (!(pos.pieces(Them) & behind))
                    unsafeSquares &= attackedBy[Them][AllPieces] | pos.pieces(Them);

                // Cases run from best to worst, and the first match wins: nothing unsafe, all
                // unsafe squares covered by our pawns, a clean path to the last rank, only the
                // next square free.
                int k = !unsafeSquares                                 ? 36
                        : !(unsafeSquares & ~attackedBy[Us][Pawn])     ? 30
                        : !(unsafeSquares & squaresToQueen)            ? 17
                        : !(unsafeSquares & blockSq)                   ? 7
                                                                       : 0;
                if ((pos.pieces(Us) & behind) || (attackedBy[Us][AllPieces] & blockSq))
                    k += 5;
                bonus += makeScore(k * w, k * w);
            }
        }
        // Passers nearer the centre files lose more of their bonus; on the a and h files nothing
        // is taken off.
        score += bonus - PassedFile * edgeDistance(fileOf(s));
    }

    return traced(Eval::TracePassed, Us, score);
}

template <bool Traced>
template <Color Us>
Score Evaluation<Traced>::space() const {
    constexpr Color Them = ~Us;
    constexpr Direction Down = pawnPush(Them);
    constexpr Bitboard SpaceMask =
        Us == White ? CentreFiles & (Rank2Bits | Rank3Bits | Rank4Bits) : CentreFiles & (Rank7Bits | Rank6Bits | Rank5Bits);

    // Space is scored only while much material remains, and this exit writes nothing to the trace.
    if (pos.nonPawnMaterial() < SpaceThreshold)
        return ScoreZero;

    Bitboard safe = SpaceMask & ~pos.pieces(Us, Pawn) & ~attackedBy[Them][Pawn];
    Bitboard behind = pos.pieces(Us, Pawn);
    // Two shifts fill three squares behind each pawn: from e4 the first adds e3, the second e2 and
    // e1.
    behind |= shift<Down>(behind);
    behind |= shift<Down>(shift<Down>(behind));

    // A square behind our pawns that no enemy piece attacks counts a second time.
    int bonus = countBits(safe) + countBits(behind & safe & ~attackedBy[Them][AllPieces]);
    int weight = pos.count(Us) - 3 + std::min(pe->blockedCount, 9);
    // Piece count and blocked pawns act quadratically: with thirteen men and four blocked pawns
    // the weight is 14, so a bonus of 20 becomes 20 * 196 / 16 = 245.
    Score score = makeScore(bonus * weight * weight / 16, 0);

    return traced(Eval::TraceSpace, Us, score);
}

template <bool Traced>
Value Evaluation<Traced>::winnable(Score score) const {
    Square whiteKing = pos.kingSquare(White), blackKing = pos.kingSquare(Black);
    // Rises as the kings stand on distant files or have passed each other, and drops below zero
    // when they face each other across the board on near files.
    int outflanking = fileDistance(whiteKing, blackKing) + (rankOf(whiteKing) - rankOf(blackKing));
    bool pawnsOnBothFlanks = (pos.pieces(Pawn) & QueenSide) && (pos.pieces(Pawn) & KingSide);
    bool almostUnwinnable = outflanking < 0 && !pawnsOnBothFlanks;
    bool infiltration = rankOf(whiteKing) > Rank4 || rankOf(blackKing) < Rank5;

    int complexity = 9 * countBits(pe->passedPawns[White] | pe->passedPawns[Black]) + 12 * countBits(pos.pieces(Pawn)) +
                     9 * outflanking + 21 * pawnsOnBothFlanks + 24 * infiltration + 51 * !pos.nonPawnMaterial() -
                     43 * almostUnwinnable - 110;

    // The complexity moves each half towards zero, never across it.
    int mg = mgValue(score), eg = egValue(score);
    // The middlegame half can only shrink: 30 with a complexity of -100 is clamped to a change of
    // -30 and becomes 0.
    int u = ((mg > 0) - (mg < 0)) * std::clamp(complexity + 50, -std::abs(mg), 0);
    // The endgame half shrinks in the same way but also grows when complexity is positive: 80
    // becomes 100 at +20, and 0 at -100.
    int d = ((eg > 0) - (eg < 0)) * std::max(complexity, -std::abs(eg));
    int mgAdjusted = mg + u, egAdjusted = eg + d;

    // A zero endgame half falls to Black, which does no harm because the scale then multiplies
    // zero.
    Color strongSide = egAdjusted > 0 ? White : Black;
    Color weakSide = ~strongSide;
    int sf = me->scaleFactorFor(pos, strongSide);

    // A scale that the material entry sets itself is kept; the rules below only refine the normal
    // one, mostly lowering it for endings that tend to be drawn.
    if (sf == ScaleNormal) {
        Bitboard strongPawns = pos.pieces(strongSide, Pawn);
        if (oppositeBishops(pos)) {
            if (pos.nonPawnMaterial(White) == BishopValueMg && pos.nonPawnMaterial(Black) == BishopValueMg)
                sf = 18 + 4 * countBits(pe->passedPawns[strongSide]);
            else
                sf = 22 + 3 * pos.count(strongSide);
            sf -= 4 * !pawnsOnBothFlanks;
        } else if (pos.nonPawnMaterial(White) == RookValueMg && pos.nonPawnMaterial(Black) == RookValueMg &&
                   pos.count(strongSide, Pawn) - pos.count(weakSide, Pawn) <= 1 &&
                   bool(KingSide & strongPawns) != bool(QueenSide & strongPawns) &&
                   (PseudoAttackTable[King][pos.kingSquare(weakSide)] & pos.pieces(weakSide, Pawn)))
            sf = 36 - 4 * !pawnsOnBothFlanks;
        else if (pos.count(White, Queen) + pos.count(Black, Queen) == 1) {
            Color withoutQueen = pos.count(White, Queen) ? Black : White;
            // The more minor pieces face the lone queen, the less the endgame half is scaled down.
            sf = 37 + 3 * (pos.count(withoutQueen, Knight) + pos.count(withoutQueen, Bishop)) - 4 * !pawnsOnBothFlanks;
        } else
            sf = std::min(int(ScaleNormal), 36 + 7 * pos.count(strongSide, Pawn)) - 8 * !pawnsOnBothFlanks;
    }

    int phase = me->phase();
    // A phase of 128 uses only the middlegame half and 0 only the endgame half; the scale affects
    // the endgame half alone.
    int v = (mgAdjusted * phase + egAdjusted * (128 - phase) * sf / ScaleNormal) / 128;

    if constexpr (Traced) {
        // Records the changes made here rather than totals, with scaling included in the endgame
        // half.
        trace->scores[Eval::TraceWinnable][White] = makeScore(u, egAdjusted * sf / ScaleNormal - eg);
        trace->scores[Eval::TraceTotal][White] = makeScore(mgAdjusted, egAdjusted * sf / ScaleNormal);
    }
    return Value(v);
}

template <bool Traced>
Value Evaluation<Traced>::value() {
    // Where neither side can ever mate, no term can make the position anything but a draw.
    if (pos.hasInsufficientMaterial())
        return DrawValue;
    me = &probeMaterial(pos, caches.materialTable);
    // A specialised evaluator answers at once, so its value gets neither the rounding nor the
    // tempo bonus below.
    if (me->hasValueEvaluator())
        return me->evaluateValue(pos);

    pe = &probePawns(pos, caches.pawnTable);
    Score score = Eval::psq(pos, caches.placementSums) + me->imbalance() + caches.contempt + pe->scores[White] -
                  pe->scores[Black];

    // Far from balance the remaining terms cannot change the verdict.
    auto lazySkip = [&](Value threshold) {
        // Compares the mean of both halves with a limit that grows with material: 6400 of it
        // raises the limit by 100.
        return std::abs(mgValue(score) + egValue(score)) / 2 > threshold + pos.nonPawnMaterial() / 64;
    };

    if (!lazySkip(LazyThreshold1)) {
        initialize<White>();
        initialize<Black>();

        // The two calls on a line may run in either order, as each writes only its own colour's
        // maps and counters and reads from the other side only what initialize() set.
        score += pieces<White, Knight>() - pieces<Black, Knight>();
        score += pieces<White, Bishop>() - pieces<Black, Bishop>();
        score += pieces<White, Rook>() - pieces<Black, Rook>();
        score += pieces<White, Queen>() - pieces<Black, Queen>();
        score += mobility[White] - mobility[Black];

        // From here on, the terms need the complete attack maps of both colours.
        score += king<White>() - king<Black>();
        score += passed<White>() - passed<Black>();

        // Tested again with the piece, king and passed pawn terms included, this time against the
        // lower limit.
        if (!lazySkip(LazyThreshold2)) {
            score += threats<White>() - threats<Black>();
            score += space<White>() - space<Black>();
        }
    }

    // Runs even after an early skip, and so depends only on the material and pawn entries, not on
    // the attack maps.
    Value v = winnable(score);

    if constexpr (Traced) {
        trace->scores[Eval::TraceMaterial][White] = Eval::psq(pos, caches.placementSums);
        trace->scores[Eval::TraceImbalance][White] = me->imbalance();
        trace->scores[Pawn][White] = pe->scores[White];
        trace->scores[Pawn][Black] = pe->scores[Black];
        trace->scores[Eval::TraceMobility][White] = mobility[White];
        trace->scores[Eval::TraceMobility][Black] = mobility[Black];
    }

    // Rounds towards zero to a multiple of 16, so 55 becomes 48 and -55 becomes -48.
    v = Value(v / 16 * 16);
    // Up to here positive meant good for White; callers get the value from the side to move, plus
    // its tempo bonus.
    return (pos.sideToMove() == White ? v : -v) + Eval::Tempo;
}

}  // namespace

Value Eval::classicalValue(const Position& pos, EvalCaches& caches) {
    return Evaluation<false>(pos, caches).value();
}

// Terms that a shortcut skips are not written, so their entries keep whatever the caller put
// there.
Value Eval::tracedClassicalValue(const Position& pos, EvalCaches& caches, EvalTrace& trace) {
    return Evaluation<true>(pos, caches, &trace).value();
}
