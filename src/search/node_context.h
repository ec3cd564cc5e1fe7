// What every step of a node works on, in the main search and in quiescence alike, and the
// steps the two share: the table probe and the static evaluation.
#pragma once

#include "board/position.h"
#include "eval/evaluate.h"
#include "search/search.h"
#include "search/search_frame.h"
#include "search/thread.h"
#include "search/transposition_table.h"
#include "search/tt_value.h"

// What the table says about a node.
struct TableProbe {
    TranspositionEntry* entry;
    Key key;
    bool hit;
    Value value;  // NoneValue when there is none
    Move move;
    bool moveIsCapture;  // or promotion; set by the main search only
};

// The node: its searcher, the position it owns, the node's frame, the buffer its child's line
// goes to (PV nodes) and what the table says.
struct NodeContext {
    Thread& thread;
    Position& pos;
    SearchFrame* frame;
    Move* childPv;
    TableProbe tt;
};

// The table entry stored under `key`, and its value as seen from the node's ply.
[[gnu::always_inline]] inline TableProbe probeTable(TranspositionTable& table, const Position& pos, SearchFrame* frame,
                                                    Key key) {
    bool hit;
    TranspositionEntry* const entry = table.probe(key, hit);
    frame->ttFound = hit;
    return {entry,     key, hit, hit ? valueFromTt(entry->value(), frame->ply, pos.halfmoveClock()) : NoneValue,
            hit ? entry->move() : NoMove, false};
}

// The node's static evaluation into frame->staticEval: the stored one when the table has it,
// else evaluated.
[[gnu::always_inline]] inline Value evaluateNode(const NodeContext& node) {
    const Value stored = node.tt.hit ? node.tt.entry->eval() : NoneValue;
    if (stored != NoneValue)
        return node.frame->staticEval = stored;
    return node.frame->staticEval = node.tt.hit ? Eval::evaluate(node.pos, node.thread.evalCaches)
                                                : freshStaticEval(node.pos, node.frame, node.thread.evalCaches);
}

// A value to prune or stand pat on: the stored value instead of `eval` where its bound says it
// is the better estimate.
[[gnu::always_inline]] inline Value refinedByTable(Value eval, const TableProbe& tt) {
    return tt.value != NoneValue && (tt.entry->bound() & (tt.value > eval ? BoundLower : BoundUpper)) ? tt.value : eval;
}
