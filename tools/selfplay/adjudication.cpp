// The referee's rules for the end of a game: mate, stalemate, the 50-move rule, repetition and
// insufficient material.
#include "adjudication.h"

#include <algorithm>

#include "board/movegen.h"

GameEnd adjudicate(const Position& pos, const std::vector<Key>& keys) {
    if (MoveList(pos).size() == 0) {
        if (pos.checkers())
            return {pos.sideToMove() == White ? GameOutcome::BlackWins : GameOutcome::WhiteWins, "checkmate"};
        return {GameOutcome::Draw, "stalemate"};
    }
    if (pos.halfmoveClock() >= 100)
        return {GameOutcome::Draw, "50-move rule"};
    // Repetitions can only reach back to the last capture or pawn move.
    std::size_t window = std::min<std::size_t>(keys.size(), std::size_t(pos.halfmoveClock()) + 1);
    if (std::count(keys.end() - std::ptrdiff_t(window), keys.end(), pos.key()) >= 3)
        return {GameOutcome::Draw, "threefold repetition"};
    if (pos.hasInsufficientMaterial())
        return {GameOutcome::Draw, "insufficient material"};
    return {};
}
