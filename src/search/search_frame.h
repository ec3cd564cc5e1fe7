// The per-ply record of a search. The search keeps an array per thread that begins with seven
// spare frames before the root, so frames of earlier plies can be read at negative offsets.
#pragma once

#include "board/types.h"
#include "search/history.h"

// The frames of one search: seven before the root, then one per ply and three beyond the last,
// for the child and grandchild frames a node prepares. A search clears the frames before the
// root, the root's and the two it prepares.
constexpr int FramesBeforeRoot = 7;
constexpr int FrameCount = FramesBeforeRoot + MaxPly + 3;
constexpr int FramesCleared = FramesBeforeRoot + 3;

constexpr int KillerCount = 2;

struct SearchFrame {
    Move* pv;                         // where this ply's principal variation goes (PV nodes)
    PieceSquareHistory* pairHistory;  // table selected by currentMove
    int ply;
    Move currentMove;
    Move excludedMove;
    Move killers[KillerCount];
    Value staticEval;
    int historyScore;
    int moveCount;
    bool inCheck;
    bool onPvPath;
    bool ttFound;
};
