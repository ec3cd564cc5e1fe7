// The games that count for a rating, gathered from PGN tag pairs: players by name and the
// result of each game, with the number of games left out and why.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pgn_headers.h"

struct Game {
    int white = 0, black = 0;  // player numbers
    int whiteHalfPoints = 0;   // 2 a white win, 1 a draw, 0 a black win
};

class GameList {
public:
    // Only games whose TimeControl tag is `timeControl` count, unless it is empty.
    explicit GameList(std::string timeControl = "") : timeControl(std::move(timeControl)) {}

    // Counts the game, or the reason it is left out: another time control, a result other than
    // 1-0, 0-1 or 1/2-1/2 (an unfinished game's *), no White or Black tag, or one player on
    // both sides.
    void add(const PgnTags& tags);

    const std::vector<std::string>& players() const { return names; }  // in order of appearance
    const std::vector<Game>& games() const { return played; }
    int playerNumber(const std::string& name) const;  // -1 for one who played no game here

    int otherTimeControl = 0, withoutResult = 0, withoutTwoPlayers = 0;

private:
    std::string timeControl;
    std::vector<std::string> names;
    std::map<std::string, int> numbers;
    std::vector<Game> played;

    int numberOf(const std::string& name);
};
