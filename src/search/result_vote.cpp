// The score- and depth-weighted vote over the results of several searches.
#include "search/result_vote.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace {

// Every vote counts its score above the lowest, plus this, times its depth.
constexpr int VoteScoreOffset = 14;

}  // namespace

std::size_t voteForBest(const std::vector<VoteCandidate>& candidates) {
    assert(!candidates.empty());
    Value minScore = NoneValue;
    for (const VoteCandidate& c : candidates)
        minScore = std::min(minScore, c.score);

    std::size_t best = 0;
    std::map<Move, std::int64_t> votes;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const VoteCandidate& c = candidates[i];
        const Value bestScore = candidates[best].score;
        votes[c.move] += (c.score - minScore + VoteScoreOffset) * c.depth;

        if (std::abs(bestScore) >= TbWinInMaxPly) {
            // A proven result is only replaced by a better one.
            if (c.score > bestScore)
                best = i;
        } else if (c.score >= TbWinInMaxPly ||
                   (c.score > -TbWinInMaxPly && votes[c.move] > votes[candidates[best].move]))
            best = i;
    }
    return best;
}
