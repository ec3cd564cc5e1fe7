#include "start_positions.h"

#include "board/bitboard.h"

std::string randomChess960Fen(std::uint64_t seed) {
    RandomGenerator rng(seed * 2654435761ULL + 1);  // xorshift needs a non-zero state
    std::string rank(8, ' ');
    auto placeOnFreeSquare = [&](char piece, int freeIndex) {
        for (char& c : rank)
            if (c == ' ' && freeIndex-- == 0) {
                c = piece;
                return;
            }
    };
    rank[2 * (rng.next() % 4) + 1] = 'B';  // light squares of the first rank: b, d, f, h
    rank[2 * (rng.next() % 4)] = 'B';      // dark squares: a, c, e, g
    placeOnFreeSquare('Q', int(rng.next() % 6));
    placeOnFreeSquare('N', int(rng.next() % 5));
    placeOnFreeSquare('N', int(rng.next() % 4));
    // The king stands between the rooks on the three squares left.
    placeOnFreeSquare('R', 0);
    placeOnFreeSquare('K', 0);
    placeOnFreeSquare('R', 0);

    std::string castling;
    for (int f = 7; f >= 0; --f)
        if (rank[f] == 'R')
            castling += char('A' + f);
    for (int f = 7; f >= 0; --f)
        if (rank[f] == 'R')
            castling += char('a' + f);

    std::string black;
    for (char c : rank)
        black += char(c - 'A' + 'a');
    return black + "/pppppppp/8/8/8/8/PPPPPPPP/" + rank + " w " + castling + " - 0 1";
}
