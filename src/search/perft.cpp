#include "search/perft.h"

#include <iostream>

#include "board/move_text.h"
#include "board/movegen.h"
#include "platform/sync_output.h"

namespace {

// Leaf count below a node; the last ply is counted, not played.
std::uint64_t leafCount(Position& pos, Depth depth) {
    if (depth == 1)
        return MoveList(pos).size();
    std::uint64_t nodes = 0;
    PositionState st;
    for (const ScoredMove& m : MoveList(pos)) {
        pos.makeMove(m, st, pos.givesCheck(m));
        nodes += leafCount(pos, depth - 1);
        pos.unmakeMove(m);
    }
    return nodes;
}

}  // namespace

std::uint64_t rootPerft(Position& pos, Depth depth) {
    std::uint64_t total = 0;
    PositionState st;
    for (const ScoredMove& m : MoveList(pos)) {
        std::uint64_t count = 1;
        if (depth > 1) {
            pos.makeMove(m, st, pos.givesCheck(m));
            count = leafCount(pos, depth - 1);
            pos.unmakeMove(m);
        }
        total += count;
        std::cout << SyncOutput::Lock << moveToText(m, pos.chess960()) << ": " << count << std::endl
                  << SyncOutput::Unlock;
    }
    return total;
}
