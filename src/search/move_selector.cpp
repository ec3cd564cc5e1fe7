// The staged move selector: generation, scoring and picking of each stage's moves.
#include "search/move_selector.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace {

// A capture is tried with the winning ones while its SEE stays above -slope / scale of its score.
constexpr int WinningCaptureSeeSlope = 69;
constexpr int WinningCaptureSeeScale = 1024;
// Quiet moves scoring at least -limit * depth are sorted; the rest keep generation order.
constexpr int QuietSortLimitPerDepth = 3000;
// Quiet evasions sort after every capture.
constexpr int QuietEvasionOffset = 1 << 28;
// A capture's score: its victim's value by this weight plus the capture history.
constexpr int CaptureVictimWeight = 6;
// A quiet move's score: its history, the pair tables of the moves 1, 2 and 4 plies back by
// this weight and the one 6 plies back once, and near the root the shallow-ply history by
// min(cap, depth / divisor).
constexpr int QuietPairWeight = 2;
constexpr int ShallowPlyWeightCap = 4;
constexpr Depth ShallowPlyWeightDepthDivisor = 3;

// Moves scoring at least `limit` are gathered in a prefix sorted by descending score (stable
// for equal scores); the others stay behind it in generation order.
void partialInsertionSort(ScoredMove* begin, ScoredMove* end, int limit) {
    ScoredMove* sortedEnd = begin;
    for (ScoredMove* p = begin; p < end; ++p)
        if (p->value >= limit) {
            const ScoredMove moved = *p;
            ScoredMove* q = p;
            for (; q > sortedEnd; --q)
                *q = *(q - 1);
            for (; q > begin && (q - 1)->value < moved.value; --q)
                *q = *(q - 1);
            *q = moved;
            ++sortedEnd;
        }
}

}  // namespace

MoveSelector::MoveSelector(const Position& p, Move ttm, Depth d, const QuietHistory* quiet,
                           const ShallowPlyHistory* shallowPly, const CaptureHistory* capture,
                           const PieceSquareHistory** pair, Move counterMove, const Move* killers, int pl)
    : pos(p), quietHistory(quiet), shallowPlyHistory(shallowPly), captureHistory(capture), pairTables(pair),
      refutations{{killers[0], 0}, {killers[1], 0}, {counterMove, 0}}, depth(d), ply(pl) {
    const bool useTtMove = ttm && pos.isPseudoLegal(ttm);
    ttMove = useTtMove ? ttm : NoMove;
    stage = (pos.checkers() ? EvasionTtMove : MainTtMove) + !useTtMove;
}

MoveSelector::MoveSelector(const Position& p, Move ttm, Depth d, const QuietHistory* quiet,
                           const CaptureHistory* capture, const PieceSquareHistory** pair, Square recapture)
    : pos(p), quietHistory(quiet), captureHistory(capture), pairTables(pair), recaptureSquare(recapture), depth(d) {
    // In check every evasion is searched, so the table move is never held back as a non-recapture.
    const bool inCheck = pos.checkers();
    const bool useTtMove = ttm && pos.isPseudoLegal(ttm) &&
                           (inCheck || depth > DepthQsRecaptures || toSquare(ttm) == recaptureSquare);
    ttMove = useTtMove ? ttm : NoMove;
    stage = (inCheck ? EvasionTtMove : QsTtMove) + !useTtMove;
}

MoveSelector::MoveSelector(const Position& p, Move ttm, Value th, const CaptureHistory* capture)
    : pos(p), captureHistory(capture), threshold(th) {
    const bool useTtMove = ttm && pos.isCapture(ttm) && pos.isPseudoLegal(ttm) && pos.seeAtLeast(ttm, threshold);
    ttMove = useTtMove ? ttm : NoMove;
    stage = ProbCutTtMove + !useTtMove;
}

template <GenType T>
void MoveSelector::score() {
    const Color us = pos.sideToMove();
    for (ScoredMove* m = cursor; m < endMoves; ++m) {
        const Piece moved = pos.movedPiece(m->move);
        const Square to = toSquare(m->move);
        if constexpr (T == Captures) {
            const Piece captured = pos.pieceOn(to);
            m->value = CaptureVictimWeight * PieceValues[MiddleGame][captured] +
                       (*captureHistory)[moved][to][typeOf(captured)];
        } else if constexpr (T == Quiets) {
            m->value = (*quietHistory)[us][fromTo(m->move)] + QuietPairWeight * (*pairTables[0])[moved][to] +
                       QuietPairWeight * (*pairTables[1])[moved][to] + QuietPairWeight * (*pairTables[3])[moved][to] +
                       (*pairTables[5])[moved][to];
            if (ply < ShallowPlyHistoryPlies)
                m->value += std::min(ShallowPlyWeightCap, depth / ShallowPlyWeightDepthDivisor) *
                            (*shallowPlyHistory)[ply][fromTo(m->move)];
        } else {
            static_assert(T == Evasions);
            // Captures first, least valuable attacker first among equal victims.
            if (pos.isCapture(m->move))
                m->value = PieceValues[MiddleGame][pos.pieceOn(to)] - typeOf(moved);
            else
                m->value = (*quietHistory)[us][fromTo(m->move)] + (*pairTables[0])[moved][to] - QuietEvasionOffset;
        }
    }
}

template <bool Best, typename Filter>
Move MoveSelector::select(Filter filter) {
    for (; cursor < endMoves; ++cursor) {
        if constexpr (Best)
            std::swap(*cursor, *std::max_element(cursor, endMoves));
        if (cursor->move != ttMove && filter()) {
            assert(isMoveOk(cursor->move) && pos.movedPiece(cursor->move) != NoPiece &&
                   colorOf(pos.movedPiece(cursor->move)) == pos.sideToMove());  // one of the mover's
            return (cursor++)->move;
        }
    }
    return NoMove;
}

Move MoveSelector::nextMove(bool skipQuiets) {
    auto any = [] { return true; };
    assert(stage >= MainTtMove && stage <= QsChecks);
    switch (stage) {
    case MainTtMove:
    case EvasionTtMove:
    case ProbCutTtMove:
    case QsTtMove:
        assert(ttMove != NoMove && pos.isPseudoLegal(ttMove));  // a stage skipped without one
        ++stage;
        return ttMove;

    case CaptureGeneration:
    case ProbCutGeneration:
    case QsCaptureGeneration:
        cursor = endBadCaptures = moves;
        endMoves = generate<Captures>(pos, cursor);
        assert(endMoves <= moves + MaxMoves);
        score<Captures>();
        ++stage;
        return nextMove(skipQuiets);

    case WinningCaptures:
        if (Move m = select<true>([&] {
                if (pos.seeAtLeast(cursor->move, Value(-WinningCaptureSeeSlope * cursor->value / WinningCaptureSeeScale)))
                    return true;
                assert(endBadCaptures <= cursor);  // behind the captures still to be tried
                *endBadCaptures++ = *cursor;
                return false;
            }))
            return m;
        cursor = refutations;
        endMoves = refutations + RefutationCount;
        if (refutations[CounterMoveSlot].move == refutations[0].move ||
            refutations[CounterMoveSlot].move == refutations[1].move)
            --endMoves;
        ++stage;
        [[fallthrough]];

    case KillerAndCounter:
        if (Move m = select<false>([&] {
                return cursor->move != NoMove && !pos.isCapture(cursor->move) && pos.isPseudoLegal(cursor->move);
            }))
            return m;
        ++stage;
        [[fallthrough]];

    case QuietGeneration:
        if (!skipQuiets) {
            cursor = endBadCaptures;
            endMoves = generate<Quiets>(pos, cursor);
            assert(endMoves <= moves + MaxMoves);
            score<Quiets>();
            partialInsertionSort(cursor, endMoves, -QuietSortLimitPerDepth * depth);
        }
        ++stage;
        [[fallthrough]];

    case QuietMoves:
        if (!skipQuiets)
            if (Move m = select<false>([&] {
                    return cursor->move != refutations[0].move && cursor->move != refutations[1].move &&
                           cursor->move != refutations[CounterMoveSlot].move;
                }))
                return m;
        cursor = moves;
        endMoves = endBadCaptures;
        ++stage;
        [[fallthrough]];

    case LosingCaptures:
        return select<false>(any);

    case EvasionGeneration:
        cursor = moves;
        endMoves = generate<Evasions>(pos, cursor);
        assert(endMoves <= moves + MaxMoves);
        score<Evasions>();
        ++stage;
        [[fallthrough]];

    case EvasionMoves:
        return select<true>(any);

    case ProbCutCaptures:
        return select<true>([&] { return pos.seeAtLeast(cursor->move, threshold); });

    case QsCaptures:
        if (Move m = select<true>(
                [&] { return depth > DepthQsRecaptures || toSquare(cursor->move) == recaptureSquare; }))
            return m;
        if (depth != DepthQsChecks)
            return NoMove;
        ++stage;
        [[fallthrough]];

    case QsCheckGeneration:
        cursor = moves;
        endMoves = generate<QuietChecks>(pos, cursor);
        assert(endMoves <= moves + MaxMoves);
        ++stage;
        [[fallthrough]];

    case QsChecks:
        return select<false>(any);
    }
    return NoMove;
}
