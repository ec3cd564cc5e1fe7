// Bitboard move generators. The order in which moves are appended is observable (perft
// output, root order before the first iteration, ties in stable sorts), so it is fixed.
#pragma once

#include "board/position.h"

enum GenType { Captures, Quiets, QuietChecks, Evasions, NonEvasions, Legal };

// Appends moves of the given kind (ordering values untouched) and returns the new end.
template <GenType T>
ScoredMove* generate(const Position& pos, ScoredMove* moveList);
template <>
ScoredMove* generate<Legal>(const Position& pos, ScoredMove* moveList);

struct MoveList {
    explicit MoveList(const Position& pos) : last(generate<Legal>(pos, moves)) {}
    const ScoredMove* begin() const { return moves; }
    const ScoredMove* end() const { return last; }
    std::size_t size() const { return std::size_t(last - moves); }
    bool contains(Move m) const {
        for (const ScoredMove* it = moves; it != last; ++it)
            if (it->move == m)
                return true;
        return false;
    }

private:
    ScoredMove moves[MaxMoves];
    ScoredMove* last;
};
