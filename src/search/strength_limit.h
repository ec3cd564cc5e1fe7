// Playing below full strength ("Skill Level", or "UCI_LimitStrength" with "UCI_Elo"): the
// search looks at several lines and the reported move is picked among them with a random,
// level-dependent handicap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/bitboard.h"
#include "search/root_move.h"
#include "search/search_options.h"

// A weakened search looks at least at this many lines to pick among.
constexpr std::size_t WeakenedSearchLines = 4;

// The fractional level whose measured rating is `elo` ("UCI_Elo"), below full strength over the
// option's whole range.
double levelForElo(int elo);

// The level 0..20 of a search; a fractional level from the Elo rating is rounded up with the
// probability of its fraction, decided by the low ten bits of `randomDraw`.
int strengthLevel(const SearchOptions& options, std::uint64_t randomDraw);

// Among the first `lines` root moves (sorted best first), the one with the best score after a
// random push that grows as the level falls.
Move pickWeakerMove(const RootMoves& rootMoves, int level, std::size_t lines, RandomGenerator& random);
