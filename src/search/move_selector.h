// A staged, lazy source of pseudo-legal moves for one search node: the table move before any
// generation, then each kind of move generated only when the previous stage is used up, so a
// cutoff by an early move costs no further generation. The caller tests legality.
#pragma once

#include "board/movegen.h"
#include "board/position.h"
#include "search/history.h"

enum SelectorStage : int {
    MainTtMove, CaptureGeneration, WinningCaptures, KillerAndCounter, QuietGeneration, QuietMoves,
    LosingCaptures,
    EvasionTtMove, EvasionGeneration, EvasionMoves,
    ProbCutTtMove, ProbCutGeneration, ProbCutCaptures,
    QsTtMove, QsCaptureGeneration, QsCaptures, QsCheckGeneration, QsChecks
};

// The refutations stage tries the two killers, then the counter move.
constexpr int RefutationCount = 3;
constexpr int CounterMoveSlot = 2;

class MoveSelector {
public:
    // `pairTables` holds the pair tables of the frames 1..6 plies back (entries 2 and 4 are
    // never read and may be null).
    MoveSelector(const Position& pos, Move ttMove, Depth depth, const QuietHistory* quietHistory,
                 const ShallowPlyHistory* shallowPlyHistory, const CaptureHistory* captureHistory,
                 const PieceSquareHistory** pairTables, Move counterMove, const Move* killers, int ply);
    // Quiescence: from depth DepthQsRecaptures on, only recaptures on `recaptureSquare`.
    MoveSelector(const Position& pos, Move ttMove, Depth depth, const QuietHistory* quietHistory,
                 const CaptureHistory* captureHistory, const PieceSquareHistory** pairTables,
                 Square recaptureSquare);
    // ProbCut: captures that win at least `threshold` by the exchange test.
    MoveSelector(const Position& pos, Move ttMove, Value threshold, const CaptureHistory* captureHistory);

    MoveSelector(const MoveSelector&) = delete;
    MoveSelector& operator=(const MoveSelector&) = delete;

    // NoMove when exhausted. `skipQuiets` stops quiet moves from being generated or handed
    // out from now on.
    Move nextMove(bool skipQuiets = false);

private:
    template <GenType T>
    void score();
    // The next move of [cursor, endMoves) that is not the TT move and passes the filter:
    // the best remaining one, or the next in buffer order.
    template <bool Best, typename Filter>
    Move select(Filter filter);

    const Position& pos;
    const QuietHistory* quietHistory = nullptr;
    const ShallowPlyHistory* shallowPlyHistory = nullptr;
    const CaptureHistory* captureHistory;
    const PieceSquareHistory** pairTables = nullptr;
    Move ttMove;
    ScoredMove refutations[RefutationCount] = {};  // the killers, then the counter move
    ScoredMove* cursor;
    ScoredMove* endMoves;
    ScoredMove* endBadCaptures;  // losing captures collect at the front of the buffer
    int stage;
    Square recaptureSquare = NoSquare;
    Value threshold = DrawValue;
    Depth depth = 0;
    int ply = 0;
    ScoredMove moves[MaxMoves];
};
