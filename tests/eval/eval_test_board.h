// A position owned by its own evaluation caches, as every evaluated position must be.
#pragma once

#include <memory>
#include <string>

#include "board/position.h"
#include "eval/eval_caches.h"

class EvalTestBoard {
public:
    EvalTestBoard() : caches(std::make_unique<EvalCaches>()) {}

    Position& set(const std::string& fen, bool chess960 = false) {
        states = std::make_unique<PositionStateList>(1);
        pos.setFromFen(fen, chess960, &states->back(), caches.get());
        return pos;
    }

    void play(Move m) {
        states->emplace_back();
        pos.makeMove(m, states->back());
    }

    Position& position() { return pos; }
    EvalCaches& evalCaches() { return *caches; }

private:
    std::unique_ptr<EvalCaches> caches;
    PositionStateListPtr states;
    Position pos;
};
