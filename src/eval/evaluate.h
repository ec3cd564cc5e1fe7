// The static evaluation the search uses, and the breakdown printed by `eval`.
#pragma once

#include <string>

#include "board/position.h"
#include "eval/eval_caches.h"

namespace Eval {

constexpr Value Tempo = Value(28);

// The factor, over 1024, by which the network's output is scaled: its values grow with the
// material left on the board. Network trainers fit their output through the same factor.
constexpr int networkMaterialScale(int nonPawnMaterial, int pawns) { return 679 + (nonPawnMaterial + 126 * pawns) / 32; }

// Start-up builders, run once before any position is evaluated.
void buildPieceSquareTables();
void buildKpkBitbase();
void buildEndgameRegistry();

// From the side to move's point of view, within [-31507, 31507], with the material and pawn
// caches and the contempt of whoever evaluates.
Value evaluate(const Position& pos, EvalCaches& caches);
Value classicalValue(const Position& pos, EvalCaches& caches);
// The `eval` breakdown of a position on its own: clears the caches' contempt and starts their
// line at the position.
std::string traceEvaluation(const Position& pos, EvalCaches& caches);

}  // namespace Eval
