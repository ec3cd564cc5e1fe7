#include "search/search.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>

#include "board/move_text.h"
#include "eval/evaluate.h"
#include "platform/sync_output.h"
#include "search/move_selector.h"
#include "search/reductions.h"
#include "search/thread.h"
#include "search/time_manager.h"
#include "search/transposition_table.h"
#include "search/tt_value.h"
#include "tablebases/tablebases.h"

namespace {

// Which thread is searching which node near the root. A second thread arriving at a node
// that another one is busy with reduces its late moves a little more, so that the threads
// spread over different subtrees. Relaxed atomics: a stale read only shifts one reduction.
struct BusyEntry {
    std::atomic<const Thread*> thread{nullptr};
    std::atomic<Key> key{0};
};

BusyEntry BusyMarks[1024];

constexpr int BusyMarkPlies = 8;

class BusyMark {
public:
    BusyMark(const Thread* thread, Key key, int ply) {
        if (ply >= BusyMarkPlies)
            return;
        entry = &BusyMarks[key & 1023];
        const Thread* holder = entry->thread.load(std::memory_order_relaxed);
        if (!holder) {
            entry->thread.store(thread, std::memory_order_relaxed);
            entry->key.store(key, std::memory_order_relaxed);
            owned = true;
        } else if (holder != thread && entry->key.load(std::memory_order_relaxed) == key)
            searchedElsewhere = true;
    }
    ~BusyMark() {
        if (owned)
            entry->thread.store(nullptr, std::memory_order_relaxed);
    }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

    bool searchedElsewhere = false;

private:
    BusyEntry* entry = nullptr;
    bool owned = false;
};

bool stopRequested() { return Threads.stop.load(std::memory_order_relaxed); }

}  // namespace

template <NodeKind Kind>
Value alphaBeta(Thread& thread, Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth, bool cutNode) {
    constexpr bool pvNode = Kind == PvNode;
    const bool rootNode = pvNode && frame->ply == 0;
    Thread* thisThread = &thread;
    HistoryTables& histories = thisThread->histories;

    const Depth maxNextDepth = rootNode ? depth : depth + 1;

    // A move ahead repeats a position: the side to move can at least claim the draw.
    if (!rootNode && pos.halfmoveClock() >= 3 && alpha < DrawValue && pos.hasUpcomingRepetition(frame->ply)) {
        alpha = drawValue(thisThread);
        if (alpha >= beta)
            return alpha;
    }

    if (depth <= 0)
        return quiescence<Kind>(thread, pos, frame, alpha, beta, 0);

    Move pv[pvNode ? MaxPly + 1 : 1];  // the child's line, kept by PV nodes only
    Move capturesSearched[32];
    Move quietsSearched[64];
    int captureCount = 0, quietCount = 0;
    PositionState st;

    const Color us = pos.sideToMove();
    const bool inCheck = pos.checkers();
    const bool priorCapture = pos.capturedPiece() != NoPiece;
    frame->inCheck = inCheck;
    int moveCount = frame->moveCount = 0;
    Value bestValue = -InfiniteValue;
    Value maxValue = InfiniteValue;

    if (thisThread->index == 0)
        static_cast<MainThread*>(thisThread)->checkTime();

    if (pvNode && thisThread->selectiveDepth < frame->ply + 1)
        thisThread->selectiveDepth = frame->ply + 1;

    if (!rootNode) {
        if (stopRequested() || pos.isDraw(frame->ply) || frame->ply >= MaxPly)
            return frame->ply >= MaxPly && !inCheck ? Eval::evaluate(pos, thread.evalCaches) : drawValue(thisThread);

        // No line from here can beat a mate found nearer the root.
        alpha = std::max(matedIn(frame->ply), alpha);
        beta = std::min(mateIn(frame->ply + 1), beta);
        if (alpha >= beta)
            return alpha;
    }

    (frame + 1)->ply = frame->ply + 1;
    (frame + 1)->onPvPath = false;
    (frame + 1)->excludedMove = NoMove;
    (frame + 2)->killers[0] = (frame + 2)->killers[1] = NoMove;
    if (!rootNode)
        (frame + 2)->historyScore = 0;
    Move bestMove = NoMove;
    const Square prevSq = toSquare((frame - 1)->currentMove);

    // Transposition table. A singular search excludes a move and so gets its own key.
    const Move excludedMove = frame->excludedMove;
    const Key posKey =
        excludedMove == NoMove
            ? pos.key()
            : pos.key() ^ (Key(excludedMove) * 6364136223846793005ULL + 1442695040888963407ULL);
    bool ttHit;
    TranspositionEntry* tte = TT.probe(posKey, ttHit);
    frame->ttFound = ttHit;
    const Value ttValue = ttHit ? valueFromTt(tte->value(), frame->ply, pos.halfmoveClock()) : NoneValue;
    const Move ttMove = rootNode ? thisThread->rootMoves[thisThread->multiPvIndex].pv[0]
                        : ttHit  ? tte->move()
                                 : NoMove;
    const bool ttCapture = ttMove && pos.isCaptureOrPromotion(ttMove);
    if (excludedMove == NoMove)
        frame->onPvPath = pvNode || (ttHit && tte->isPv());
    const bool formerPv = frame->onPvPath && !pvNode;

    if (frame->onPvPath && depth > 12 && frame->ply - 1 < 4 && !priorCapture && isMoveOk((frame - 1)->currentMove))
        histories.shallowPlyHistory[frame->ply - 1][fromTo((frame - 1)->currentMove)].applyBonus(
            historyBonus(depth - 5));

    thisThread->ttHitRate = thisThread->ttHitRate * 4095 / 4096 + 1024 * ttHit;

    if (!pvNode && ttHit && tte->depth() >= depth && ttValue != NoneValue &&
        (tte->bound() & (ttValue >= beta ? BoundLower : BoundUpper))) {
        if (ttMove) {
            if (ttValue >= beta) {
                if (!ttCapture)
                    histories.rewardQuietMove(pos, frame, ttMove, historyBonus(depth), depth);
                // The opponent's early move was refuted at once.
                if ((frame - 1)->moveCount <= 2 && !priorCapture)
                    updatePairHistories(frame - 1, pos.pieceOn(prevSq), prevSq, -historyBonus(depth + 1));
            } else if (!ttCapture) {
                const int penalty = -historyBonus(depth);
                histories.quietHistory[us][fromTo(ttMove)].applyBonus(penalty);
                updatePairHistories(frame, pos.movedPiece(ttMove), toSquare(ttMove), penalty);
            }
        }
        // Near the fifty-move limit the stored value may miss the coming draw.
        if (pos.halfmoveClock() < 90)
            return ttValue;
    }

    // Tablebases.
    if (!rootNode && Threads.tablebases.cardinality) {
        const int pieceCount = pos.countAll();
        if ((pieceCount < Threads.tablebases.cardinality ||
             (pieceCount == Threads.tablebases.cardinality && depth >= Threads.tablebases.probeDepth)) &&
            pos.halfmoveClock() == 0 && !pos.canCastle(AnyCastling)) {
            Tablebases::ProbeState result;
            const Tablebases::WdlScore wdl = Tablebases::probeWdl(pos, &result);
            if (thisThread->index == 0)
                static_cast<MainThread*>(thisThread)->checkCountdown = 0;

            if (result != Tablebases::ProbeFailed) {
                thisThread->tablebaseHits.fetch_add(1, std::memory_order_relaxed);
                const int drawScore = Threads.tablebases.useRule50 ? 1 : 0;
                Value value;
                Bound bound;
                if (wdl < -drawScore) {
                    value = Value(frame->ply - MateInMaxPly + 1);
                    bound = BoundUpper;
                } else if (wdl > drawScore) {
                    value = Value(MateInMaxPly - 1 - frame->ply);
                    bound = BoundLower;
                } else {
                    value = Value(2 * wdl * drawScore);
                    bound = BoundExact;
                }

                if (bound == BoundExact || (bound == BoundLower ? value >= beta : value <= alpha)) {
                    TT.save(tte, posKey, valueToTt(value, frame->ply), frame->onPvPath, bound,
                            std::min(MaxPly - 1, depth + 6), NoMove, NoneValue);
                    return value;
                }
                if (pvNode) {
                    if (bound == BoundLower) {
                        bestValue = value;
                        alpha = std::max(alpha, value);
                    } else
                        maxValue = value;
                }
            }
        }
    }

    // Static evaluation and the pruning it allows; none of it applies in check.
    Value eval = NoneValue;
    bool improving = false;
    if (inCheck)
        frame->staticEval = NoneValue;
    else {
        if (ttHit) {
            frame->staticEval = eval = tte->eval();
            if (eval == NoneValue)
                frame->staticEval = eval = Eval::evaluate(pos, thread.evalCaches);
            if (eval == DrawValue)
                eval = drawValue(thisThread);
            if (ttValue != NoneValue && (tte->bound() & (ttValue > eval ? BoundLower : BoundUpper)))
                eval = ttValue;
        } else {
            frame->staticEval = eval = freshStaticEval(pos, frame, thread.evalCaches);
            TT.save(tte, posKey, NoneValue, frame->onPvPath, BoundNone, DepthNone, NoMove, eval);
        }

        // The opponent's last move turned the evaluation: learn which quiet moves do that.
        if (isMoveOk((frame - 1)->currentMove) && !(frame - 1)->inCheck && !priorCapture) {
            const int bonus =
                std::clamp(-4 * depth * int((frame - 1)->staticEval + frame->staticEval - NullMoveEvalSwing), -1000, 1000);
            histories.quietHistory[~us][fromTo((frame - 1)->currentMove)].applyBonus(bonus);
        }

        // Razoring: hopeless at the last ply unless a capture saves it.
        if (!rootNode && depth == 1 && eval <= alpha - 510)
            return quiescence<Kind>(thread, pos, frame, alpha, beta, 0);

        improving = (frame - 2)->staticEval == NoneValue
                        ? frame->staticEval > (frame - 4)->staticEval || (frame - 4)->staticEval == NoneValue
                        : frame->staticEval > (frame - 2)->staticEval;

        // Futility at the child: the opponent is unlikely to recover this much.
        if (!pvNode && depth < 8 && eval - 234 * (depth - improving) >= beta && eval < KnownWinValue)
            return eval;

        // Null move: if passing still beats beta, a real move surely does.
        if (!pvNode && (frame - 1)->currentMove != NullMove && (frame - 1)->historyScore <= 22976 && eval >= beta &&
            eval >= frame->staticEval &&
            frame->staticEval >= beta - 30 * depth - 28 * improving + 84 * frame->onPvPath + 168 &&
            excludedMove == NoMove && pos.nonPawnMaterial(us) &&
            (frame->ply >= thisThread->nullMoveMinPly || us != thisThread->nullMoveColor)) {
            const Depth R = (1015 + 85 * depth) / 256 + std::min(int(eval - beta) / 191, 3);

            frame->currentMove = NullMove;
            frame->pairHistory = histories.nullMoveTable();
            pos.makeNullMove(st);
            TT.prefetch(pos.key());
            Value nullValue = -alphaBeta<NonPvNode>(thread, pos, frame + 1, -beta, -beta + 1, depth - R, !cutNode);
            pos.unmakeNullMove();

            if (nullValue >= beta) {
                // An unproven mate from a null move is not trusted.
                if (nullValue >= TbWinInMaxPly)
                    nullValue = beta;
                if (thisThread->nullMoveMinPly || (std::abs(beta) < KnownWinValue && depth < 14))
                    return nullValue;

                // Verify at high depth (zugzwang) with null moves of this side disabled for a while.
                thisThread->nullMoveMinPly = frame->ply + 3 * (depth - R) / 4;
                thisThread->nullMoveColor = us;
                const Value v = alphaBeta<NonPvNode>(thread, pos, frame, beta - 1, beta, depth - R, false);
                thisThread->nullMoveMinPly = 0;
                if (v >= beta)
                    return nullValue;
            }
        }

        // ProbCut: a good capture that beats beta by a margin at reduced depth beats it at full.
        const Value probCutBeta = beta + 183 - 49 * improving;
        if (!pvNode && depth > 4 && std::abs(beta) < TbWinInMaxPly) {
            const bool ttSearchedDeepEnough = ttHit && tte->depth() >= depth - 3 && ttValue != NoneValue;
            if (!(ttSearchedDeepEnough && ttValue < probCutBeta)) {
                if (ttSearchedDeepEnough && ttCapture)
                    return probCutBeta;

                MoveSelector selector(pos, ttMove, probCutBeta - frame->staticEval, &histories.captureHistory);
                const bool savedPv = frame->onPvPath;
                frame->onPvPath = false;
                int probCutCount = 0;
                for (Move move; (move = selector.nextMove()) != NoMove;) {
                    if (probCutCount >= 2 + 2 * cutNode)
                        break;
                    if (move == excludedMove || !pos.isLegal(move))
                        continue;
                    ++probCutCount;

                    frame->currentMove = move;
                    frame->pairHistory = histories.pairTable(inCheck, true, pos.movedPiece(move), toSquare(move));
                    makeSearchMove(pos, move, st, pos.givesCheck(move), thread.evalCaches);
                    Value value = -quiescence<NonPvNode>(thread, pos, frame + 1, -probCutBeta, -probCutBeta + 1, 0);
                    if (value >= probCutBeta)
                        value = -alphaBeta<NonPvNode>(thread, pos, frame + 1, -probCutBeta, -probCutBeta + 1, depth - 4,
                                                      !cutNode);
                    pos.unmakeMove(move);

                    if (value >= probCutBeta) {
                        if (!ttSearchedDeepEnough)
                            TT.save(tte, posKey, valueToTt(value, frame->ply), savedPv, BoundLower, depth - 3, move,
                                    frame->staticEval);
                        return value;
                    }
                }
                frame->onPvPath = savedPv;
            }
        }

        // A PV node without a table move is searched shallower first.
        if (pvNode && depth >= 6 && !ttMove)
            depth -= 2;
    }

    // The move loop.
    const PieceSquareHistory* pairTables[6] = {(frame - 1)->pairHistory, (frame - 2)->pairHistory, nullptr,
                                               (frame - 4)->pairHistory, nullptr, (frame - 6)->pairHistory};
    const Move counterMove = histories.counterMoves[pos.pieceOn(prevSq)][prevSq];
    MoveSelector selector(pos, ttMove, depth, &histories.quietHistory, &histories.shallowPlyHistory,
                          &histories.captureHistory, pairTables, counterMove, frame->killers, frame->ply);

    Value value = bestValue;
    bool singularQuietLmr = false;
    bool moveCountPruning = false;
    BusyMark busyMark(thisThread, pos.key(), frame->ply);

    for (Move move; (move = selector.nextMove(moveCountPruning)) != NoMove;) {
        if (move == excludedMove)
            continue;
        if (rootNode) {
            // Only the moves of the current MultiPV line's group are searched here.
            auto first = thisThread->rootMoves.begin() + thisThread->multiPvIndex;
            auto last = thisThread->rootMoves.begin() + thisThread->multiPvLast;
            if (std::find(first, last, move) == last)
                continue;
        } else if (!pos.isLegal(move))
            continue;

        frame->moveCount = ++moveCount;
        // Early, so that the pruning and extension tests below hide the memory latency.
        TT.prefetch(pos.keyAfter(move));

        if (rootNode && thisThread->index == 0 && Time.elapsed(Threads.totalNodes()) > 3000)
            std::cout << SyncOutput::Lock << "info depth " << depth << " currmove "
                      << moveToText(move, pos.chess960()) << " currmovenumber "
                      << moveCount + thisThread->multiPvIndex << std::endl
                      << SyncOutput::Unlock;
        if (pvNode)
            (frame + 1)->pv = nullptr;

        int extension = 0;
        const bool capture = pos.isCaptureOrPromotion(move);
        const Piece movedPiece = pos.movedPiece(move);
        const Square to = toSquare(move);
        const bool givesCheck = pos.givesCheck(move);
        Depth newDepth = depth - 1;

        // Shallow-depth pruning.
        if (!rootNode && pos.nonPawnMaterial(us) && bestValue > TbLossInMaxPly) {
            moveCountPruning = moveCount >= (3 + depth * depth) / (2 - improving);
            const int lmrDepth = std::max(newDepth - reduction(improving, depth, moveCount), 0);

            if (!capture && !givesCheck) {
                // Continuation pruning: both previous moves say this reply is bad.
                if (lmrDepth < 4 + ((frame - 1)->historyScore > 0 || (frame - 1)->moveCount == 1) &&
                    (*pairTables[0])[movedPiece][to] < 0 && (*pairTables[1])[movedPiece][to] < 0)
                    continue;

                if (lmrDepth < 7 && !inCheck && frame->staticEval + 266 + 170 * lmrDepth <= alpha &&
                    (*pairTables[0])[movedPiece][to] + (*pairTables[1])[movedPiece][to] +
                            (*pairTables[3])[movedPiece][to] + (*pairTables[5])[movedPiece][to] / 2 <
                        27376)
                    continue;

                if (!pos.seeAtLeast(move, Value(-(30 - std::min(lmrDepth, 18)) * lmrDepth * lmrDepth)))
                    continue;
            } else {
                if (!givesCheck && lmrDepth < 1 &&
                    histories.captureHistory[movedPiece][to][typeOf(pos.pieceOn(to))] < 0)
                    continue;
                if (!pos.seeAtLeast(move, Value(-213 * depth)))
                    continue;
            }
        }

        // Extensions.
        if (!rootNode && depth >= 7 && move == ttMove && excludedMove == NoMove && std::abs(ttValue) < KnownWinValue &&
            (tte->bound() & BoundLower) && tte->depth() >= depth - 3) {
            // Singular: is the table move much better than every other move?
            const Value singularBeta = ttValue - ((formerPv + 4) * depth) / 2;
            const Depth singularDepth = (depth - 1 + 3 * formerPv) / 2;
            frame->excludedMove = move;
            value = alphaBeta<NonPvNode>(thread, pos, frame, singularBeta - 1, singularBeta, singularDepth, cutNode);
            frame->excludedMove = NoMove;

            if (value < singularBeta) {
                extension = 1;
                singularQuietLmr = !ttCapture;
            } else if (singularBeta >= beta)
                return singularBeta;  // several moves beat beta: multi-cut
            else if (ttValue >= beta) {
                frame->excludedMove = move;
                value = alphaBeta<NonPvNode>(thread, pos, frame, beta - 1, beta, (depth + 3) / 2, cutNode);
                frame->excludedMove = NoMove;
                if (value >= beta)
                    return beta;
            }
        } else if (givesCheck && ((pos.kingBlockers(~us) & fromSquare(move)) || pos.seeAtLeast(move, DrawValue)))
            extension = 1;
        else if (PieceValues[EndGame][pos.capturedPiece()] > PawnValueEg && pos.nonPawnMaterial() <= 2 * RookValueMg)
            extension = 1;  // the last capture traded more than a pawn into an endgame

        // An irreversible table move near the fifty-move limit decides whether the game goes on.
        if (move == ttMove && pos.halfmoveClock() > 80 && (capture || typeOf(movedPiece) == Pawn))
            extension = 2;
        newDepth += extension;

        frame->currentMove = move;
        frame->pairHistory = histories.pairTable(inCheck, capture, movedPiece, to);
        makeSearchMove(pos, move, st, givesCheck, thread.evalCaches);

        // Late-move reductions.
        bool doFullDepth, didLmr;
        const Piece captured = pos.capturedPiece();
        if (depth >= 3 && moveCount > 1 + 2 * rootNode &&
            (!capture || moveCountPruning || frame->staticEval + PieceValues[EndGame][captured] <= alpha || cutNode ||
             (!pvNode && !formerPv && histories.captureHistory[movedPiece][to][typeOf(captured)] < 4506) ||
             thisThread->ttHitRate < 432 * 4096)) {
            Depth r = reduction(improving, depth, moveCount);

            if (thisThread->ttHitRate > 537 * 4096)
                r--;
            if (busyMark.searchedElsewhere)
                r++;
            if (frame->onPvPath)
                r -= 2;
            if ((rootNode || !pvNode) && thisThread->rootDepth > 10 &&
                thisThread->bestMoveChangeCount.load(std::memory_order_relaxed) <= 2)
                r++;
            if (moveCountPruning && !formerPv)
                r++;
            if ((frame - 1)->moveCount > 13)
                r--;
            if (singularQuietLmr)
                r--;

            if (!capture) {
                if (ttCapture)
                    r++;
                if (rootNode)
                    r += thisThread->failHighCount * thisThread->failHighCount * moveCount / 512;
                if (cutNode)
                    r += 2;
                else if (typeOf(move) == NormalMove && !pos.seeAtLeast(makeMove(to, fromSquare(move)), DrawValue))
                    r -= 2 + frame->onPvPath - (typeOf(movedPiece) == Pawn);  // the move escaped a capture

                frame->historyScore = histories.quietHistory[us][fromTo(move)] + (*pairTables[0])[movedPiece][to] +
                                      (*pairTables[1])[movedPiece][to] + (*pairTables[3])[movedPiece][to] - 5287;
                if (frame->historyScore >= -105 && (frame - 1)->historyScore < -103)
                    r--;
                else if ((frame - 1)->historyScore >= -122 && frame->historyScore < -129)
                    r++;
                r -= frame->historyScore / 14884;
            } else if (!givesCheck && frame->staticEval + PieceValues[EndGame][captured] + 210 * depth <= alpha)
                r++;

            const Depth d = std::clamp(newDepth - r, 1, newDepth);
            value = -alphaBeta<NonPvNode>(thread, pos, frame + 1, -(alpha + 1), -alpha, d, true);
            doFullDepth = value > alpha && d != newDepth;
            didLmr = true;
        } else {
            doFullDepth = !pvNode || moveCount > 1;
            didLmr = false;
        }

        if (doFullDepth) {
            value = -alphaBeta<NonPvNode>(thread, pos, frame + 1, -(alpha + 1), -alpha, newDepth, !cutNode);
            if (didLmr && !capture)
                updatePairHistories(frame, movedPiece, to,
                                    value > alpha ? historyBonus(newDepth) : -historyBonus(newDepth));
        }

        if (pvNode && (moveCount == 1 || (value > alpha && (rootNode || value < beta)))) {
            (frame + 1)->pv = pv;
            pv[0] = NoMove;
            value = -alphaBeta<PvNode>(thread, pos, frame + 1, -beta, -alpha, std::min(maxNextDepth, newDepth), false);
        }

        pos.unmakeMove(move);

        if (stopRequested())
            return DrawValue;

        if (rootNode) {
            RootMove& rootMove = *std::find(thisThread->rootMoves.begin(), thisThread->rootMoves.end(), move);
            if (moveCount == 1 || value > alpha) {
                rootMove.score = value;
                rootMove.selectiveDepth = thisThread->selectiveDepth;
                rootMove.pv.resize(1);
                for (const Move* m = (frame + 1)->pv; *m != NoMove; ++m)
                    rootMove.pv.push_back(*m);
                if (moveCount > 1)
                    thisThread->bestMoveChangeCount.fetch_add(1, std::memory_order_relaxed);
            } else
                rootMove.score = -InfiniteValue;  // keeps it behind the PV moves in the stable sort
        }

        if (value > bestValue) {
            bestValue = value;
            if (value > alpha) {
                bestMove = move;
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

        if (move != bestMove) {
            if (capture && captureCount < 32)
                capturesSearched[captureCount++] = move;
            else if (!capture && quietCount < 64)
                quietsSearched[quietCount++] = move;
        }
    }

    if (!moveCount)
        bestValue = excludedMove != NoMove ? alpha : inCheck ? matedIn(frame->ply) : DrawValue;
    else if (bestMove)
        histories.recordBestMove(pos, frame, bestMove, bestValue, beta, prevSq, quietsSearched, quietCount,
                                 capturesSearched, captureCount, depth);
    else if ((depth >= 3 || pvNode) && !priorCapture)
        updatePairHistories(frame - 1, pos.pieceOn(prevSq), prevSq, historyBonus(depth));  // the move that made us fail low

    if (pvNode)
        bestValue = std::min(bestValue, maxValue);

    if (bestValue <= alpha)
        frame->onPvPath = frame->onPvPath || ((frame - 1)->onPvPath && depth > 3);
    else if (depth > 3)
        frame->onPvPath = frame->onPvPath && (frame + 1)->onPvPath;

    if (excludedMove == NoMove && !(rootNode && thisThread->multiPvIndex))
        TT.save(tte, posKey, valueToTt(bestValue, frame->ply), frame->onPvPath,
                bestValue >= beta              ? BoundLower
                : pvNode && bestMove != NoMove ? BoundExact
                                               : BoundUpper,
                depth, bestMove, frame->staticEval);

    return bestValue;
}

template Value alphaBeta<PvNode>(Thread&, Position&, SearchFrame*, Value, Value, Depth, bool);
template Value alphaBeta<NonPvNode>(Thread&, Position&, SearchFrame*, Value, Value, Depth, bool);
