// Plays a recorded game through on a real board, checking every move, and shows each position
// before its move to a visitor.
#pragma once

#include <functional>
#include <string>

#include "board/position.h"
#include "game_record.h"

namespace Training {

// Visitor: the position before ply `index`, with that ply's record.
using PositionVisitor = std::function<void(const Position& pos, const PlyRecord& ply, int index)>;

// False (with the reason in `problem`) when the start FEN is refused or a move is not legal;
// the positions before the faulty ply have been visited by then.
bool replayGame(const GameRecord& game, const PositionVisitor& visit, std::string* problem = nullptr);

}  // namespace Training
