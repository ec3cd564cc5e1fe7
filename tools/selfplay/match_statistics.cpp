/*
 * Files each game pair under its pair score, then takes the mean and variance from those five
 * counts and maps the score and both ends of its error margin to Elo, so the interval is laid out
 * in score and becomes lopsided in Elo away from 0.5.
 */
#include "match_statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double Normal95 = 1.959964;  // two-sided 95% quantile of the normal distribution

}  // namespace

void PairTally::add(int firstHalfPoints, int secondHalfPoints) {
    ++pairs[std::size_t(firstHalfPoints + secondHalfPoints)];
    for (int h : {firstHalfPoints, secondHalfPoints}) {
        wins += h == 2;
        draws += h == 1;
        losses += h == 0;
    }
}

int PairTally::pairCount() const {
    int n = 0;
    for (int c : pairs)
        n += c;
    return n;
}

double eloFromScore(double score) {
    if (score <= 0)
        return -std::numeric_limits<double>::infinity();
    if (score >= 1)
        return std::numeric_limits<double>::infinity();
    return 400 * std::log10(score / (1 - score));
}

EloEstimate estimateElo(const PairTally& tally) {
    const double n = tally.pairCount();
    // A pair that scored k half points stands for a per-game score of k / 4.
    double mean = 0;
    for (std::size_t k = 0; k < tally.pairs.size(); ++k)
        mean += tally.pairs[k] * (k / 4.0);
    mean /= n;
    double variance = 0;
    for (std::size_t k = 0; k < tally.pairs.size(); ++k)
        variance += tally.pairs[k] * (k / 4.0 - mean) * (k / 4.0 - mean);
    variance /= n;
    // Two pairs with 2 and 4 half points give mean 0.75, variance 0.0625 and margin about 0.35, so
    // the lower bound is 0.40 and the upper is cut to 1.
    const double margin = Normal95 * std::sqrt(variance / n);
    EloEstimate e;
    e.score = mean;
    e.elo = eloFromScore(mean);
    e.lower = eloFromScore(std::max(0.0, mean - margin));
    e.upper = eloFromScore(std::min(1.0, mean + margin));
    return e;
}
