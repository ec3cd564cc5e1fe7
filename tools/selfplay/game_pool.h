// Plays a list of games on a number of threads, each game with its own two engine processes.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "game.h"

// `finished` is called for each game as it ends, never twice at once; the records come back in
// the order of the configurations.
std::vector<GameRecord> playGames(const std::vector<GameConfig>& games, int concurrency,
                                  const std::function<void(std::size_t, const GameRecord&)>& finished);
