// Mate and tablebase values are stored in the transposition table relative to the node, so
// that an entry reached at another distance from the root still tells the right distance.
#pragma once

#include "board/types.h"

constexpr Value valueToTt(Value v, int ply) {
    return v >= TbWinInMaxPly ? v + ply : v <= TbLossInMaxPly ? v - ply : v;
}

// The last fifty-move count before the rule's draw.
constexpr int LastPlyBeforeFiftyMoveDraw = 99;

// `halfmoveClock` is the position's: a stored mate that the fifty-move rule could overtake
// comes back as the largest value that is not a mate.
constexpr Value valueFromTt(Value v, int ply, int halfmoveClock) {
    if (v == NoneValue)
        return NoneValue;
    if (v >= TbWinInMaxPly) {
        if (v >= MateInMaxPly && MateValue - v > LastPlyBeforeFiftyMoveDraw - halfmoveClock)
            return Value(MateInMaxPly - 1);
        return v - ply;
    }
    if (v <= TbLossInMaxPly) {
        if (v <= -MateInMaxPly && MateValue + v > LastPlyBeforeFiftyMoveDraw - halfmoveClock)
            return Value(-MateInMaxPly + 1);
        return v + ply;
    }
    return v;
}
