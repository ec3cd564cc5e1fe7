// A position with its own owner and evaluation caches, whose line follows the moves played
// and taken back, as every evaluated position needs.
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
        pos.setFromFen(fen, chess960, &states->back(), &positionOwner);
        caches->startLine(pos);
        return pos;
    }

    void play(Move m) {
        states->emplace_back();
        pos.makeMove(m, states->back());
        caches->pushMove(states->back());
    }

    void takeBack(Move m) {
        caches->popMove();
        pos.unmakeMove(m);
    }

    Position& position() { return pos; }
    EvalCaches& evalCaches() { return *caches; }
    PositionOwner& owner() { return positionOwner; }

private:
    std::unique_ptr<EvalCaches> caches;
    PositionOwner positionOwner;
    PositionStateListPtr states;
    Position pos;
};
