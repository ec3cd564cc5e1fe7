// Where self-play games begin: the standard array or a random Chess960 array, then a few
// random plies so that games with fixed nodes do not all repeat one another.
#pragma once

#include <cstdint>
#include <string>

// FEN of a Chess960 start array drawn from the seed, castling rights by rook file.
std::string randomChess960Fen(std::uint64_t seed);
