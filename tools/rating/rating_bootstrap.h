// Percentile intervals of the ratings from refits on games drawn with replacement.
#pragma once

#include <cstdint>
#include <vector>

#include "game_list.h"
#include "rating_fit.h"

struct Interval {
    double low = 0, high = 0;
};

// Per player, the 2.5% and 97.5% points of its fitted rating over `replicates` refits, each on
// as many games drawn with replacement from `games`; the same seed gives the same intervals.
// In a refit in which a player has only a bound it counts as +-infinity, and in one in which
// it has no rating at all it is left out. NaN for an anchor and for a player left out of every
// refit.
std::vector<Interval> bootstrapIntervals(int players, const std::vector<Game>& games, const std::vector<Anchor>& anchors,
                                         int replicates, std::uint64_t seed);
