// The rules that end a game without either side resigning.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"

enum class GameOutcome { Ongoing, WhiteWins, BlackWins, Draw };

struct GameEnd {
    GameOutcome outcome = GameOutcome::Ongoing;
    std::string reason;
};

// Checkmate, stalemate, the 50-move rule, threefold repetition (keys: every position of the
// game, the current one last) and insufficient material.
GameEnd adjudicate(const Position& pos, const std::vector<Key>& keys);
