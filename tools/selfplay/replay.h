// A game position rebuilt from its start and a list of moves in coordinate text, each checked.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"

class Replay {
public:
    // The given moves are played up to the first that is not legal.
    Replay(const std::string& fen, bool chess960, const std::vector<std::string>& moves = {});
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;
    // Empty text when the move was legal and is now played, else why not.
    std::string play(const std::string& text);
    void play(Move m);
    Position pos;

private:
    PositionStateList states;
    PositionOwner owner;
};
