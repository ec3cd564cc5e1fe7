// Random legal placements of a table's material, shared by the tablebase tests and the probe
// benchmark.
#pragma once

#include <algorithm>
#include <random>
#include <string>

#include "board/position.h"

// A random legal placement of the code's material (stronger side white), either side to move.
inline std::string randomFen(const std::string& code, std::mt19937_64& random) {
    for (;;) {
        char board[64];
        std::fill(board, board + 64, ' ');
        bool black = false;
        for (char letter : code) {
            if (letter == 'v') {
                black = true;
                continue;
            }
            int s;
            do
                s = int(random() % 64);
            while (board[s] != ' ' || (letter == 'P' && (s < 8 || s >= 56)));
            board[s] = black ? char(letter - 'A' + 'a') : letter;
        }
        std::string fen;
        for (int rank = 7; rank >= 0; --rank) {
            int empty = 0;
            for (int file = 0; file < 8; ++file) {
                const char c = board[rank * 8 + file];
                if (c == ' ') {
                    ++empty;
                    continue;
                }
                if (empty)
                    fen += char('0' + empty);
                empty = 0;
                fen += c;
            }
            if (empty)
                fen += char('0' + empty);
            fen += rank ? "/" : "";
        }
        fen += random() % 2 ? " b - - 0 1" : " w - - 0 1";
        if (fenError(fen, false).empty())
            return fen;
    }
}
