// The material entry: game phase, imbalance, endgame evaluators and scale factors.
#include "eval/material_table.h"

#include <algorithm>

namespace {

// Computes what depends on the piece counts alone and keeps it in a table slot chosen by the
// material key. On a miss probeMaterial resets the slot, sets the phase, and then looks for a
// specialised evaluator, returning early when one covers the whole ending. Otherwise it picks
// generic scaling evaluators, sets the pawnless scale factors and computes the imbalance.
constexpr Score S(int mg, int eg) { return makeScore(mg, eg); }

// Counted kinds, in imbalance order: bishop pair, pawn, knight, bishop, rook, queen.
constexpr int ImbalanceKinds = 6;

// Row is the kind being scored, column the kind it is paired with. Only columns up to the row's
// own are read, so each pair is weighted once.
constexpr Score OwnWeights[ImbalanceKinds][ImbalanceKinds] = {
    {S(1419, 1455)},
    {S(101, 28), S(37, 39)},
    {S(57, 64), S(249, 187), S(-49, -62)},
    {S(0, 0), S(118, 137), S(10, 27), S(0, 0)},
    {S(-63, -68), S(-5, 3), S(100, 81), S(132, 118), S(-246, -244)},
    {S(-210, -211), S(37, 14), S(147, 141), S(161, 105), S(-158, -174), S(-9, -31)},
};

constexpr Score OpponentWeights[ImbalanceKinds][ImbalanceKinds] = {
    {},
    {S(33, 30)},
    {S(46, 18), S(106, 84)},
    {S(75, 35), S(59, 44), S(60, 15)},
    {S(26, 35), S(6, 22), S(38, 39), S(-12, -2)},
    {S(97, 93), S(100, 163), S(-58, -91), S(112, 192), S(276, 225)},
};

constexpr Value LoneBishop = BishopValueMg;
constexpr Value LoneQueen = QueenValueMg;
// One below a rook, so that the strict comparison in probeMaterial accepts a single rook.
constexpr Value BareKingThreshold = Value(RookValueMg - 1);

// Second-degree in the counts: two knights bring their own weight in as -49 * 2 * 2 = -196 in the
// middlegame.
template <Color Us>
Score imbalance(const int counts[ColorCount][ImbalanceKinds]) {
    constexpr Color Them = ~Us;
    Score bonus = ScoreZero;
    for (int k1 = 0; k1 < ImbalanceKinds; ++k1) {
        if (!counts[Us][k1])
            continue;
        Score v = ScoreZero;
        for (int k2 = 0; k2 <= k1; ++k2)
            v += OwnWeights[k1][k2] * counts[Us][k2] + OpponentWeights[k1][k2] * counts[Them][k2];
        bonus += v * counts[Us][k1];
    }
    return bonus;
}

void selectGenericEvaluators(const Position& pos, MaterialEntry& e) {
    for (Color c : {White, Black}) {
        Color o = ~c;
        if (pos.nonPawnMaterial(c) == LoneBishop && pos.count(c, Pawn) >= 1)
            e.scalingEvaluator[c] = &Endgames::BishopAndPawnsEvaluator[c];
        else if (!pos.count(c, Pawn) && pos.nonPawnMaterial(c) == LoneQueen && pos.count(o, Rook) == 1 &&
                 pos.count(o, Pawn) >= 1)
            e.scalingEvaluator[c] = &Endgames::QueenVsRookAndPawnsEvaluator[c];
    }

    // Bare kings are excluded by the pawn test and get no evaluator here.
    if (!pos.nonPawnMaterial() && pos.pieces(Pawn)) {
        if (!pos.count(Black, Pawn))
            e.scalingEvaluator[White] = &Endgames::PawnsOnlyEvaluator[White];
        else if (!pos.count(White, Pawn))
            e.scalingEvaluator[Black] = &Endgames::PawnsOnlyEvaluator[Black];
        else if (pos.count(White, Pawn) == 1 && pos.count(Black, Pawn) == 1) {
            // Either side may turn out to be the stronger one, so both get an evaluator.
            e.scalingEvaluator[White] = &Endgames::PawnVsPawnEvaluator[White];
            e.scalingEvaluator[Black] = &Endgames::PawnVsPawnEvaluator[Black];
        }
    }
}

}  // namespace

// The reference points into the table, so a later probe of another key with the same low bits
// overwrites what it refers to.
MaterialEntry& probeMaterial(const Position& pos, MaterialTable& table) {
    Key key = pos.materialKey();
    MaterialEntry& e = table.entryFor(key);
    if (e.key == key)
        return e;

    e.key = key;
    e.valueEvaluator = nullptr;
    e.scalingEvaluator[White] = e.scalingEvaluator[Black] = nullptr;
    e.imbalanceScore = ScoreZero;
    e.factor[White] = e.factor[Black] = ScaleNormal;

    constexpr int EndgameLimit = 3915, MidgameLimit = 15258;
    int npm = std::clamp(int(pos.nonPawnMaterial()), EndgameLimit, MidgameLimit);
    // The clamp keeps this within 0..128; npm 9000 gives 5085 * 128 / 11343 = 57.
    e.gamePhase = std::int16_t((npm - EndgameLimit) * 128 / (MidgameLimit - EndgameLimit));

    // Returning here leaves the imbalance at zero and both factors at ScaleNormal.
    if ((e.valueEvaluator = Endgames::findValueEvaluator(key)))
        return e;

    for (Color c : {White, Black})
        if (pos.count(~c) == 1 && pos.nonPawnMaterial(c) > BareKingThreshold) {
            e.valueEvaluator = &Endgames::LoneKingEvaluator[c];
            return e;
        }

    if (const EndgameBase<ScaleFactor>* sf = Endgames::findScalingEvaluator(key)) {
        // Filed under the evaluator's own strong side; the other side keeps a null pointer and
        // falls back to its factor.
        e.scalingEvaluator[sf->strongSide] = sf;
        return e;
    }

    selectGenericEvaluators(pos, e);

    // Without pawns a side needs clearly more than the opponent's material to win.
    for (Color c : {White, Black}) {
        // Rook and bishop against rook leads by exactly one bishop, so it still qualifies and,
        // with a rook opposing, gets 14.
        Value own = pos.nonPawnMaterial(c), other = pos.nonPawnMaterial(~c);
        if (!pos.count(c, Pawn) && own - other <= LoneBishop)
            e.factor[c] = std::uint8_t(own < RookValueMg ? ScaleDraw : other <= LoneBishop ? 4 : 14);
    }

    int counts[ColorCount][ImbalanceKinds];
    for (Color c : {White, Black}) {
        // Slot 0 holds the bishop pair as 0 or 1; the piece types index the remaining slots
        // directly.
        counts[c][0] = pos.count(c, Bishop) > 1;
        for (PieceType pt = Pawn; pt <= Queen; ++pt)
            counts[c][pt] = pos.count(c, pt);
    }
    // Dividing after the subtraction rounds once, and each half separately.
    Score d = imbalance<White>(counts) - imbalance<Black>(counts);
    e.imbalanceScore = makeScore(mgValue(d) / 16, egValue(d) / 16);
    return e;
}
