// The principal-variation alpha-beta search. alphaBeta runs a node's steps in order; the steps
// that stand on their own (table cutoff, tablebase probe, static evaluation, null move,
// ProbCut, shallow-depth pruning, extensions, the late-move reduction) are functions here.
#include "search/search.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>

#include "eval/evaluate.h"
#include "search/busy_marks.h"
#include "search/info_output.h"
#include "search/move_selector.h"
#include "search/node_context.h"
#include "search/engine.h"
#include "search/reductions.h"
#include "search/search_tuning.h"
#include "search/thread.h"
#include "search/time_manager.h"
#include "search/transposition_table.h"
#include "search/tt_value.h"
#include "tablebases/tablebases.h"

using namespace SearchTuning;

namespace {

bool stopRequested(const Thread& thread) { return thread.engine().threads.stop.load(std::memory_order_relaxed); }

// A move ahead can repeat a position only after this many reversible plies.
constexpr int RepetitionMinClock = 3;

// The steps below run at almost every node; both node kinds call them, so without the hint the
// compiler keeps them out of line and loses what it knows about the node.
#define HOT [[gnu::always_inline]] inline

// A singular search excludes a move and so stores under a key of its own: the position's,
// mixed with the move by a 64-bit linear congruential step.
constexpr Key ExcludedMoveKeyMultiplier = 6364136223846793005ULL;
constexpr Key ExcludedMoveKeyIncrement = 1442695040888963407ULL;

HOT Key nodeKey(const Position& pos, Move excludedMove) {
    if (excludedMove == NoMove)
        return pos.key();
    return pos.key() ^ (Key(excludedMove) * ExcludedMoveKeyMultiplier + ExcludedMoveKeyIncrement);
}

// A node away from the root ends at once on a stop, a draw or the ply limit, or when no line
// from here can beat a mate found nearer the root; otherwise the window narrows to what can.
HOT std::optional<Value> exitBeforeWork(Thread& thread, const Position& pos, const SearchFrame* frame, Value& alpha,
                                        Value& beta) {
    if (stopRequested(thread) || pos.isDraw(frame->ply) || frame->ply >= MaxPly)
        return frame->ply >= MaxPly && !frame->inCheck ? Eval::evaluate(pos, thread.evalCaches) : drawValue(&thread);
    alpha = std::max(matedIn(frame->ply), alpha);
    beta = std::min(mateIn(frame->ply + 1), beta);
    if (alpha >= beta)
        return alpha;
    return std::nullopt;
}

// The frames below the node start clean: the child's PV mark and exclusion, the grandchild's
// killers and (away from the root) its history score.
HOT void prepareChildFrames(SearchFrame* frame, bool rootNode) {
    (frame + 1)->ply = frame->ply + 1;
    (frame + 1)->onPvPath = false;
    (frame + 1)->excludedMove = NoMove;
    (frame + 2)->killers[0] = (frame + 2)->killers[1] = NoMove;
    if (!rootNode)
        (frame + 2)->historyScore = 0;
}

// The node's table entry; at the root the move is the current line's first.
HOT TableProbe probeNodeTable(const Thread& thread, const Position& pos, SearchFrame* frame, bool rootNode) {
    TableProbe tt = probeTable(thread.engine().tt, pos, frame, nodeKey(pos, frame->excludedMove));
    if (rootNode)
        tt.move = thread.rootMoves[thread.multiPvIndex].pv[0];
    tt.moveIsCapture = tt.move && pos.isCaptureOrPromotion(tt.move);
    return tt;
}

// The statistics every node updates: the table hit rate and, on the PV path deep enough, the
// reward of the move that led here in the history of the first plies.
HOT void updateNodeStatistics(Thread& thread, const SearchFrame* frame, const TableProbe& tt, Depth depth,
                              bool priorCapture) {
    const Move previous = (frame - 1)->currentMove;
    if (frame->onPvPath && depth >= ShallowPlyRewardMinDepth && frame->ply - 1 < ShallowPlyHistoryPlies &&
        !priorCapture && isMoveOk(previous))
        thread.histories.shallowPlyHistory[frame->ply - 1][fromTo(previous)].applyBonus(
            historyBonus(depth - ShallowPlyRewardDepthCut));
    thread.ttHitRate = thread.ttHitRate * (HitRateWindow - 1) / HitRateWindow + HitRateScale * tt.hit;
}

// Whether the static evaluation rose since the side's previous move (or the one before when
// that was in check).
HOT bool isImproving(const SearchFrame* frame) {
    return (frame - 2)->staticEval == NoneValue
               ? frame->staticEval > (frame - 4)->staticEval || (frame - 4)->staticEval == NoneValue
               : frame->staticEval > (frame - 2)->staticEval;
}

// Whether the node searches the move: not an excluded one, at the root only the moves of the
// current MultiPV line's group, elsewhere only legal ones.
HOT bool searchesMove(const Thread& thread, const Position& pos, const SearchFrame* frame, Move move, bool rootNode) {
    if (move == frame->excludedMove)
        return false;
    if (!rootNode)
        return pos.isLegal(move);
    const auto first = thread.rootMoves.begin() + thread.multiPvIndex;
    const auto last = thread.rootMoves.begin() + thread.multiPvLast;
    return std::find(first, last, move) != last;
}

// The main thread tells the interface which root move it is on once the search has run a while.
void reportCurrentMove(const Thread& thread, const Position& pos, Move move, Depth depth, int moveCount) {
    const ThreadPool& pool = thread.engine().threads;
    if (thread.index != 0 || thread.engine().time.elapsed(pool.totalNodes()) <= ReportDelayMs)
        return;
    pool.listener().onCurrentMove({depth, move, moveCount + int(thread.multiPvIndex), pos.chess960()});
}

// The history updates of a table cutoff: the table move's reward or penalty, and the
// punishment of an opponent's early move that was refuted at once.
HOT void learnFromTableCutoff(HistoryTables& histories, const Position& pos, SearchFrame* frame, const TableProbe& tt,
                          Value beta, Depth depth, bool priorCapture) {
    if (!tt.move)
        return;
    const Square prevSq = toSquare((frame - 1)->currentMove);
    if (tt.value >= beta) {
        if (!tt.moveIsCapture)
            histories.rewardQuietMove(pos, frame, tt.move, historyBonus(depth), depth);
        if ((frame - 1)->moveCount <= TableCutoffEarlyMoves && !priorCapture)
            updatePairHistories(frame - 1, pos.pieceOn(prevSq), prevSq, -historyBonus(depth + 1));
    } else if (!tt.moveIsCapture) {
        const int penalty = -historyBonus(depth);
        histories.quietHistory[pos.sideToMove()][fromTo(tt.move)].applyBonus(penalty);
        updatePairHistories(frame, pos.movedPiece(tt.move), toSquare(tt.move), penalty);
    }
}

// Tablebase probe of a position the tables cover. Returns the node's value when the result
// settles it; otherwise a PV node keeps the result as a bound (in bestValue and alpha, or in
// maxValue).
std::optional<Value> probeTablebases(Thread& thread, Position& pos, const SearchFrame* frame, const TableProbe& tt,
                                     Depth depth, bool pvNode, Value& alpha, Value beta, Value& bestValue,
                                     Value& maxValue) {
    const Tablebases::ProbeSettings& settings = thread.engine().threads.tablebases;
    const int pieceCount = pos.countAll();
    const bool covered = pieceCount < settings.cardinality ||
                         (pieceCount == settings.cardinality && depth >= settings.probeDepth);
    if (!covered || pos.halfmoveClock() != 0 || pos.canCastle(AnyCastling))
        return std::nullopt;

    Tablebases::ProbeState result;
    const Tablebases::WdlScore wdl = Tablebases::probeWdl(thread.engine().tablebases, pos, &result);
    if (thread.index == 0)
        static_cast<MainThread&>(thread).checkCountdown = 0;  // a probe may have taken a while
    if (result == Tablebases::ProbeFailed)
        return std::nullopt;

    thread.tablebaseHits.fetch_add(1, std::memory_order_relaxed);
    const int drawScore = settings.useRule50 ? 1 : 0;
    Value value;
    Bound bound;
    if (wdl < -drawScore) {
        value = Value(frame->ply - MateInMaxPly + 1);
        bound = BoundUpper;
    } else if (wdl > drawScore) {
        value = Value(MateInMaxPly - 1 - frame->ply);
        bound = BoundLower;
    } else {
        value = Value(TablebaseCursedValue * wdl * drawScore);
        bound = BoundExact;
    }

    if (bound == BoundExact || (bound == BoundLower ? value >= beta : value <= alpha)) {
        thread.engine().tt.save(tt.entry, tt.key, valueToTt(value, frame->ply), frame->onPvPath, bound,
                                std::min(MaxPly - 1, depth + TablebaseStoreDepthBonus), NoMove, NoneValue);
        return value;
    }
    if (pvNode) {
        if (bound == BoundLower) {
            bestValue = value;
            alpha = std::max(alpha, value);
        } else
            maxValue = value;
    }
    return std::nullopt;
}

// The node's static evaluation into frame->staticEval, and the value the pruning below uses
// (a stored value where its bound allows). Also learns from the opponent's last quiet move how
// much it turned the evaluation.
HOT Value staticEvaluation(const NodeContext& ctx, Depth depth, bool priorCapture) {
    Thread& thread = ctx.thread;
    const Position& pos = ctx.pos;
    SearchFrame* const frame = ctx.frame;
    const TableProbe& tt = ctx.tt;
    Value eval = evaluateNode(ctx);
    if (tt.hit) {
        if (eval == DrawValue)
            eval = drawValue(&thread);
        eval = refinedByTable(eval, tt);
    } else
        thread.engine().tt.save(tt.entry, tt.key, NoneValue, frame->onPvPath, BoundNone, DepthNone, NoMove, eval);

    const Move previous = (frame - 1)->currentMove;
    if (isMoveOk(previous) && !(frame - 1)->inCheck && !priorCapture) {
        const int swing = int((frame - 1)->staticEval + frame->staticEval - NullMoveEvalSwing);
        const int bonus = std::clamp(-EvalSwingBonusPerDepth * depth * swing, -EvalSwingBonusLimit, EvalSwingBonusLimit);
        thread.histories.quietHistory[~pos.sideToMove()][fromTo(previous)].applyBonus(bonus);
    }
    return eval;
}

// Null move at a non-PV node: if passing still beats beta, a real move surely does. At high
// depth the cutoff is verified (zugzwang) with this side's null moves disabled for a while.
HOT std::optional<Value> tryNullMove(Thread& thread, Position& pos, SearchFrame* frame, PositionState& st, Value eval,
                                 Value beta, Depth depth, bool improving, bool cutNode) {
    const Color us = pos.sideToMove();
    const bool allowed = (frame - 1)->currentMove != NullMove &&
                         (frame - 1)->historyScore <= NullMoveMaxPreviousHistory &&
                         eval >= beta &&
                         eval >= frame->staticEval &&
                         frame->staticEval >= beta - NullMoveMarginPerDepth * depth -
                                                  NullMoveMarginImproving * improving +
                                                  NullMoveMarginPvPath * frame->onPvPath + NullMoveMarginBase &&
                         frame->excludedMove == NoMove &&
                         pos.nonPawnMaterial(us) &&
                         (frame->ply >= thread.nullMoveMinPly || us != thread.nullMoveColor);
    if (!allowed)
        return std::nullopt;

    const Depth R = (NullMoveReductionBase + NullMoveReductionPerDepth * depth) / NullMoveReductionDivisor +
                    std::min(int(eval - beta) / NullMoveReductionEvalStep, NullMoveReductionMaxEvalPlies);

    frame->currentMove = NullMove;
    frame->pairHistory = thread.histories.nullMoveTable();
    pos.makeNullMove(st);
    thread.evalCaches.pushMove(st);
    thread.engine().tt.prefetch(pos.key());
    Value nullValue = -alphaBeta<NonPvNode>(thread, pos, frame + 1, -beta, -beta + 1, depth - R, !cutNode);
    thread.evalCaches.popMove();
    pos.unmakeNullMove();

    if (nullValue < beta)
        return std::nullopt;
    // An unproven mate from a null move is not trusted.
    if (nullValue >= TbWinInMaxPly)
        nullValue = beta;
    if (thread.nullMoveMinPly || (std::abs(beta) < KnownWinValue && depth < NullMoveVerifyMinDepth))
        return nullValue;

    thread.nullMoveMinPly = frame->ply + NullMoveVerifyPliesNumerator * (depth - R) / NullMoveVerifyPliesDenominator;
    thread.nullMoveColor = us;
    const Value v = alphaBeta<NonPvNode>(thread, pos, frame, beta - 1, beta, depth - R, false);
    thread.nullMoveMinPly = 0;
    if (v >= beta)
        return nullValue;
    return std::nullopt;
}

// ProbCut at a non-PV node: a good capture that beats beta by a margin at reduced depth beats
// it at full depth.
HOT std::optional<Value> tryProbCut(Thread& thread, Position& pos, SearchFrame* frame, PositionState& st,
                                const TableProbe& tt, Value beta, Depth depth, bool improving, bool cutNode) {
    const Value probCutBeta = beta + ProbCutMargin - ProbCutMarginImproving * improving;
    if (depth < ProbCutMinDepth || std::abs(beta) >= TbWinInMaxPly)
        return std::nullopt;
    const bool ttSearchedDeepEnough =
        tt.hit && tt.entry->depth() >= depth - ProbCutTableDepthCut && tt.value != NoneValue;
    if (ttSearchedDeepEnough && tt.value < probCutBeta)
        return std::nullopt;
    if (ttSearchedDeepEnough && tt.moveIsCapture)
        return probCutBeta;

    HistoryTables& histories = thread.histories;
    MoveSelector selector(pos, tt.move, probCutBeta - frame->staticEval, &histories.captureHistory);
    const bool savedPv = frame->onPvPath;
    frame->onPvPath = false;
    int probCutCount = 0;
    for (Move move; (move = selector.nextMove()) != NoMove;) {
        if (probCutCount >= ProbCutMoves + ProbCutMoves * cutNode)
            break;
        if (move == frame->excludedMove || !pos.isLegal(move))
            continue;
        ++probCutCount;

        frame->currentMove = move;
        frame->pairHistory = histories.pairTable(frame->inCheck, true, pos.movedPiece(move), toSquare(move));
        makeSearchMove(pos, move, st, pos.givesCheck(move), thread.evalCaches);
        Value value = -quiescence<NonPvNode>(thread, pos, frame + 1, -probCutBeta, -probCutBeta + 1, 0);
        if (value >= probCutBeta)
            value = -alphaBeta<NonPvNode>(thread, pos, frame + 1, -probCutBeta, -probCutBeta + 1,
                                          depth - ProbCutDepthCut, !cutNode);
        unmakeSearchMove(pos, move, thread.evalCaches);

        if (value >= probCutBeta) {
            if (!ttSearchedDeepEnough)
                thread.engine().tt.save(tt.entry, tt.key, valueToTt(value, frame->ply), savedPv, BoundLower,
                                        depth - ProbCutTableDepthCut, move, frame->staticEval);
            return value;
        }
    }
    frame->onPvPath = savedPv;
    return std::nullopt;
}

// The static evaluation of a node not in check and the pruning it allows: razoring, futility at
// the child, null move and ProbCut. Returns the node's value when one of them settles it. Sets
// `improving`; a PV node without a table move continues shallower.
template <NodeKind Kind>
HOT std::optional<Value> pruneOnStaticEval(const NodeContext& ctx, PositionState& st, Value alpha, Value beta,
                                           Depth& depth, bool& improving, bool cutNode, bool priorCapture) {
    constexpr bool pvNode = Kind == PvNode;
    Thread& thread = ctx.thread;
    Position& pos = ctx.pos;
    SearchFrame* const frame = ctx.frame;
    const TableProbe& tt = ctx.tt;
    const bool rootNode = pvNode && frame->ply == 0;
    const Value eval = staticEvaluation(ctx, depth, priorCapture);

    // Razoring: hopeless at the last ply unless a capture saves it.
    if (!rootNode && depth == 1 && eval <= alpha - RazorMargin)
        return quiescence<Kind>(thread, pos, frame, alpha, beta, 0);

    improving = isImproving(frame);

    // Futility at the child: the opponent is unlikely to recover this much.
    if (!pvNode && depth <= ChildFutilityMaxDepth &&
        eval - ChildFutilityMarginPerDepth * (depth - improving) >= beta && eval < KnownWinValue)
        return eval;

    if (!pvNode)
        if (auto value = tryNullMove(thread, pos, frame, st, eval, beta, depth, improving, cutNode))
            return value;
    if (!pvNode)
        if (auto value = tryProbCut(thread, pos, frame, st, tt, beta, depth, improving, cutNode))
            return value;

    if (pvNode && depth >= PvWithoutTableMoveMinDepth && !tt.move)
        depth -= PvWithoutTableMoveReduction;
    return std::nullopt;
}

// What the pruning, extension and reduction of one move depend on besides the node.
struct MoveFacts {
    Move move;
    Piece movedPiece;
    Square to;
    bool capture;  // or promotion
    bool givesCheck;
};

// Shallow-depth pruning of a move that cannot matter: true when the move is skipped.
HOT bool skipAtShallowDepth(const Position& pos, const SearchFrame* frame, const HistoryTables& histories,
                        const PieceSquareHistory* const pairTables[], const MoveFacts& m, Depth lmrDepth,
                        Depth depth, Value alpha) {
    const auto pair = [&](int back) { return int((*pairTables[back])[m.movedPiece][m.to]); };
    if (!m.capture && !m.givesCheck) {
        // Continuation pruning: both previous moves say this reply is bad.
        const bool goodParent = (frame - 1)->historyScore > 0 || (frame - 1)->moveCount == 1;
        if (lmrDepth < ContinuationPruningDepthBound + goodParent && pair(0) < 0 && pair(1) < 0)
            return true;
        // Futility: far below alpha with a history that does not argue for the move.
        if (lmrDepth <= QuietFutilityMaxDepth &&
            !frame->inCheck &&
            frame->staticEval + QuietFutilityMargin + QuietFutilityMarginPerDepth * lmrDepth <= alpha &&
            pair(0) + pair(1) + pair(3) + pair(5) / QuietFutilityFarPairDivisor < QuietFutilityHistoryBound)
            return true;
        const int seeDepth = QuietSeeBase - std::min(lmrDepth, QuietSeeDepthCap);
        return !pos.seeAtLeast(m.move, Value(-seeDepth * lmrDepth * lmrDepth));
    }
    if (!m.givesCheck && lmrDepth < 1 && histories.captureHistory[m.movedPiece][m.to][typeOf(pos.pieceOn(m.to))] < 0)
        return true;
    return !pos.seeAtLeast(m.move, Value(-CaptureSeeMarginPerDepth * depth));
}

// A move's extension. The singular search may settle the whole node (multi-cut): then
// `cutoff` holds its value.
struct Extension {
    int plies = 0;
    bool singularQuiet = false;  // the singular table move is quiet: the other moves reduce less
    std::optional<Value> cutoff;
};

HOT Extension extensionOf(Thread& thread, Position& pos, SearchFrame* frame, const TableProbe& tt, const MoveFacts& m,
                      Value beta, Depth depth, bool rootNode, bool formerPv, bool cutNode) {
    Extension e;
    const bool singularCandidate = !rootNode &&
                                   depth >= SingularMinDepth &&
                                   m.move == tt.move &&
                                   frame->excludedMove == NoMove &&
                                   std::abs(tt.value) < KnownWinValue &&
                                   (tt.entry->bound() & BoundLower) &&
                                   tt.entry->depth() >= depth - SingularTableDepthCut;
    if (singularCandidate) {
        // Singular: is the table move much better than every other move?
        const Value singularBeta = tt.value - ((formerPv + SingularMarginBase) * depth) / SingularMarginDivisor;
        const Depth singularDepth = (depth - 1 + SingularFormerPvDepthBonus * formerPv) / SingularDepthDivisor;
        frame->excludedMove = m.move;
        Value value = alphaBeta<NonPvNode>(thread, pos, frame, singularBeta - 1, singularBeta, singularDepth, cutNode);
        frame->excludedMove = NoMove;

        if (value < singularBeta) {
            e.plies = 1;
            e.singularQuiet = !tt.moveIsCapture;
        } else if (singularBeta >= beta)
            e.cutoff = singularBeta;  // several moves beat beta
        else if (tt.value >= beta) {
            frame->excludedMove = m.move;
            value = alphaBeta<NonPvNode>(thread, pos, frame, beta - 1, beta,
                                         (depth + MultiCutDepthBonus) / SingularDepthDivisor, cutNode);
            frame->excludedMove = NoMove;
            if (value >= beta)
                e.cutoff = beta;
        }
    } else if (m.givesCheck && ((pos.kingBlockers(~pos.sideToMove()) & fromSquare(m.move)) ||
                                pos.seeAtLeast(m.move, DrawValue)))
        e.plies = 1;
    else if (PieceValues[EndGame][pos.capturedPiece()] > PawnValueEg &&
             pos.nonPawnMaterial() <= EndgameCaptureMaxMaterial)
        e.plies = 1;  // the last capture traded more than a pawn into an endgame

    // An irreversible table move near the fifty-move limit decides whether the game goes on.
    if (m.move == tt.move && pos.halfmoveClock() > ClockExtensionClock &&
        (m.capture || typeOf(m.movedPiece) == Pawn))
        e.plies = ClockExtensionPlies;
    return e;
}

// The quiet move's history sum that the reduction and the child's pruning read.
HOT int quietHistoryScore(const HistoryTables& histories, Color us, const PieceSquareHistory* const pairTables[],
                      const MoveFacts& m) {
    return histories.quietHistory[us][fromTo(m.move)] + (*pairTables[0])[m.movedPiece][m.to] +
           (*pairTables[1])[m.movedPiece][m.to] + (*pairTables[3])[m.movedPiece][m.to] - LmrHistoryOffset;
}

// Everything about the node that the searches of its moves depend on.
struct ReductionContext {
    Color us;
    const PieceSquareHistory* const* pairTables;  // of the frames 1, 2, 4 and 6 plies back
    Depth depth;
    Depth maxNextDepth;  // the deepest a PV child is searched
    bool improving;
    bool rootNode;
    bool pvNode;
    bool formerPv;
    bool cutNode;
    bool ttCapture;
    bool searchedElsewhere;  // another thread is busy with the node
    bool priorCapture;       // the move that led here captured
};

// The moves searched at a node other than its best one, punished when another move proves best.
struct SearchedMoves {
    Move captures[SearchedCapturesKept];
    Move quiets[SearchedQuietsKept];
    int captureCount = 0;
    int quietCount = 0;

    void add(Move move, bool capture) {
        if (capture && captureCount < SearchedCapturesKept)
            captures[captureCount++] = move;
        else if (!capture && quietCount < SearchedQuietsKept)
            quiets[quietCount++] = move;
    }
};

// The move loop's running record: what it searched and found so far.
struct MoveLoop {
    SearchedMoves searched;
    Move bestMove = NoMove;
    Value bestValue = -InfiniteValue;
    Value maxValue = InfiniteValue;  // a PV node's bound from above by the tablebases
    int moveCount = 0;
    bool moveCountPruning = false;
    bool singularQuiet = false;  // a singular table move was quiet: the other moves reduce less
};

// How many plies less than full depth a late move is searched, the move already made (its
// history score, for a quiet move, already in frame->historyScore).
HOT Depth lateMoveReduction(const NodeContext& ctx, const ReductionContext& node, const MoveLoop& loop,
                            const MoveFacts& m, Value alpha) {
    const Thread& thread = ctx.thread;
    const Position& pos = ctx.pos;
    const SearchFrame* const frame = ctx.frame;
    const int moveCount = loop.moveCount;
    Depth r = thread.engine().reductions.reduction(node.improving, node.depth, moveCount);

    if (thread.ttHitRate > LmrHighHitRate)
        r--;
    if (node.searchedElsewhere)
        r++;
    if (frame->onPvPath)
        r -= LmrPvPathReduction;
    if ((node.rootNode || !node.pvNode) && thread.rootDepth >= LmrStableRootMinDepth &&
        thread.bestMoveChangeCount.load(std::memory_order_relaxed) <= LmrStableRootMaxChanges)
        r++;
    if (loop.moveCountPruning && !node.formerPv)
        r++;
    if ((frame - 1)->moveCount > LmrParentMoveCountBound)
        r--;
    if (loop.singularQuiet)
        r--;

    const Piece captured = pos.capturedPiece();
    if (!m.capture) {
        if (node.ttCapture)
            r++;
        if (node.rootNode)
            r += thread.failHighCount * thread.failHighCount * moveCount / LmrRootFailHighDivisor;
        if (node.cutNode)
            r += LmrCutNodeReduction;
        else if (typeOf(m.move) == NormalMove && !pos.seeAtLeast(makeMove(m.to, fromSquare(m.move)), DrawValue))
            r -= LmrEscapeReduction + frame->onPvPath - (typeOf(m.movedPiece) == Pawn);  // the move escaped a capture

        if (frame->historyScore >= LmrHistoryGoodBound && (frame - 1)->historyScore < LmrParentHistoryBadBound)
            r--;
        else if ((frame - 1)->historyScore >= LmrParentHistoryGoodBound && frame->historyScore < LmrHistoryBadBound)
            r++;
        r -= frame->historyScore / LmrHistoryDivisor;
    } else if (!m.givesCheck &&
               frame->staticEval + PieceValues[EndGame][captured] + LmrCaptureFutilityPerDepth * node.depth <= alpha)
        r++;
    return r;
}

// Whether a late move is searched reduced first, the move already made.
HOT bool reducesLateMove(const NodeContext& ctx, const ReductionContext& node, const MoveLoop& loop,
                         const MoveFacts& m, Value alpha) {
    const Thread& thread = ctx.thread;
    const Position& pos = ctx.pos;
    const SearchFrame* const frame = ctx.frame;
    if (node.depth < LmrMinDepth || loop.moveCount <= 1 + LmrRootUnreducedExtraMoves * node.rootNode)
        return false;
    const Piece captured = pos.capturedPiece();
    return !m.capture ||
           loop.moveCountPruning ||
           frame->staticEval + PieceValues[EndGame][captured] <= alpha ||
           node.cutNode ||
           (!node.pvNode && !node.formerPv &&
            thread.histories.captureHistory[m.movedPiece][m.to][typeOf(captured)] < LmrCaptureHistoryBound) ||
           thread.ttHitRate < LmrLowHitRate;
}

// One move's search, the move already made: reduced first when it is late, again at full
// depth when that beats alpha, and with the full window at PV nodes (into the child-line buffer).
template <NodeKind Kind>
HOT Value searchMove(const NodeContext& ctx, const ReductionContext& node, const MoveLoop& loop, const MoveFacts& m,
                     Value alpha, Value beta, Depth newDepth) {
    constexpr bool pvNode = Kind == PvNode;
    Thread& thread = ctx.thread;
    Position& pos = ctx.pos;
    SearchFrame* const frame = ctx.frame;
    const int moveCount = loop.moveCount;
    Value value = -InfiniteValue;
    bool doFullDepth, didLmr;
    if (reducesLateMove(ctx, node, loop, m, alpha)) {
        if (!m.capture)
            frame->historyScore = quietHistoryScore(thread.histories, node.us, node.pairTables, m);
        const Depth r = lateMoveReduction(ctx, node, loop, m, alpha);
        const Depth d = std::clamp(newDepth - r, 1, newDepth);
        value = -alphaBeta<NonPvNode>(thread, pos, frame + 1, -(alpha + 1), -alpha, d, true);
        doFullDepth = value > alpha && d != newDepth;
        didLmr = true;
    } else {
        doFullDepth = !pvNode || moveCount > 1;
        didLmr = false;
    }

    if (doFullDepth) {
        value = -alphaBeta<NonPvNode>(thread, pos, frame + 1, -(alpha + 1), -alpha, newDepth, !node.cutNode);
        if (didLmr && !m.capture)
            updatePairHistories(frame, m.movedPiece, m.to,
                                value > alpha ? historyBonus(newDepth) : -historyBonus(newDepth));
    }

    if (pvNode && (moveCount == 1 || (value > alpha && (node.rootNode || value < beta)))) {
        (frame + 1)->pv = ctx.childPv;
        ctx.childPv[0] = NoMove;
        value = -alphaBeta<PvNode>(thread, pos, frame + 1, -beta, -alpha, std::min(node.maxNextDepth, newDepth), false);
    }
    return value;
}

// The node's end after its move loop: mate or stalemate, the histories, the PV mark and the
// table entry. Returns the node's value.
HOT Value closeNode(const NodeContext& ctx, const ReductionContext& node, const MoveLoop& loop, Value alpha,
                    Value beta) {
    Thread& thread = ctx.thread;
    const Position& pos = ctx.pos;
    SearchFrame* const frame = ctx.frame;
    const SearchedMoves& searched = loop.searched;
    const Move bestMove = loop.bestMove;
    Value bestValue = loop.bestValue;
    const Depth depth = node.depth;
    const Square prevSq = toSquare((frame - 1)->currentMove);
    if (!loop.moveCount)
        bestValue = frame->excludedMove != NoMove ? alpha : frame->inCheck ? matedIn(frame->ply) : DrawValue;
    else if (bestMove)
        thread.histories.recordBestMove(pos, frame, bestMove, bestValue, beta, prevSq, searched.quiets,
                                        searched.quietCount, searched.captures, searched.captureCount, depth);
    else if ((depth >= FailLowRewardMinDepth || node.pvNode) && !node.priorCapture)
        updatePairHistories(frame - 1, pos.pieceOn(prevSq), prevSq, historyBonus(depth));  // the move that made us fail low

    if (node.pvNode)
        bestValue = std::min(bestValue, loop.maxValue);

    if (bestValue <= alpha)
        frame->onPvPath = frame->onPvPath || ((frame - 1)->onPvPath && depth >= PvMarkMinDepth);
    else if (depth >= PvMarkMinDepth)
        frame->onPvPath = frame->onPvPath && (frame + 1)->onPvPath;

    if (frame->excludedMove == NoMove && !(node.rootNode && thread.multiPvIndex))
        thread.engine().tt.save(ctx.tt.entry, ctx.tt.key, valueToTt(bestValue, frame->ply), frame->onPvPath,
                                bestValue >= beta                   ? BoundLower
                                : node.pvNode && bestMove != NoMove ? BoundExact
                                                                    : BoundUpper,
                                depth, bestMove, frame->staticEval);
    return bestValue;
}

// A root move's score and line after its search; moves that did not raise alpha sort last.
HOT void updateRootMove(Thread& thread, const SearchFrame* frame, Move move, Value value, Value alpha, int moveCount) {
    RootMove& rootMove = *std::find(thread.rootMoves.begin(), thread.rootMoves.end(), move);
    if (moveCount == 1 || value > alpha) {
        rootMove.score = value;
        rootMove.selectiveDepth = thread.selectiveDepth;
        rootMove.pv.resize(1);
        for (const Move* m = (frame + 1)->pv; *m != NoMove; ++m)
            rootMove.pv.push_back(*m);
        if (moveCount > 1)
            thread.bestMoveChangeCount.fetch_add(1, std::memory_order_relaxed);
    } else
        rootMove.score = -InfiniteValue;  // keeps it behind the PV moves in the stable sort
}

}  // namespace

template <NodeKind Kind>
Value alphaBeta(Thread& thread, Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth, bool cutNode) {
    constexpr bool pvNode = Kind == PvNode;
    const bool rootNode = pvNode && frame->ply == 0;
    HistoryTables& histories = thread.histories;
    const Depth maxNextDepth = rootNode ? depth : depth + 1;

    // A move ahead repeats a position: the side to move can at least claim the draw.
    if (!rootNode && pos.halfmoveClock() >= RepetitionMinClock && alpha < DrawValue &&
        pos.hasUpcomingRepetition(frame->ply)) {
        alpha = drawValue(&thread);
        if (alpha >= beta)
            return alpha;
    }
    if (depth <= 0)
        return quiescence<Kind>(thread, pos, frame, alpha, beta, 0);

    // Step 1: the node's records, and the exits before any work.
    Move pv[pvNode ? MaxPly + 1 : 1];  // the child's line, kept by PV nodes only
    MoveLoop loop;
    PositionState st;

    const Color us = pos.sideToMove();
    const bool inCheck = pos.checkers();
    const bool priorCapture = pos.capturedPiece() != NoPiece;
    frame->inCheck = inCheck;
    frame->moveCount = 0;

    if (thread.index == 0)
        static_cast<MainThread&>(thread).checkTime();
    if (pvNode && thread.selectiveDepth < frame->ply + 1)
        thread.selectiveDepth = frame->ply + 1;

    if (!rootNode)
        if (auto value = exitBeforeWork(thread, pos, frame, alpha, beta))
            return *value;

    prepareChildFrames(frame, rootNode);
    const Square prevSq = toSquare((frame - 1)->currentMove);

    // Step 2: the transposition table, and the cutoff it allows at non-PV nodes.
    const NodeContext ctx{thread, pos, frame, pv, probeNodeTable(thread, pos, frame, rootNode)};
    const TableProbe& tt = ctx.tt;
    if (frame->excludedMove == NoMove)
        frame->onPvPath = pvNode || (tt.hit && tt.entry->isPv());
    const bool formerPv = frame->onPvPath && !pvNode;
    updateNodeStatistics(thread, frame, tt, depth, priorCapture);

    if (!pvNode && tt.hit && tt.entry->depth() >= depth && tt.value != NoneValue &&
        (tt.entry->bound() & (tt.value >= beta ? BoundLower : BoundUpper))) {
        learnFromTableCutoff(histories, pos, frame, tt, beta, depth, priorCapture);
        if (pos.halfmoveClock() < TableCutoffMaxClock)
            return tt.value;
    }

    // Step 3: tablebases.
    if (!rootNode && thread.engine().threads.tablebases.cardinality)
        if (auto value = probeTablebases(thread, pos, frame, tt, depth, pvNode, alpha, beta, loop.bestValue,
                                          loop.maxValue))
            return *value;

    // Step 4: the static evaluation and the pruning it allows; none of it applies in check.
    bool improving = false;
    if (inCheck)
        frame->staticEval = NoneValue;
    else if (auto value = pruneOnStaticEval<Kind>(ctx, st, alpha, beta, depth, improving, cutNode, priorCapture))
        return *value;

    // Step 5: the move loop.
    const PieceSquareHistory* pairTables[PairTablePlies] = {(frame - 1)->pairHistory, (frame - 2)->pairHistory, nullptr,
                                               (frame - 4)->pairHistory, nullptr, (frame - 6)->pairHistory};
    const Move counterMove = histories.counterMoves[pos.pieceOn(prevSq)][prevSq];
    MoveSelector selector(pos, tt.move, depth, &histories.quietHistory, &histories.shallowPlyHistory,
                          &histories.captureHistory, pairTables, counterMove, frame->killers, frame->ply);

    Value value = loop.bestValue;
    BusyMark busyMark(thread.engine().busyMarks, &thread, pos.key(), frame->ply);
    const ReductionContext node{us,       pairTables, depth,   maxNextDepth,     improving,
                                rootNode, pvNode,     formerPv, cutNode,         tt.moveIsCapture,
                                busyMark.searchedElsewhere, priorCapture};

    for (Move move; (move = selector.nextMove(loop.moveCountPruning)) != NoMove;) {
        // 5a: which moves count.
        if (!searchesMove(thread, pos, frame, move, rootNode))
            continue;
        frame->moveCount = ++loop.moveCount;
        // Early, so that the pruning and extension tests below hide the memory latency.
        thread.engine().tt.prefetch(pos.keyAfter(move));
        if (rootNode)
            reportCurrentMove(thread, pos, move, depth, loop.moveCount);
        if (pvNode)
            (frame + 1)->pv = nullptr;

        const MoveFacts m{move, pos.movedPiece(move), toSquare(move), pos.isCaptureOrPromotion(move),
                          pos.givesCheck(move)};
        Depth newDepth = depth - 1;

        // 5b: pruning at shallow depth.
        if (!rootNode && pos.nonPawnMaterial(us) && loop.bestValue > TbLossInMaxPly) {
            loop.moveCountPruning =
                loop.moveCount >= (MoveCountPruningBase + depth * depth) / (MoveCountPruningDivisor - improving);
            const int lmrDepth =
                std::max(newDepth - thread.engine().reductions.reduction(improving, depth, loop.moveCount), 0);
            if (skipAtShallowDepth(pos, frame, histories, pairTables, m, lmrDepth, depth, alpha))
                continue;
        }

        // 5c: extensions.
        const Extension extension = extensionOf(thread, pos, frame, tt, m, beta, depth, rootNode, formerPv, cutNode);
        if (extension.cutoff)
            return *extension.cutoff;
        loop.singularQuiet = loop.singularQuiet || extension.singularQuiet;
        newDepth += extension.plies;

        // 5d: the move's search.
        frame->currentMove = move;
        frame->pairHistory = histories.pairTable(inCheck, m.capture, m.movedPiece, m.to);
        makeSearchMove(pos, move, st, m.givesCheck, thread.evalCaches);
        value = searchMove<Kind>(ctx, node, loop, m, alpha, beta, newDepth);
        unmakeSearchMove(pos, move, thread.evalCaches);

        // 5e: what the result means for the node.
        if (stopRequested(thread))
            return DrawValue;
        if (rootNode)
            updateRootMove(thread, frame, move, value, alpha, loop.moveCount);

        if (value > loop.bestValue) {
            loop.bestValue = value;
            if (value > alpha) {
                loop.bestMove = move;
                if (pvNode && !rootNode)
                    updatePv(frame->pv, move, (frame + 1)->pv);
                if (pvNode && value < beta)
                    alpha = value;
                else {
                    frame->historyScore = 0;
                    break;
                }
            }
        }

        if (move != loop.bestMove)
            loop.searched.add(move, m.capture);
    }

    // Step 6: what the node learnt, and its value.
    return closeNode(ctx, node, loop, alpha, beta);
}

template Value alphaBeta<PvNode>(Thread&, Position&, SearchFrame*, Value, Value, Depth, bool);
template Value alphaBeta<NonPvNode>(Thread&, Position&, SearchFrame*, Value, Value, Depth, bool);
