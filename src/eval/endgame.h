// Dedicated knowledge for particular material configurations: value evaluators replace the
// whole classical evaluation, scaling evaluators shrink its endgame half.
#pragma once

#include <type_traits>

#include "board/position.h"
#include "eval/kpk_bitbase.h"

// Multiplier of the endgame half of a score, in 64ths.
enum ScaleFactor : int { ScaleDraw = 0, ScaleNormal = 64, ScaleMax = 128, ScaleNone = 255 };

enum EndgameCode : int {
    // Value evaluators.
    EndgameKNNK = 1,
    EndgameKNNKP,
    LoneKing,
    EndgameKBNK,
    EndgameKPK,
    EndgameKRKP,
    EndgameKRKB,
    EndgameKRKN,
    EndgameKQKP,
    EndgameKQKR,
    // Scaling evaluators.
    BishopAndPawns = 12,
    QueenVsRookAndPawns,
    EndgameKRPKR,
    EndgameKRPKB,
    EndgameKRPPKRP,
    PawnsOnly,
    EndgameKBPKB,
    EndgameKBPPKB,
    EndgameKBPKN,
    PawnVsPawn
};

template <typename T>
struct EndgameBase {
    explicit EndgameBase(Color c) : strongSide(c), weakSide(~c) {}
    virtual ~EndgameBase() = default;
    virtual T evaluate(const Position& pos) const = 0;

    const Color strongSide, weakSide;
};

template <EndgameCode E, typename T = std::conditional_t<(E < BishopAndPawns), Value, ScaleFactor>>
struct Endgame : EndgameBase<T> {
    explicit Endgame(Color c) : EndgameBase<T>(c) {}
    T evaluate(const Position& pos) const override;
};

namespace Endgames {

// Squares seen with the strong side as White and its (first) pawn on files a-d.
inline Square normalise(const Position& pos, Color strongSide, Square s) {
    if (fileOf(lowestSquare(pos.pieces(strongSide, Pawn))) >= FileE)
        s = flipFile(s);
    return strongSide == White ? s : flipRank(s);
}

// Whether the strong side's king and (first) pawn win against the weak king, whatever else
// stands on the board.
inline bool kpkWins(const Position& pos, Color strongSide) {
    Square strongKing = normalise(pos, strongSide, pos.kingSquare(strongSide));
    Square weakKing = normalise(pos, strongSide, pos.kingSquare(~strongSide));
    Square pawn = normalise(pos, strongSide, lowestSquare(pos.pieces(strongSide, Pawn)));
    return probeKpk(strongKing, pawn, weakKing, strongSide == pos.sideToMove() ? White : Black);
}

// The evaluator registered under a material key, or null.
const EndgameBase<Value>* findValueEvaluator(Key materialKey);
const EndgameBase<ScaleFactor>* findScalingEvaluator(Key materialKey);

// The generic evaluators the material probe picks by its own tests, per strong side.
extern const Endgame<LoneKing> LoneKingEvaluator[ColorCount];
extern const Endgame<BishopAndPawns> BishopAndPawnsEvaluator[ColorCount];
extern const Endgame<QueenVsRookAndPawns> QueenVsRookAndPawnsEvaluator[ColorCount];
extern const Endgame<PawnsOnly> PawnsOnlyEvaluator[ColorCount];
extern const Endgame<PawnVsPawn> PawnVsPawnEvaluator[ColorCount];

}  // namespace Endgames
