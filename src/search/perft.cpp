// Move-path counting from the root, per root move.
#include "search/perft.h"

#include <iostream>

#include "board/move_text.h"
#include "board/movegen.h"
#include "platform/sync_output.h"

namespace {

// Leaf count below a node; the last ply is counted, not played.
std::uint64_t leafCount(Position& pos, Depth depth, const std::atomic<bool>& stop) {
    if (depth == 1)
        return MoveList(pos).size();
    std::uint64_t nodes = 0;
    PositionState st;
    for (const ScoredMove& m : MoveList(pos)) {
        if (stop.load(std::memory_order_relaxed))
            break;
        pos.makeMove(m, st, pos.givesCheck(m));
        nodes += leafCount(pos, depth - 1, stop);
        pos.unmakeMove(m);
    }
    return nodes;
}

}  // namespace

std::uint64_t rootPerft(Position& pos, Depth depth, const std::atomic<bool>& stop) {
    if (depth < 1 || depth > MaxPerftDepth) {
        std::cout << SyncOutput::Lock << "info string perft depth " << depth << " refused: allowed 1 to "
                  << MaxPerftDepth << std::endl
                  << SyncOutput::Unlock;
        return 0;
    }
    std::uint64_t total = 0;
    PositionState st;
    for (const ScoredMove& m : MoveList(pos)) {
        std::uint64_t count = 1;
        if (depth > 1) {
            pos.makeMove(m, st, pos.givesCheck(m));
            count = leafCount(pos, depth - 1, stop);
            pos.unmakeMove(m);
        }
        if (stop)
            break;
        total += count;
        std::cout << SyncOutput::Lock << moveToText(m, pos.chess960()) << ": " << count << std::endl
                  << SyncOutput::Unlock;
    }
    std::cout << SyncOutput::Lock;
    if (stop)
        std::cout << "info string perft stopped: " << total << " leaves counted below the moves listed" << std::endl;
    else
        std::cout << "\nNodes searched: " << total << "\n" << std::endl;
    std::cout << SyncOutput::Unlock;
    return total;
}
