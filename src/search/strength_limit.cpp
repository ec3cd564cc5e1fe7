#include "search/strength_limit.h"

#include <algorithm>
#include <cmath>

int strengthLevel(const SearchOptions& options, std::uint64_t randomDraw) {
    double level = options.skillLevel;
    if (options.limitStrength) {
        // The levels' rating curve, inverted.
        const double base = (options.elo - 1346.6) / 143.4;
        level = base > 0 ? std::clamp(std::pow(base, 1 / 0.806), 0.0, double(FullStrengthLevel)) : 0.0;
    }
    const double whole = std::floor(level);
    return int(whole) + ((level - whole) * 1024 > double(randomDraw % 1024) ? 1 : 0);
}

Move pickWeakerMove(const RootMoves& rootMoves, int level, std::size_t lines, RandomGenerator& random) {
    const int top = rootMoves[0].score;
    const int delta = std::min(top - rootMoves[lines - 1].score, int(PawnValueMg));
    const int weakness = 120 - 2 * level;
    int best = -InfiniteValue;
    Move chosen = NoMove;

    for (std::size_t i = 0; i < lines; ++i) {
        const unsigned draw = unsigned(random.next());
        const int push = int((unsigned(weakness) * unsigned(top - rootMoves[i].score) +
                              unsigned(delta) * (draw % unsigned(weakness))) / 128);
        // A later move with an equal pushed score wins.
        if (rootMoves[i].score + push >= best) {
            best = rootMoves[i].score + push;
            chosen = rootMoves[i].pv[0];
        }
    }
    return chosen;
}
