// The tree searches run by every search thread: the principal-variation alpha-beta search and
// the quiescence search below it. Both are compiled once per node kind so that the non-PV
// kind, which makes up almost all nodes, carries no PV bookkeeping.
#pragma once

#include "board/position.h"
#include "eval/evaluate.h"
#include "search/search_frame.h"

enum NodeKind { NonPvNode, PvNode };

class Thread;

// alpha < beta; for the non-PV kind beta = alpha + 1. `thread` searches `pos` (it owns it) with
// its own tables. The position is left as it was. A result returned after the pool's stop flag
// was raised is meaningless.
template <NodeKind Kind>
Value alphaBeta(Thread& thread, Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth, bool cutNode);

// Captures (quiet checks at depth 0, all evasions in check) until the position is quiet.
template <NodeKind Kind>
Value quiescence(Thread& thread, Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth);

// The side to move's bonus, counted twice: a null move hands it to the other side.
constexpr int NullMoveEvalSwing = 56;

// The static evaluation of a node the table does not know. After a null move the previous
// evaluation, turned around, saves evaluating the same pieces again.
inline Value freshStaticEval(const Position& pos, const SearchFrame* frame, EvalCaches& caches) {
    return (frame - 1)->currentMove == NullMove ? Value(NullMoveEvalSwing - (frame - 1)->staticEval)
                                                : Eval::evaluate(pos, caches);
}

// Makes a move of the tree search, the evaluation records following. A capture changes the
// material key, so the entry that the child's evaluation reads is warmed at once.
inline void makeSearchMove(Position& pos, Move m, PositionState& st, bool givesCheck, EvalCaches& caches) {
    pos.makeMove(m, st, givesCheck);
    caches.pushMove(st);
    if (pos.capturedPiece() != NoPiece)
        caches.materialTable.prefetch(pos.materialKey());
}

inline void unmakeSearchMove(Position& pos, Move m, EvalCaches& caches) {
    caches.popMove();
    pos.unmakeMove(m);
}

// A draw scores +1 or -1 by the parity of the searcher's node count, so that lines ending in
// a repetition are not all exactly equal.
inline Value drawValue(const PositionOwner* owner) {
    return Value(owner->nodes.load(std::memory_order_relaxed) & 1 ? 1 : -1);
}

// `pv` = move followed by the child's line (which may be absent), ended by NoMove.
inline void updatePv(Move* pv, Move move, const Move* childPv) {
    *pv++ = move;
    while (childPv && *childPv != NoMove)
        *pv++ = *childPv++;
    *pv = NoMove;
}
