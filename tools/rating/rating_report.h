// The rating tables: the players by rating as plain text or CSV, and the results of each pair.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "rating_bootstrap.h"
#include "rating_fit.h"
#include "results_table.h"

struct RatingReport {
    std::vector<std::string> names;
    ResultsTable results;
    std::vector<PlayerRating> ratings;
    std::vector<Interval> bootstrap;  // empty without a bootstrap
    bool anchored = false;

    // Highest rating (or bound) first, then the players without one; ties by name.
    std::vector<int> order() const;
};

// Player, games, score %, W/D/L, rating, the 95% interval (and the bootstrap's), and a note
// on anchors, bounds and players without a rating.
void printRatings(std::ostream& out, const RatingReport& report);
// The same columns. A bound is in the rating column and on its side of the interval, the other
// side left empty; an anchor's interval is its rating.
void writeRatingsCsv(std::ostream& out, const RatingReport& report);
// Each pair that played, the one higher in the table first: its W/D/L and score, and the
// score expected from the two ratings where both have one.
void printPairs(std::ostream& out, const RatingReport& report);
