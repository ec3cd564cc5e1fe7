// What a search thread learns about moves while it searches: bounded 16-bit statistics of
// cutoffs, killer and counter moves. Each thread owns one set; nothing here is shared.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "board/position.h"

struct SearchFrame;

// A statistic kept in [-Divisor, Divisor]: repeated bonuses of one sign approach the bound.
template <int Divisor>
class HistoryEntry {
public:
    operator int() const { return value; }
    void operator=(int v) { value = std::int16_t(v); }
    void applyBonus(int bonus) { value = std::int16_t(value + bonus - value * std::abs(bonus) / Divisor); }

private:
    std::int16_t value;
};

constexpr int HistoryDivisor = 10692;
constexpr int PairHistoryDivisor = 29952;

constexpr int FromToCount = SquareCount * SquareCount;  // the values of fromTo(move)
constexpr int ShallowPlyHistoryPlies = 4;
// A move's pair statistics link it to the moves this many plies before it: a node keeps the
// tables of the frames up to PairTablePlies back. In check only the closest
// PairPliesInCheck of them are linked.
constexpr int PairHistoryPlies[] = {1, 2, 4, 6};
constexpr int PairTablePlies = 6;
constexpr int PairPliesInCheck = 2;

// Indexed [side to move][from-to].
using QuietHistory = HistoryEntry<HistoryDivisor>[ColorCount][FromToCount];
// Indexed [ply 0..3][from-to].
using ShallowPlyHistory = HistoryEntry<HistoryDivisor>[ShallowPlyHistoryPlies][FromToCount];
// Indexed [moved piece][destination][kind of the captured piece].
using CaptureHistory = HistoryEntry<HistoryDivisor>[PieceCount][SquareCount][PieceTypeCount];
// Indexed [moved piece][destination] of a move some plies after the move that selected it.
using PieceSquareHistory = HistoryEntry<PairHistoryDivisor>[PieceCount][SquareCount];
// One table per [mover was in check][capture or promotion][moved piece][destination].
using MovePairHistory = PieceSquareHistory[2][2][PieceCount][SquareCount];
// Indexed [piece][square] of the previous move.
using CounterMoveTable = Move[PieceCount][SquareCount];

// The bonus of a statistic at depth d: quadratic up to a depth, then a small constant.
constexpr Depth HistoryBonusMaxDepth = 13;
constexpr int HistoryBonusBeyond = 29;
constexpr int HistoryBonusSquare = 17;
constexpr int HistoryBonusLinear = 134;
constexpr int historyBonus(Depth d) {
    return d > HistoryBonusMaxDepth ? HistoryBonusBeyond
                                    : HistoryBonusSquare * d * d + HistoryBonusLinear * d - HistoryBonusLinear;
}

// A quiet best move at this depth or deeper near the root is learnt for the first plies too,
// with the bonus of a node this much shallower.
constexpr Depth ShallowPlyLearnMinDepth = 12;
constexpr Depth ShallowPlyLearnDepthCut = 7;

// Applies the bonus to [piece][to] in the pair tables of the frames 1, 2, 4 and 6 plies back
// (only 1 and 2 when the frame's side is in check), skipping frames without a real move.
void updatePairHistories(SearchFrame* frame, Piece piece, Square to, int bonus);

struct HistoryTables {
    // Counter moves to NoMove, everything else to 0 except the null-move cells (-1), so that
    // a null move or the start of the search counts against the moves that follow.
    void clearHistories();

    // The pair table a frame points to after `move` of `piece` to `to`.
    PieceSquareHistory* pairTable(bool inCheck, bool captureOrPromotion, Piece piece, Square to) {
        return &movePairHistory[inCheck][captureOrPromotion][piece][to];
    }
    // The table of a null move and of the frames before the root.
    PieceSquareHistory* nullMoveTable() { return &movePairHistory[0][0][NoPiece][SqA1]; }

    void rewardQuietMove(const Position& pos, SearchFrame* frame, Move move, int bonus, Depth depth);

    // `quiets` and `captures` are the moves searched at the node other than the best move.
    void recordBestMove(const Position& pos, SearchFrame* frame, Move bestMove, Value bestValue, Value beta,
                        Square previousSquare, const Move* quiets, int quietCount, const Move* captures,
                        int captureCount, Depth depth);

    QuietHistory quietHistory;
    ShallowPlyHistory shallowPlyHistory;
    CaptureHistory captureHistory;
    MovePairHistory movePairHistory;
    CounterMoveTable counterMoves;
};
