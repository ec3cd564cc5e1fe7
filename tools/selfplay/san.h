// Standard algebraic notation (the movetext of a PGN game), written and read back.
#pragma once

#include <string>

#include "board/position.h"

// The legal move's SAN in the position before it: "Nbd7", "R1e2", "exd6", "e8=Q+", "O-O-O",
// "Qh4#". Castling is "O-O" or "O-O-O" in Chess960 too, by the side of the rook.
std::string moveToSan(const Position& pos, Move m);

// The legal move that `text` names in SAN, read leniently as engines write it: check and mate
// marks, annotations and capture signs may be missing or extra, '=' before a promotion may be
// left out and castling may be written with zeros. NoMove when no legal move, or more than one,
// fits.
Move moveFromSan(const Position& pos, const std::string& text);
