#include "adjudication.h"

#include <algorithm>

#include "board/movegen.h"

namespace {

bool isDarkSquare(Square s) { return (int(s) / 8 + int(s) % 8) % 2 == 0; }

}  // namespace

bool insufficientMaterial(const Position& pos) {
    if (pos.pieces(Pawn) || pos.pieces(Rook) || pos.pieces(Queen))
        return false;
    Bitboard minors = pos.pieces(Knight, Bishop);
    if (countBits(minors) <= 1)
        return true;
    if (pos.pieces(Knight))
        return false;
    // Only bishops: no mate is possible when they all move on squares of one colour.
    int dark = 0, total = 0;
    for (Bitboard b = minors; b; b &= b - 1, ++total)
        dark += isDarkSquare(lowestSquare(b));
    return dark == 0 || dark == total;
}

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
    if (insufficientMaterial(pos))
        return {GameOutcome::Draw, "insufficient material"};
    return {};
}
