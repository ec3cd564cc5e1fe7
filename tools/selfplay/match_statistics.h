// What the results of game pairs (one opening, colours reversed) say about the strength
// difference of two engines.
#pragma once

#include <array>

// Pairs and games, from the first engine's view.
struct PairTally {
    std::array<int, 5> pairs{};  // pairs in which it scored 0, 1/2, 1, 3/2 and 2 points
    int wins = 0, draws = 0, losses = 0;

    // The first engine's points in the pair's two games, in half points (0, 1 or 2 each).
    void add(int firstHalfPoints, int secondHalfPoints);
    int pairCount() const;
};

// Expected score per game (0..1) and its Elo difference with a 95% interval, from the
// pentanomial distribution of pair scores: the pairs are the independent trials, so the
// correlation between the two games of an opening does not inflate the confidence.
// Infinite Elo where the score (or a bound) reaches 0 or 1.
struct EloEstimate {
    double score = 0.5;
    double elo = 0, lower = 0, upper = 0;
};
EloEstimate estimateElo(const PairTally& tally);  // needs at least one pair

double eloFromScore(double score);
