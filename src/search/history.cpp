// Updating the history statistics, killers and counter moves after a node's search.
#include "search/history.h"

#include <cstring>

#include "search/search_frame.h"

// Turns the outcome of a searched node into bonuses for the move that proved best and penalties
// for the moves tried beside it. recordBestMove drives the update and hands a quiet best move to
// rewardQuietMove; both reach the pair tables through the pointers held in earlier search frames.
// Because the parent's move can be penalised too, up to seven frames before the node must be
// readable. The position must be the node's own, with the best move not yet played.
void updatePairHistories(SearchFrame* frame, Piece piece, Square to, int bonus) {
    for (int k : PairHistoryPlies) {
        if (frame->inCheck && k > PairPliesInCheck)
            break;
        if (isMoveOk((frame - k)->currentMove))
            (*(frame - k)->pairHistory)[piece][to].applyBonus(bonus);
    }
}

void HistoryTables::clearHistories() {
    // All-zero bytes are zero entries and NoMove.
    std::memset(static_cast<void*>(quietHistory), 0, sizeof(quietHistory));
    std::memset(static_cast<void*>(shallowPlyHistory), 0, sizeof(shallowPlyHistory));
    std::memset(static_cast<void*>(captureHistory), 0, sizeof(captureHistory));
    std::memset(static_cast<void*>(movePairHistory), 0, sizeof(movePairHistory));
    std::memset(static_cast<void*>(counterMoves), 0, sizeof(counterMoves));
    // Has to follow the clearing of movePairHistory, which would wipe these -1 cells.
    for (bool inCheck : {false, true})
        for (bool captureOrPromotion : {false, true})
            for (auto& row : *pairTable(inCheck, captureOrPromotion, NoPiece, SqA1))
                for (auto& entry : row)
                    entry = -1;
}

void HistoryTables::rewardQuietMove(const Position& pos, SearchFrame* frame, Move move, int bonus, Depth depth) {
    // Shifting only for a different move keeps both killer slots from holding the same one.
    if (frame->killers[0] != move) {
        frame->killers[1] = frame->killers[0];
        frame->killers[0] = move;
    }
    const Color us = pos.sideToMove();
    const Piece piece = pos.movedPiece(move);
    const Square from = fromSquare(move), to = toSquare(move);
    quietHistory[us][fromTo(move)].applyBonus(bonus);
    updatePairHistories(frame, piece, to, bonus);
    // Moving the piece straight back is rarely the idea.
    if (typeOf(piece) != Pawn)
        quietHistory[us][fromTo(makeMove(to, from))].applyBonus(-bonus);
    const Move previous = (frame - 1)->currentMove;
    if (isMoveOk(previous)) {
        const Square previousSquare = toSquare(previous);
        counterMoves[pos.pieceOn(previousSquare)][previousSquare] = move;
    }
    // Depth 12 earns the bonus of depth 5: 17 * 25 + 134 * 5 - 134 = 961. From depth 21 the
    // reduced depth exceeds 13 and the bonus drops to 29.
    if (depth >= ShallowPlyLearnMinDepth && frame->ply < ShallowPlyHistoryPlies)
        shallowPlyHistory[frame->ply][fromTo(move)].applyBonus(historyBonus(depth - ShallowPlyLearnDepthCut));
}

void HistoryTables::recordBestMove(const Position& pos, SearchFrame* frame, Move bestMove, Value bestValue,
                                   Value beta, Square previousSquare, const Move* quiets, int quietCount,
                                   const Move* captures, int captureCount, Depth depth) {
    const Color us = pos.sideToMove();
    const int bonus1 = historyBonus(depth + 1);
    // At depth 5 this is 961, or bonus1's 1282 when the value beats beta by more than a pawn.
    const int bonus2 = bestValue > beta + PawnValueMg ? bonus1 : historyBonus(depth);

    if (!pos.isCaptureOrPromotion(bestMove)) {
        rewardQuietMove(pos, frame, bestMove, bonus2, depth);
        // Quiet moves are penalised only when a quiet move was best; a winning capture leaves
        // their statistics alone.
        for (int i = 0; i < quietCount; ++i) {
            quietHistory[us][fromTo(quiets[i])].applyBonus(-bonus2);
            updatePairHistories(frame, pos.movedPiece(quiets[i]), toSquare(quiets[i]), -bonus2);
        }
    } else {
        const Piece captured = pos.pieceOn(toSquare(bestMove));
        captureHistory[pos.movedPiece(bestMove)][toSquare(bestMove)][typeOf(captured)].applyBonus(bonus1);
    }

    // The opponent's quiet move that was refuted early loses credit.
    const SearchFrame* parent = frame - 1;
    // Early means the first move tried, or the second when the parent had a table hit; its first
    // killer counts at any position.
    if ((parent->moveCount == 1 + parent->ttFound || parent->currentMove == parent->killers[0]) &&
        pos.capturedPiece() == NoPiece)
        updatePairHistories(frame - 1, pos.pieceOn(previousSquare), previousSquare, -bonus1);

    // Captures that were not best lose credit whether the best move was quiet or not.
    for (int i = 0; i < captureCount; ++i) {
        const Piece captured = pos.pieceOn(toSquare(captures[i]));
        captureHistory[pos.movedPiece(captures[i])][toSquare(captures[i])][typeOf(captured)].applyBonus(-bonus1);
    }
}
