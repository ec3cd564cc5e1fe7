// The level of a weakened search and the pick of its move.
#include "search/strength_limit.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// The measured rating of whole levels at 60 s + 0.6 s, one thread, Hash 64, against rated
// engines (docs/strength.md has the games). Ratings rise with the level.
struct LevelRating {
    double level, elo;
};
constexpr LevelRating LevelRatings[] = {
    {0, 796},   {1, 948},   {2, 1005},  {3, 1156},  {4, 1331},  {5, 1518},  {6, 1666},  {7, 1867},
    {8, 2098},  {9, 2305},  {10, 2445}, {12, 2724}, {14, 2894}, {16, 2972}, {18, 3133},
};
// A fractional level n + p plays level n + 1 on a fraction p of its moves. The mix plays below
// the straight line between the two ratings, reaching only the fraction p^MixExponent of the
// step (fitted on the measured "UCI_Elo" settings): its weaker moves cost more than its
// stronger ones gain.
constexpr double MixExponent = 2.3;
// A fractional level rounds up with the probability of its fraction, in steps of 1/1024.
constexpr int FractionSteps = 1024;
// The push of each line: weakness = base - perLevel * level; push = (weakness * score gap + delta *
// random(weakness)) / divisor.
constexpr int WeaknessBase = 120;
constexpr int WeaknessPerLevel = 2;
constexpr unsigned PushDivisor = 128;

}  // namespace

double levelForElo(int elo) {
    // The rating's place between the whole levels rated either side of it ...
    const auto above = std::find_if(std::begin(LevelRatings), std::end(LevelRatings),
                                    [elo](const LevelRating& r) { return r.elo > elo; });
    if (above == std::begin(LevelRatings))
        return above->level;
    if (above == std::end(LevelRatings))
        return std::prev(above)->level;
    const LevelRating& below = *std::prev(above);
    const double place = below.level + (above->level - below.level) * (elo - below.elo) / (above->elo - below.elo);
    // ... and the share of moves at the higher level that plays that rating.
    const double whole = std::floor(place);
    return whole + std::pow(place - whole, 1.0 / MixExponent);
}

int strengthLevel(const SearchOptions& options, std::uint64_t randomDraw) {
    const double level = options.limitStrength ? levelForElo(options.elo) : double(options.skillLevel);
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
