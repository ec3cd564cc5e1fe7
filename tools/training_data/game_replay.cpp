// Replay of recorded games with a legality check of every move.
#include "game_replay.h"

#include <deque>

#include "board/move_text.h"
#include "board/movegen.h"

namespace Training {

bool replayGame(const GameRecord& game, const PositionVisitor& visit, std::string* problem) {
    auto fail = [&](const std::string& why) {
        if (problem)
            *problem = why;
        return false;
    };
    const bool chess960 = game.flags & FlagChess960;
    if (const std::string error = fenError(game.startFen, chess960); !error.empty())
        return fail("refused start position " + game.startFen + ": " + error);

    // A deque keeps references to existing elements valid as it grows at the back, so states
    // already handed to pos stay put; a vector could move them.
    std::deque<PositionState> states(1);
    Position pos;
    pos.setFromFen(game.startFen, chess960, &states.back(), nullptr);
    for (std::size_t i = 0; i < game.plies.size(); ++i) {
        const Move m = game.plies[i].move;
        // The message counts from 1 and the visitor from 0: a bad move at i = 4 reports "ply 5"
        // after visits 0 to 3.
        if (!MoveList(pos).contains(m))
            return fail("ply " + std::to_string(i + 1) + ": " + moveToText(m, chess960) + " is not legal");
        visit(pos, game.plies[i], int(i));
        states.emplace_back();
        pos.makeMove(m, states.back());
    }
    // The position after the last move is not visited, and a game without plies succeeds with no
    // visits.
    return true;
}

}  // namespace Training
