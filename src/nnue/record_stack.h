// The records an evaluation keeps for one line of play (the network's accumulators, the
// classical placement sums): one per position from the line's start, beside the search frames.
#pragma once

#include <cassert>

#include "board/position.h"

namespace Eval {

// Whoever evaluates starts a line at a position, pushes after every move or null move it makes
// and pops after every take-back, so that the top record is always the current position's and
// the records below are its predecessors'. Each record knows the state it stands for: the
// changed pieces of that state bring a record up to date from the one below it.
// Record needs `void forget()`, which makes its values unknown.
template <class Record>
class RecordStack {
public:
    // The line's start and a record for every ply a search can reach from it.
    static constexpr int Capacity = MaxPly + 1;

    // Begins a line at the position's current state, its record not yet known.
    void reset(const Position& pos) {
        top = 0;
        states[0] = pos.currentState();
        records[0].forget();
    }
    // After a move (or null move) made from the line's current position.
    void push(const PositionState& st) {
        assert(top >= 0 && top + 1 < Capacity && st.previous == states[top]);
        states[++top] = &st;
        records[top].forget();
    }
    // After that move is taken back.
    void pop() {
        assert(top > 0);
        --top;
    }

    // The index of the position's record: the top one, which must stand for its current state.
    int current([[maybe_unused]] const Position& pos) const {
        assert(top >= 0 && states[top] == pos.currentState());
        return top;
    }
    Record& operator[](int i) { return records[i]; }
    const Record& operator[](int i) const { return records[i]; }
    // What the move into record i changed; the line's start (i = 0) has no move.
    const ChangedPieces& changedPieces(int i) const {
        assert(i > 0 && i <= top);
        return states[i]->changedPieces;
    }

private:
    Record records[Capacity];
    const PositionState* states[Capacity];
    int top = -1;
};

}  // namespace Eval
