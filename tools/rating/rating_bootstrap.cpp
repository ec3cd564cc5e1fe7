// The bootstrap: resampled games, a fit per sample, and the percentiles of each player's fits.
#include "rating_bootstrap.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <random>

namespace {

// Measures how far each rating varies by refitting on resampled game lists and reading two
// quantiles from each player's collected fits. One generator runs on through the replicates, so
// the draws depend on the seed and on the number and order of the games. The values gather per
// player across all refits, and quantile relies on its caller to sort them and to pass no empty
// list.
constexpr double LowQuantile = 0.025, HighQuantile = 0.975;

// The q-quantile of sorted values, interpolated between neighbours; infinite ends stay so.
double quantile(const std::vector<double>& sorted, double q) {
    // With 100 values and q = 0.025 the position is 2.475: the third value plus 0.475 of the gap
    // to the fourth.
    const double position = q * double(sorted.size() - 1);
    const std::size_t below = std::size_t(position);
    const double fraction = position - double(below);
    // The last two tests also prevent NaN: equal infinities would be subtracted from each other,
    // and a zero fraction could multiply an infinite gap.
    if (below + 1 >= sorted.size() || fraction == 0 || sorted[below] == sorted[below + 1])
        return sorted[below];
    return sorted[below] + fraction * (sorted[below + 1] - sorted[below]);
}

}  // namespace

std::vector<Interval> bootstrapIntervals(int players, const std::vector<Game>& games, const std::vector<Anchor>& anchors,
                                         int replicates, std::uint64_t seed) {
    assert(!games.empty());
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> values(static_cast<std::size_t>(players));
    std::mt19937_64 random(seed);  // its sequence is fixed by the standard, unlike the distributions'
    std::vector<Game> sample(games.size());
    for (int replicate = 0; replicate < replicates; ++replicate) {
        for (Game& g : sample)
            g = games[std::size_t(random() % games.size())];
        const std::vector<PlayerRating> fit = fitRatings(ResultsTable(players, sample), anchors);
        // A player may gain no value in a replicate, so the lists can differ in length and one can
        // stay empty.
        for (std::size_t p = 0; p < fit.size(); ++p) {
            const RatingKind kind = fit[p].kind;
            if (kind == RatingKind::Fitted)
                values[p].push_back(fit[p].rating);
            else if (kind == RatingKind::LowerBound || kind == RatingKind::UpperBound)
                values[p].push_back(kind == RatingKind::LowerBound ? Infinity : -Infinity);
        }
    }
    std::vector<Interval> intervals(values.size());
    for (std::size_t p = 0; p < values.size(); ++p) {
        std::vector<double>& v = values[p];
        if (v.empty()) {
            intervals[p] = {std::nan(""), std::nan("")};
            continue;
        }
        std::sort(v.begin(), v.end());
        intervals[p] = {quantile(v, LowQuantile), quantile(v, HighQuantile)};
    }
    return intervals;
}
