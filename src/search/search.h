// The tree searches run by every search thread: the principal-variation alpha-beta search and
// the quiescence search below it. Both are compiled once per node kind so that the non-PV
// kind, which makes up almost all nodes, carries no PV bookkeeping.
#pragma once

#include "board/position.h"
#include "eval/evaluate.h"
#include "search/search_frame.h"

enum NodeKind { NonPvNode, PvNode };

// alpha < beta; for the non-PV kind beta = alpha + 1. The position is left as it was. A result
// returned after the pool's stop flag was raised is meaningless.
template <NodeKind Kind>
Value alphaBeta(Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth, bool cutNode);

// Captures (quiet checks at depth 0, all evasions in check) until the position is quiet.
template <NodeKind Kind>
Value quiescence(Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth);

// The side to move's bonus, counted twice: a null move hands it to the other side.
constexpr int NullMoveEvalSwing = 56;

// The static evaluation of a node the table does not know. After a null move the previous
// evaluation, turned around, saves evaluating the same pieces again.
inline Value freshStaticEval(const Position& pos, const SearchFrame* frame) {
    return (frame - 1)->currentMove == NullMove ? Value(NullMoveEvalSwing - (frame - 1)->staticEval)
                                                : Eval::evaluate(pos);
}

// A draw scores +1 or -1 by the parity of the searcher's node count, so that lines ending in
// a repetition are not all exactly equal.
inline Value drawValue(const PositionOwner* owner) {
    return Value(-1 + 2 * int(owner->nodes.load(std::memory_order_relaxed) & 1));
}

// `pv` = move followed by the child's line (which may be absent), ended by NoMove.
inline void updatePv(Move* pv, Move move, const Move* childPv) {
    *pv++ = move;
    while (childPv && *childPv != NoMove)
        *pv++ = *childPv++;
    *pv = NoMove;
}
