// TEMPORARY stand-ins so that other subsystems link before the evaluation exists.
// The evaluation work deletes this file.
#include "eval/evaluate.h"

namespace Eval {
void buildPieceSquareTables() {}
void buildKpkBitbase() {}
void buildEndgameRegistry() {}
Value evaluate(const Position&) { return DrawValue; }
Value classicalValue(const Position&) { return DrawValue; }
std::string traceEvaluation(const Position&) { return {}; }
}  // namespace Eval
