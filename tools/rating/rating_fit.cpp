// The rating fit: which players have a finite rating, Newton's method on their log-likelihood,
// the intervals from its curvature, and the one-sided bounds of the others.
#include "rating_fit.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <deque>
#include <numbers>

#include "positive_definite.h"

namespace {

constexpr double EloPerNat = 400 / std::numbers::ln10;  // the logistic curve's scale in Elo
constexpr double Normal95 = 1.959964;                   // two-sided 95% quantile of the normal
constexpr double CleanScoreChance = 0.05;               // at a one-sided 95% bound

// Newton's method: a step must deliver this share of the rise that the slope predicts, else
// it is halved; the fit has converged once no rating moves by more than the tolerance (Elo).
constexpr double SufficientRise = 1e-4;
constexpr double StepTolerance = 1e-9;
constexpr int MaxNewtonSteps = 200;
constexpr int MaxHalvings = 60;
constexpr double BoundBracketStep = 400;  // Elo
constexpr double BoundTolerance = 1e-9;   // Elo

// log(1 / (1 + e^-x)) without overflow.
double logSigmoid(double x) {
    return x >= 0 ? -std::log1p(std::exp(-x)) : x - std::log1p(std::exp(x));
}

// The players reached from `start` through games. An edge runs from a player to an opponent
// it scored against (`forward`) or that scored against it (backward); with `anyGame` every
// game is an edge.
std::vector<bool> reached(const ResultsTable& results, const std::vector<int>& start, bool forward, bool anyGame) {
    const int n = results.players();
    std::vector<bool> seen(std::size_t(n), false);
    std::deque<int> queue;
    for (int p : start) {
        seen[std::size_t(p)] = true;
        queue.push_back(p);
    }
    while (!queue.empty()) {
        const int p = queue.front();
        queue.pop_front();
        for (int q = 0; q < n; ++q) {
            const Record& r = results.between(forward ? p : q, forward ? q : p);
            const bool edge = anyGame ? r.games() > 0 : r.halfPoints() > 0;
            if (edge && !seen[std::size_t(q)]) {
                seen[std::size_t(q)] = true;
                queue.push_back(q);
            }
        }
    }
    return seen;
}

// The games among the fitted players, one term per pair that has a free player.
struct PairTerm {
    int first = 0, second = 0;
    double games = 0, points = 0;  // points: the first player's
};

struct Curvature {
    std::vector<double> gradient;  // of the log-likelihood by the free ratings
    SquareMatrix information;      // its negative Hessian
};

class LikelihoodFit {
public:
    // slot[p]: the number of a free player among the free ones, -1 for a fixed one or one
    // outside the fit.
    LikelihoodFit(const ResultsTable& results, const std::vector<bool>& fitted, std::vector<int> slot, int freeCount)
        : slot(std::move(slot)), freeCount(freeCount) {
        const int n = results.players();
        for (int p = 0; p < n; ++p)
            for (int q = p + 1; q < n; ++q) {
                const Record& r = results.between(p, q);
                if (fitted[std::size_t(p)] && fitted[std::size_t(q)] && r.games() > 0 &&
                    (this->slot[std::size_t(p)] >= 0 || this->slot[std::size_t(q)] >= 0))
                    terms.push_back({p, q, double(r.games()), r.halfPoints() / 2.0});
            }
    }

    double logLikelihood(const std::vector<double>& ratings) const {
        double sum = 0;
        for (const PairTerm& t : terms) {
            const double x = (ratings[std::size_t(t.first)] - ratings[std::size_t(t.second)]) / EloPerNat;
            sum += t.points * logSigmoid(x) + (t.games - t.points) * logSigmoid(-x);
        }
        return sum;
    }

    Curvature curvature(const std::vector<double>& ratings) const {
        Curvature c{std::vector<double>(std::size_t(freeCount), 0.0), SquareMatrix(freeCount)};
        for (const PairTerm& t : terms) {
            const double p = expectedScore(ratings[std::size_t(t.first)] - ratings[std::size_t(t.second)]);
            const double slope = (t.points - t.games * p) / EloPerNat;
            const double weight = t.games * p * (1 - p) / (EloPerNat * EloPerNat);
            const int a = slot[std::size_t(t.first)], b = slot[std::size_t(t.second)];
            if (a >= 0) {
                c.gradient[std::size_t(a)] += slope;
                c.information(a, a) += weight;
            }
            if (b >= 0) {
                c.gradient[std::size_t(b)] -= slope;
                c.information(b, b) += weight;
            }
            if (a >= 0 && b >= 0) {
                c.information(a, b) -= weight;
                c.information(b, a) -= weight;
            }
        }
        return c;
    }

    // Damped Newton steps from `ratings` to the maximum; the log-likelihood is concave and,
    // for the fitted group, has one finite maximum.
    void maximise(std::vector<double>& ratings) const {
        for (int iteration = 0; iteration < MaxNewtonSteps; ++iteration) {
            const Curvature c = curvature(ratings);
            const std::vector<double> step = Cholesky(c.information).solve(c.gradient);
            double predictedRise = 0, largest = 0;
            for (int i = 0; i < freeCount; ++i) {
                predictedRise += c.gradient[std::size_t(i)] * step[std::size_t(i)];
                largest = std::max(largest, std::abs(step[std::size_t(i)]));
            }
            if (largest < StepTolerance)
                return;
            const double before = logLikelihood(ratings);
            double length = 1;
            std::vector<double> trial = ratings;
            for (int halving = 0;; ++halving, length /= 2) {
                moveBy(trial, ratings, step, length);
                if (logLikelihood(trial) >= before + SufficientRise * length * predictedRise || halving == MaxHalvings)
                    break;
            }
            ratings = trial;
            if (largest * length < StepTolerance)
                return;
        }
    }

private:
    std::vector<int> slot;
    int freeCount;
    std::vector<PairTerm> terms;

    void moveBy(std::vector<double>& trial, const std::vector<double>& from, const std::vector<double>& step,
                double length) const {
        for (std::size_t p = 0; p < from.size(); ++p)
            if (slot[p] >= 0)
                trial[p] = from[p] + length * step[std::size_t(slot[p])];
    }
};

// The rating at which a clean sweep of these games (each an opponent's rating and the number
// of games against it) has CleanScoreChance; the lowest rating for one who won them all.
double cleanSweepBound(const std::vector<std::pair<double, int>>& opponents) {
    const auto logChance = [&](double rating) {
        double sum = 0;
        for (const auto& [opponent, games] : opponents)
            sum += games * logSigmoid((rating - opponent) / EloPerNat);
        return sum;
    };
    const double target = std::log(CleanScoreChance);
    double low = opponents.front().first, high = low;
    while (logChance(low) >= target)
        low -= BoundBracketStep;
    while (logChance(high) < target)
        high += BoundBracketStep;
    while (high - low > BoundTolerance) {
        const double middle = (low + high) / 2;
        if (middle <= low || middle >= high)
            break;
        (logChance(middle) < target ? low : high) = middle;
    }
    return (low + high) / 2;
}

// Step 1: the reference that sets the scale, the fitted group and the connected players.
struct Groups {
    std::vector<int> reference;  // the anchors, or the player with the most games
    std::vector<bool> fitted, connected;
};

Groups findGroups(const ResultsTable& results, const std::vector<Anchor>& anchors) {
    Groups g;
    for (const Anchor& a : anchors)
        g.reference.push_back(a.player);
    if (g.reference.empty()) {
        int most = 0;
        for (int p = 1; p < results.players(); ++p)
            if (results.of(p).games() > results.of(most).games())
                most = p;
        g.reference.push_back(most);
    }
    const std::vector<bool> conceded = reached(results, g.reference, true, false);
    const std::vector<bool> scored = reached(results, g.reference, false, false);
    g.connected = reached(results, g.reference, true, true);
    g.fitted.resize(g.connected.size());
    for (std::size_t p = 0; p < g.fitted.size(); ++p)
        g.fitted[p] = conceded[p] && scored[p];
    return g;
}

// Step 2: the maximum of the likelihood over the group's free players, and the covariance of
// their ratings. The anchors are held at their ratings; without anchors, the reference player
// at 0.
struct GroupFit {
    std::vector<double> ratings;
    std::vector<int> slot;  // of a free player; -1 for a fixed one
    SquareMatrix covariance;

    double cov(int p, int q) const {
        const int a = slot[std::size_t(p)], b = slot[std::size_t(q)];
        return a < 0 || b < 0 ? 0.0 : covariance(a, b);
    }
};

GroupFit maximiseGroup(const ResultsTable& results, const std::vector<Anchor>& anchors, const Groups& g) {
    const int n = results.players();
    GroupFit f{std::vector<double>(std::size_t(n), 0.0), std::vector<int>(std::size_t(n), -1), SquareMatrix(0)};
    std::vector<bool> fixed(std::size_t(n), false);
    double start = 0;
    for (const Anchor& a : anchors) {
        f.ratings[std::size_t(a.player)] = a.rating;
        fixed[std::size_t(a.player)] = true;
        start += a.rating / double(anchors.size());
    }
    fixed[std::size_t(g.reference.front())] = true;
    int freeCount = 0;
    for (int p = 0; p < n; ++p)
        if (g.fitted[std::size_t(p)] && !fixed[std::size_t(p)]) {
            f.slot[std::size_t(p)] = freeCount++;
            f.ratings[std::size_t(p)] = start;
        }
    const LikelihoodFit fit(results, g.fitted, f.slot, freeCount);
    fit.maximise(f.ratings);
    f.covariance = Cholesky(fit.curvature(f.ratings).information).inverse();
    return f;
}

// Step 3: the group's ratings with their intervals. Without anchors they are taken about the
// group's mean, with the variance of each rating less that mean.
void reportGroup(const GroupFit& f, const std::vector<Anchor>& anchors, const Groups& g, std::vector<PlayerRating>& out) {
    std::vector<int> members;
    for (std::size_t p = 0; p < g.fitted.size(); ++p)
        if (g.fitted[p])
            members.push_back(int(p));
    double shift = 0, meanCovariance = 0;
    std::vector<double> rowMean(g.fitted.size(), 0.0);
    if (anchors.empty()) {
        const double m = double(members.size());
        for (int p : members) {
            shift += f.ratings[std::size_t(p)] / m;
            for (int q : members)
                rowMean[std::size_t(p)] += f.cov(p, q) / m;
            meanCovariance += rowMean[std::size_t(p)] / m;
        }
    }
    for (int p : members) {
        const double variance = f.cov(p, p) - 2 * rowMean[std::size_t(p)] + meanCovariance;
        const double margin = Normal95 * std::sqrt(std::max(0.0, variance));
        const double r = f.ratings[std::size_t(p)] - shift;
        out[std::size_t(p)] = {RatingKind::Fitted, r, r - margin, r + margin};
    }
    for (const Anchor& a : anchors)
        out[std::size_t(a.player)] = {RatingKind::Anchored, a.rating, a.rating, a.rating};
}

// Step 4: the bounds of the connected players outside the group, from their games against it.
void boundOthers(const ResultsTable& results, const Groups& g, std::vector<PlayerRating>& out) {
    const int n = results.players();
    for (int p = 0; p < n; ++p) {
        if (g.fitted[std::size_t(p)] || !g.connected[std::size_t(p)])
            continue;
        std::vector<std::pair<double, int>> opponents;
        bool won = false;
        for (int q = 0; q < n; ++q) {
            const Record& r = results.between(p, q);
            if (!g.fitted[std::size_t(q)] || r.games() == 0)
                continue;
            // Within the group's reach, one outside it has either won or lost all such games.
            assert(r.wins == r.games() || r.losses == r.games());
            won = r.wins > 0;
            opponents.push_back({won ? out[std::size_t(q)].rating : -out[std::size_t(q)].rating, r.games()});
        }
        if (opponents.empty()) {
            out[std::size_t(p)].kind = RatingKind::NoFiniteLink;
            continue;
        }
        const double bound = cleanSweepBound(opponents);
        out[std::size_t(p)] = won ? PlayerRating{RatingKind::LowerBound, bound, bound, bound}
                                  : PlayerRating{RatingKind::UpperBound, -bound, -bound, -bound};
    }
}

}  // namespace

double expectedScore(double ratingDifference) {
    return 1 / (1 + std::pow(10.0, -ratingDifference / 400));
}

std::vector<PlayerRating> fitRatings(const ResultsTable& results, const std::vector<Anchor>& anchors) {
    std::vector<PlayerRating> out(std::size_t(results.players()));
    if (results.players() == 0)
        return out;
    const Groups g = findGroups(results, anchors);
    reportGroup(maximiseGroup(results, anchors, g), anchors, g, out);
    boundOthers(results, g, out);
    return out;
}
