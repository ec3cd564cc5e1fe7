// A game position rebuilt from its start and a list of moves in coordinate text, each checked.
#include "replay.h"

#include "board/move_text.h"

Replay::Replay(const std::string& fen, bool chess960, const std::vector<std::string>& moves) : states(1) {
    pos.setFromFen(fen, chess960, &states.back(), &owner);
    for (const std::string& m : moves)
        if (!play(m).empty())
            break;
}

std::string Replay::play(const std::string& text) {
    Move m = moveFromText(pos, text);
    if (m == NoMove)
        return "illegal move " + text + " in " + pos.toFen();
    play(m);
    return "";
}

void Replay::play(Move m) {
    states.emplace_back();
    pos.makeMove(m, states.back());
}
