// The quiescence search: captures (and quiet checks at its first ply, all evasions in check)
// until the position is quiet, from a stand-pat value.
#include <algorithm>

#include "eval/evaluate.h"
#include "search/engine.h"
#include "search/move_selector.h"
#include "search/node_context.h"
#include "search/search.h"
#include "search/search_tuning.h"
#include "search/thread.h"
#include "search/transposition_table.h"
#include "search/tt_value.h"

template <NodeKind Kind>
Value quiescence(Thread& thread, Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth) {
    constexpr bool pvNode = Kind == PvNode;

    Move pv[pvNode ? MaxPly + 1 : 1];  // the child's line, kept by PV nodes only
    PositionState st;
    Value oldAlpha = alpha;
    if (pvNode) {
        (frame + 1)->pv = pv;
        frame->pv[0] = NoMove;
    }

    HistoryTables& histories = thread.histories;
    const Color us = pos.sideToMove();
    (frame + 1)->ply = frame->ply + 1;
    const bool inCheck = pos.checkers();
    Move bestMove = NoMove;
    int moveCount = 0;

    if (pos.isDraw(frame->ply) || frame->ply >= MaxPly)
        return frame->ply >= MaxPly && !inCheck ? Eval::evaluate(pos, thread.evalCaches) : DrawValue;

    // Only two depths are stored, so entries with or without quiet checks are told apart.
    const Depth ttDepth = inCheck || depth >= DepthQsChecks ? DepthQsChecks : DepthQsNoChecks;

    // No move is ever excluded here: the key is the position's own.
    const NodeContext ctx{thread, pos, frame, pv, probeTable(thread.engine().tt, pos, frame, pos.key())};
    const TableProbe& tt = ctx.tt;
    const bool pvHit = tt.hit && tt.entry->isPv();

    if (!pvNode && tt.hit && tt.entry->depth() >= ttDepth && tt.value != NoneValue &&
        (tt.entry->bound() & (tt.value >= beta ? BoundLower : BoundUpper)))
        return tt.value;

    // Stand pat: the side to move need not capture.
    Value bestValue, futilityBase;
    if (inCheck) {
        frame->staticEval = NoneValue;
        bestValue = futilityBase = -InfiniteValue;
    } else {
        bestValue = refinedByTable(evaluateNode(ctx), tt);
        if (bestValue >= beta) {
            if (!tt.hit)
                thread.engine().tt.save(tt.entry, tt.key, valueToTt(bestValue, frame->ply), false, BoundLower,
                                        DepthNone, NoMove, frame->staticEval);
            return bestValue;
        }
        if (pvNode && bestValue > alpha)
            alpha = bestValue;
        futilityBase = bestValue + SearchTuning::QsFutilityMargin;
    }

    const PieceSquareHistory* pairTables[PairTablePlies] = {(frame - 1)->pairHistory, (frame - 2)->pairHistory, nullptr,
                                               (frame - 4)->pairHistory, nullptr, (frame - 6)->pairHistory};
    MoveSelector selector(pos, tt.move, depth, &histories.quietHistory, &histories.captureHistory, pairTables,
                          toSquare((frame - 1)->currentMove));

    for (Move move; (move = selector.nextMove()) != NoMove;) {
        const bool givesCheck = pos.givesCheck(move);
        const bool captureOrPromotion = pos.isCaptureOrPromotion(move);
        const Piece movedPiece = pos.movedPiece(move);
        const Square to = toSquare(move);
        ++moveCount;

        // Futility: captures that cannot lift the score to alpha even with their victim.
        if (bestValue > TbLossInMaxPly && !givesCheck && futilityBase > -KnownWinValue &&
            !(typeOf(movedPiece) == Pawn && relativeRank(us, to) >= Rank6)) {
            if (moveCount > SearchTuning::QsFutilityMoveLimit)
                continue;

            const Value futilityValue = futilityBase + PieceValues[EndGame][pos.pieceOn(to)];
            if (futilityValue <= alpha) {
                bestValue = std::max(bestValue, futilityValue);
                continue;
            }
            if (futilityBase <= alpha && !pos.seeAtLeast(move, Value(1))) {
                bestValue = std::max(bestValue, futilityBase);
                continue;
            }
        }

        // Moves that lose material are skipped once a score that is not lost is known.
        if (bestValue > TbLossInMaxPly && !pos.seeAtLeast(move, DrawValue))
            continue;

        thread.engine().tt.prefetch(pos.keyAfter(move));

        if (!pos.isLegal(move)) {
            --moveCount;
            continue;
        }

        // Counter-move pruning: a quiet check (or evasion) that both previous moves dislike.
        if (!captureOrPromotion && bestValue > TbLossInMaxPly && (*pairTables[0])[movedPiece][to] < 0 &&
            (*pairTables[1])[movedPiece][to] < 0)
            continue;

        frame->currentMove = move;
        frame->pairHistory = histories.pairTable(inCheck, captureOrPromotion, movedPiece, to);
        makeSearchMove(pos, move, st, givesCheck, thread.evalCaches);
        const Value value = -quiescence<Kind>(thread, pos, frame + 1, -beta, -alpha, depth - 1);
        unmakeSearchMove(pos, move, thread.evalCaches);

        if (value > bestValue) {
            bestValue = value;
            if (value > alpha) {
                bestMove = move;
                if (pvNode)
                    updatePv(frame->pv, move, (frame + 1)->pv);
                if (pvNode && value < beta)
                    alpha = value;
                else
                    break;
            }
        }
    }

    if (inCheck && bestValue == -InfiniteValue)
        return matedIn(frame->ply);

    thread.engine().tt.save(tt.entry, tt.key, valueToTt(bestValue, frame->ply), pvHit,
                            bestValue >= beta                ? BoundLower
                            : pvNode && bestValue > oldAlpha ? BoundExact
                                                             : BoundUpper,
                            ttDepth, bestMove, frame->staticEval);

    return bestValue;
}

template Value quiescence<PvNode>(Thread&, Position&, SearchFrame*, Value, Value, Depth);
template Value quiescence<NonPvNode>(Thread&, Position&, SearchFrame*, Value, Value, Depth);
