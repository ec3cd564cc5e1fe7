// Positions with their own state records for the board tests, and the shared leaf count.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "board/move_text.h"
#include "board/movegen.h"
#include "board/position.h"
#include "leaf_count.h"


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
