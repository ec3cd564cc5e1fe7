// Wins, draws and losses of every player and of every pair of players, colours put together.
#pragma once

#include <vector>

#include "game_list.h"

struct Record {
    int wins = 0, draws = 0, losses = 0;

    int games() const { return wins + draws + losses; }
    int halfPoints() const { return 2 * wins + draws; }
    double score() const { return games() ? halfPoints() / (2.0 * games()) : 0; }
};

class ResultsTable {
public:
    ResultsTable(int players, const std::vector<Game>& games);

    int players() const { return count; }
    const Record& of(int player) const { return byPlayer[std::size_t(player)]; }
    // The first player's results against the second.
    const Record& between(int player, int opponent) const {
        return byPair[std::size_t(player) * std::size_t(count) + std::size_t(opponent)];
    }

private:
    int count;
    std::vector<Record> byPlayer, byPair;

    void add(int player, int opponent, int halfPoints);
};
