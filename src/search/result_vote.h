// The vote that picks the result to report among several searches of one root: the threads
// of a pool, and in a cluster run the ranks.
#pragma once

#include <cstddef>
#include <vector>

#include "board/types.h"

// One search's result: the first move of its line, its score and the depth it completed.
struct VoteCandidate {
    Move move = NoMove;
    Value score = DrawValue;
    Depth depth = 0;
};

// The index of the result to report, the first candidate's unless the vote says otherwise:
// among ordinary scores the move backed by the most score-weighted depth (earlier candidates
// keep ties); once the best result is a proven win or loss, only a better proven score (the
// shortest win, the longest defence). Needs at least one candidate.
std::size_t voteForBest(const std::vector<VoteCandidate>& candidates);
