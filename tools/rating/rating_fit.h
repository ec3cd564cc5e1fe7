// Maximum-likelihood Elo ratings of the players of a set of games: a player rated d above its
// opponent is expected to score 1 / (1 + 10^(-d / 400)), and a game's score (1, 1/2 or 0) is
// taken as a binomial trial of that expectation, so that a draw counts as half a win. At the
// fit, every player's expected score over its games equals its actual score.
#pragma once

#include <vector>

#include "results_table.h"

double expectedScore(double ratingDifference);

struct Anchor {
    int player = 0;
    double rating = 0;
};

// The report names the kinds in this order.
enum class RatingKind {
    Fitted,        // the maximum-likelihood rating with its 95% interval
    Anchored,      // held at the given rating
    LowerBound,    // won every game against the fitted and anchored players: no finite rating,
    UpperBound,    // and the rating shown is a one-sided 95% bound (lost every game: below it)
    NoFiniteLink,  // its games link it to the fitted players only through players of the two above
    NotConnected,  // no chain of games to the anchors (without anchors: to the fitted players)
};

struct PlayerRating {
    RatingKind kind = RatingKind::NotConnected;
    double rating = 0;
    double low = 0, high = 0;  // the 95% interval of a fitted rating
};

// One entry per player. The anchors are held at their ratings; without anchors the fitted
// ratings average 0, the scale being set by the group of the player with the most games.
//
// The fitted players are those whose ratings are finite: each of them, taken with the anchors
// as one, has scored against and conceded to the rest of the group, directly or through other
// players of the group. They are fitted on the games among them by Newton's method on the
// log-likelihood, and their intervals are +-1.96 standard errors from the inverse of the
// observed information (the negative Hessian, the anchors fixed). A player outside that group
// won (or lost) all its games against the group; its bound is the rating at which that clean
// score had a 5% chance against the group's fitted ratings.
std::vector<PlayerRating> fitRatings(const ResultsTable& results, const std::vector<Anchor>& anchors);
