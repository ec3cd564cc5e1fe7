// The per-ply record of a search. The search keeps an array per thread that begins with seven
// spare frames before the root, so frames of earlier plies can be read at negative offsets.
#pragma once

#include "board/types.h"
#include "search/history.h"

struct SearchFrame {
    Move* pv;                         // where this ply's principal variation goes (PV nodes)
    PieceSquareHistory* pairHistory;  // table selected by currentMove
    int ply;
    Move currentMove;
    Move excludedMove;
    Move killers[2];
    Value staticEval;
    int historyScore;
    int moveCount;
    bool inCheck;
    bool onPvPath;
    bool ttFound;
};
