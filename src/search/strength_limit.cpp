// The level of a weakened search and the pick of its move.
#include "search/strength_limit.h"

#include <algorithm>
#include <cmath>

namespace {

// The levels' rating curve: Elo = offset + scale * level^exponent.
constexpr double EloCurveOffset = 1346.6;
constexpr double EloCurveScale = 143.4;
constexpr double EloCurveExponent = 0.806;
// A fractional level rounds up with the probability of its fraction, in steps of 1/1024.
constexpr int FractionSteps = 1024;
// The push of each line: weakness = base - perLevel * level; push = (weakness * score gap + delta *
// random(weakness)) / divisor.
constexpr int WeaknessBase = 120;
constexpr int WeaknessPerLevel = 2;
constexpr unsigned PushDivisor = 128;

}  // namespace

int strengthLevel(const SearchOptions& options, std::uint64_t randomDraw) {
    double level = options.skillLevel;
    if (options.limitStrength) {
        // The levels' rating curve, inverted.
        const double base = (options.elo - EloCurveOffset) / EloCurveScale;
        level = base > 0 ? std::clamp(std::pow(base, 1 / EloCurveExponent), 0.0, double(FullStrengthLevel)) : 0.0;
    }
    const double whole = std::floor(level);
    return int(whole) + ((level - whole) * FractionSteps > double(randomDraw % FractionSteps) ? 1 : 0);
}

Move pickWeakerMove(const RootMoves& rootMoves, int level, std::size_t lines, RandomGenerator& random) {
    const int top = rootMoves[0].score;
    const int delta = std::min(top - rootMoves[lines - 1].score, int(PawnValueMg));
    const int weakness = WeaknessBase - WeaknessPerLevel * level;
    int best = -InfiniteValue;
    Move chosen = NoMove;

    for (std::size_t i = 0; i < lines; ++i) {
        const unsigned draw = unsigned(random.next());
        const int push = int((unsigned(weakness) * unsigned(top - rootMoves[i].score) +
                              unsigned(delta) * (draw % unsigned(weakness))) / PushDivisor);
        // A later move with an equal pushed score wins.
        if (rootMoves[i].score + push >= best) {
            best = rootMoves[i].score + push;
            chosen = rootMoves[i].pv[0];
        }
    }
    return chosen;
}
