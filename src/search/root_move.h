// One move at the root with what the search learned about it.
#pragma once

#include <vector>

#include "board/types.h"

struct RootMove {
    explicit RootMove(Move m) : pv(1, m) {}
    bool operator==(Move m) const { return pv[0] == m; }
    // Best first: by score, then by previous score (stable sorts keep ties in order).
    bool operator<(const RootMove& m) const {
        return m.score != score ? m.score < score : m.previousScore < previousScore;
    }

    Value score = -InfiniteValue;
    Value previousScore = -InfiniteValue;
    int selectiveDepth = 0;
    int tbRank = 0;
    Value tbScore = DrawValue;
    std::vector<Move> pv;
};

using RootMoves = std::vector<RootMove>;
