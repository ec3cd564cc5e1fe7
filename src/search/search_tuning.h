// The tuning numbers of the tree searches, one named constant per idea, grouped in the order a
// node meets them. Changing any of them changes the search and so the `bench` node count.
#pragma once

#include "board/types.h"

namespace SearchTuning {

// --- Statistics the node keeps up to date -------------------------------------------------

// The running table hit rate is an average over about this many nodes, in 1/1024 units (a
// thread starts each search at half the scale: HitRateStart).
constexpr int HitRateWindow = 4096;
constexpr int HitRateScale = 1024;
constexpr int HitRateStart = 512 * HitRateWindow;

// A PV node deep enough rewards the move that led to it in the history of the first plies.
constexpr Depth ShallowPlyRewardMinDepth = 13;
constexpr Depth ShallowPlyRewardDepthCut = 5;  // the bonus is that of a shallower node

// The opponent's quiet move turned the evaluation: per depth, and the most either way.
constexpr int EvalSwingBonusPerDepth = 4;
constexpr int EvalSwingBonusLimit = 1000;

// --- Table cutoff and tablebase probe -----------------------------------------------------

// From this fifty-move count on a stored value may miss the coming draw, so it cuts no more.
constexpr int TableCutoffMaxClock = 90;
// A table cutoff punishes the opponent's move when it was one of its first this many.
constexpr int TableCutoffEarlyMoves = 2;

// A tablebase result is stored this much deeper than the node, it being exact.
constexpr Depth TablebaseStoreDepthBonus = 6;
// A win or loss that the fifty-move rule turns into a draw scores this much either way.
constexpr int TablebaseCursedValue = 2;

// --- Pruning on the static evaluation -------------------------------------------------------

// Razoring at depth 1: this far below alpha only a capture can save the node.
constexpr Value RazorMargin = Value(510);

// Futility at the child: below this depth a margin per ply of depth is trusted.
constexpr Depth ChildFutilityMaxDepth = 7;
constexpr int ChildFutilityMarginPerDepth = 234;

// Null move: not after a move whose history was this good (the opponent's move was likely best).
constexpr int NullMoveMaxPreviousHistory = 22976;
// The static evaluation must reach beta minus a margin that shrinks with depth and improvement
// and grows on the PV path.
constexpr int NullMoveMarginPerDepth = 30;
constexpr int NullMoveMarginImproving = 28;
constexpr int NullMoveMarginPvPath = 84;
constexpr int NullMoveMarginBase = 168;
// Reduction R = (base + perDepth * depth) / 256 + min((eval - beta) / evalStep, maxEvalPlies).
constexpr int NullMoveReductionBase = 1015;
constexpr int NullMoveReductionPerDepth = 85;
constexpr int NullMoveReductionDivisor = 256;
constexpr int NullMoveReductionEvalStep = 191;
constexpr int NullMoveReductionMaxEvalPlies = 3;
// From this depth a null-move cutoff is verified by a search without this side's null moves,
// for the first three quarters of the remaining depth.
constexpr Depth NullMoveVerifyMinDepth = 14;
constexpr int NullMoveVerifyPliesNumerator = 3;
constexpr int NullMoveVerifyPliesDenominator = 4;

// ProbCut: a capture beating beta by this margin at reduced depth beats it at full depth.
constexpr int ProbCutMargin = 183;
constexpr int ProbCutMarginImproving = 49;
constexpr Depth ProbCutMinDepth = 5;
constexpr Depth ProbCutDepthCut = 4;     // the verification search is this much shallower
constexpr Depth ProbCutTableDepthCut = 3;  // a stored result this much shallower settles it
constexpr int ProbCutMoves = 2;          // captures tried, twice as many at cut nodes

// A PV node without a table move is searched shallower first.
constexpr Depth PvWithoutTableMoveMinDepth = 6;
constexpr Depth PvWithoutTableMoveReduction = 2;

// --- Move loop: pruning at shallow depth ------------------------------------------------------

// Late moves are skipped after (base + depth^2) / (divisor - improving) moves.
constexpr int MoveCountPruningBase = 3;
constexpr int MoveCountPruningDivisor = 2;

// Quiet moves: continuation pruning below this reduced depth (one more after a good move),
// futility up to the next with a margin per ply and a history sum under the bound, and SEE.
constexpr Depth ContinuationPruningDepthBound = 4;
constexpr Depth QuietFutilityMaxDepth = 6;
constexpr int QuietFutilityMargin = 266;
constexpr int QuietFutilityMarginPerDepth = 170;
constexpr int QuietFutilityHistoryBound = 27376;
constexpr int QuietFutilityFarPairDivisor = 2;  // the pair table six plies back counts half
// Quiet SEE threshold: -(base - min(depth, cap)) * depth^2.
constexpr int QuietSeeBase = 30;
constexpr Depth QuietSeeDepthCap = 18;
// Captures and checks: SEE threshold per ply of depth.
constexpr int CaptureSeeMarginPerDepth = 213;

// --- Move loop: extensions --------------------------------------------------------------------

// Singular extension: from this depth, with a stored lower bound at most this much shallower.
constexpr Depth SingularMinDepth = 7;
constexpr Depth SingularTableDepthCut = 3;
// singularBeta = ttValue - (formerPv + marginBase) * depth / marginDivisor; the search depth
// is (depth - 1 + formerPvBonus * formerPv) / depthDivisor, the multi-cut check's
// (depth + 3) / depthDivisor.
constexpr int SingularMarginBase = 4;
constexpr int SingularMarginDivisor = 2;
constexpr int SingularFormerPvDepthBonus = 3;
constexpr int SingularDepthDivisor = 2;
constexpr Depth MultiCutDepthBonus = 3;

// A capture of more than a pawn that leaves at most this much non-pawn material is searched a
// ply deeper.
constexpr int EndgameCaptureMaxMaterial = 2 * RookValueMg;

// Past this fifty-move count an irreversible table move decides whether the game goes on: it
// is searched this much deeper.
constexpr int ClockExtensionClock = 80;
constexpr Depth ClockExtensionPlies = 2;

// --- Move loop: late-move reductions ------------------------------------------------------------

constexpr Depth LmrMinDepth = 3;
// The first move is never reduced, nor the first three at the root.
constexpr int LmrRootUnreducedExtraMoves = 2;
// Plies more or less: on the PV path, at cut nodes, for a quiet move that escapes a capture.
constexpr Depth LmrPvPathReduction = 2;
constexpr Depth LmrCutNodeReduction = 2;
constexpr Depth LmrEscapeReduction = 2;
// Captures are reduced too when their history is below this (at non-PV nodes).
constexpr int LmrCaptureHistoryBound = 4506;
// A low table hit rate reduces every move; a high one reduces one ply less (in HitRateScale
// units per HitRateWindow).
constexpr int LmrLowHitRate = 432 * HitRateWindow;
constexpr int LmrHighHitRate = 537 * HitRateWindow;
// Later iterations reduce one more when the best move has held: after this depth, with at most
// this many best-move changes.
constexpr Depth LmrStableRootMinDepth = 11;
constexpr int LmrStableRootMaxChanges = 2;
// More moves than this at the parent: the opponent had no good one.
constexpr int LmrParentMoveCountBound = 13;
// At the root after fail highs: failHighs^2 * moveCount / divisor more.
constexpr int LmrRootFailHighDivisor = 512;
// The quiet move's history sum starts from this offset; each step of the divisor reduces one
// ply less (or more), and these bounds compare it with the parent's.
constexpr int LmrHistoryOffset = 5287;
constexpr int LmrHistoryDivisor = 14884;
constexpr int LmrHistoryGoodBound = -105;
constexpr int LmrParentHistoryBadBound = -103;
constexpr int LmrParentHistoryGoodBound = -122;
constexpr int LmrHistoryBadBound = -129;
// A capture that cannot reach alpha with its victim and this margin per ply is reduced more.
constexpr int LmrCaptureFutilityPerDepth = 210;

// --- After the move loop ------------------------------------------------------------------------

// Moves remembered to be punished when another one turns out best.
constexpr int SearchedCapturesKept = 32;
constexpr int SearchedQuietsKept = 64;
// A node that failed low without its best move being rewarded punishes the move before it, from
// this depth (and at PV nodes).
constexpr Depth FailLowRewardMinDepth = 3;
// From this depth a node's PV mark follows the search result (and a PV parent's).
constexpr Depth PvMarkMinDepth = 4;

// --- Root ---------------------------------------------------------------------------------------

// Aspiration windows from this depth, this wide at first around the line's previous score.
constexpr Depth AspirationMinDepth = 4;
constexpr int AspirationDelta = 17;
// After a fail the window widens by delta / divisor + step.
constexpr int AspirationGrowthDivisor = 4;
constexpr int AspirationGrowthStep = 5;
// "Contempt" is given in centipawns; it counts in full in the middlegame and by this divisor
// in the endgame; it grows when ahead and shrinks when behind:
// ct + (base - ct / divisor) * score / (|score| + scale).
constexpr int ContemptUnit = 100;
constexpr int ContemptEndgameDivisor = 2;
constexpr int DynamicContemptBase = 113;
constexpr int DynamicContemptDivisor = 2;
constexpr int DynamicContemptScale = 147;
// The best-move changes counted for the time decisions fade by this divisor per iteration.
constexpr int BestMoveChangeDecay = 2;

// --- Quiescence -----------------------------------------------------------------------------

// Futility: what a capture adds to the stand-pat value besides its victim.
constexpr int QsFutilityMargin = 155;
// Past this many moves, a move that futility applies to is skipped outright.
constexpr int QsFutilityMoveLimit = 2;

}  // namespace SearchTuning
