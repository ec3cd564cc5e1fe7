// Coordinate notation of squares and moves.
#pragma once

#include <string>

#include "board/position.h"

std::string squareText(Square s);
std::string moveToText(Move m, bool chess960);
// The legal move of the position whose text is exactly `text` (a five-character text has its
// promotion letter lower-cased first), or NoMove.
Move moveFromText(const Position& pos, std::string text);
