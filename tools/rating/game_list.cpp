// Turns tag pairs into counted games.
#include "game_list.h"

namespace {

// White's half points, or -1 for no finished game.
int whiteHalfPoints(const std::string& result) {
    if (result == "1-0")
        return 2;
    if (result == "1/2-1/2")
        return 1;
    if (result == "0-1")
        return 0;
    return -1;
}

const std::string* tag(const PgnTags& tags, const std::string& name) {
    const auto it = tags.find(name);
    return it == tags.end() ? nullptr : &it->second;
}

}  // namespace

void GameList::add(const PgnTags& tags) {
    // The checks return at the first failure, so a game raises one counter at most: a wrong time
    // control hides a missing result.
    if (!timeControl.empty()) {
        const std::string* tc = tag(tags, "TimeControl");
        if (!tc || *tc != timeControl) {
            ++otherTimeControl;
            return;
        }
    }
    const std::string* result = tag(tags, "Result");
    const int halfPoints = result ? whiteHalfPoints(*result) : -1;
    if (halfPoints < 0) {
        ++withoutResult;
        return;
    }
    const std::string* white = tag(tags, "White");
    const std::string* black = tag(tags, "Black");
    if (!white || !black || white->empty() || *white == *black) {
        ++withoutTwoPlayers;
        return;
    }
    // Players get numbers only here, after every check, so a left-out game adds no name. Braces
    // evaluate left to right: of two new players, White gets the lower number.
    played.push_back({numberOf(*white), numberOf(*black), halfPoints});
}

int GameList::playerNumber(const std::string& name) const {
    const auto it = numbers.find(name);
    return it == numbers.end() ? -1 : it->second;
}

int GameList::numberOf(const std::string& name) {
    // The next free number is the current size of names, so a number is also its name's index: the
    // third new name gets 2. A known name keeps its entry.
    const auto [it, added] = numbers.try_emplace(name, int(names.size()));
    if (added)
        names.push_back(name);
    return it->second;
}
