// Positions with their own state records, and leaf counting over the board API.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "board/move_text.h"
#include "board/movegen.h"
#include "board/position.h"

inline constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct Game {
    PositionStateList states{1};
    Position pos;

    explicit Game(const std::string& fen, bool chess960 = false) {
        pos.setFromFen(fen, chess960, &states.back(), nullptr);
    }

    // Plays moves given in coordinate text; a text that matches no legal move fails the test.
    void play(std::initializer_list<const char*> moves) {
        for (const char* text : moves) {
            Move m = moveFromText(pos, text);
            if (m == NoMove) {
                ADD_FAILURE() << "no legal move " << text << " in " << pos.toFen();
                return;
            }
            states.emplace_back();
            pos.makeMove(m, states.back());
        }
    }

    Move move(const char* text) const { return moveFromText(pos, text); }
};

// The last ply is counted, not played.
inline std::uint64_t countLeaves(Position& pos, int depth) {
    MoveList moves(pos);
    if (depth <= 1)
        return depth == 1 ? moves.size() : 1;
    std::uint64_t nodes = 0;
    PositionState st;
    for (const ScoredMove& m : moves) {
        pos.makeMove(m, st, pos.givesCheck(m));
        nodes += countLeaves(pos, depth - 1);
        pos.unmakeMove(m);
    }
    return nodes;
}
