// Per-thread accumulators by king square, so that a refresh folds in only the pieces that
// differ from the last refresh made with the same king square.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "nnue/network_parameters.h"

namespace Eval::NNUE {

struct RefreshCache {
    struct alignas(CacheLineSize) Entry {
        alignas(CacheLineSize) std::int16_t values[HalfDimensions];
        Bitboard pieces[ColorCount][PieceTypeCount];  // the board these values stand for
    };

    // The entry for the perspective's king on `king`, emptied first when `network` is not the
    // one the entries were made with.
    Entry& entry(const Network& network, Color perspective, Square king) {
        if (networkId != network.id)
            reset(network);
        return entries[perspective][king];
    }

private:
    void reset(const Network& network);

    Entry entries[ColorCount][SquareCount];
    std::uint64_t networkId = 0;  // no network has id 0
};

}  // namespace Eval::NNUE
