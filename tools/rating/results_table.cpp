// Tallies the games by player and by pair.
#include "results_table.h"

#include <cassert>

// byPair is a full square with one row per player, so memory grows with the square of the player
// count.
ResultsTable::ResultsTable(int players, const std::vector<Game>& games)
    : count(players), byPlayer(std::size_t(players)), byPair(std::size_t(players) * std::size_t(players)) {
    for (const Game& g : games) {
        assert(g.white != g.black && g.white < players && g.black < players);
        add(g.white, g.black, g.whiteHalfPoints);
        // The two sides share 2 half points: a white win adds 2 and 0, a draw 1 and 1.
        add(g.black, g.white, 2 - g.whiteHalfPoints);
    }
}

void ResultsTable::add(int player, int opponent, int halfPoints) {
    // With 4 players, player 2 against opponent 1 is entry 2 * 4 + 1 = 9.
    for (Record* r : {&byPlayer[std::size_t(player)], &byPair[std::size_t(player) * std::size_t(count) + std::size_t(opponent)]}) {
        r->wins += halfPoints == 2;
        r->draws += halfPoints == 1;
        r->losses += halfPoints == 0;
    }
}
