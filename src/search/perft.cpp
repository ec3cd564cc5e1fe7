// Move-path counting from the root, per root move.
#include "search/perft.h"

#include "board/movegen.h"

namespace {

// Leaf count below a node; the last ply is counted, not played.
std::uint64_t leafCount(Position& pos, Depth depth, const std::atomic<bool>& stop) {
    // Depth must be at least 1 on entry: 0 would miss this test and the recursion would go on
    // below it.
    if (depth == 1)
        return MoveList(pos).size();
    std::uint64_t nodes = 0;
    // One record serves all siblings, since each move is unmade before the next is made.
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

std::uint64_t rootPerft(Position& pos, Depth depth, const std::atomic<bool>& stop, SearchListener& listener) {
    if (depth < 1 || depth > MaxPerftDepth) {
        listener.onPerftRefused(depth, MaxPerftDepth);
        return 0;
    }
    std::uint64_t total = 0;
    PositionState st;
    for (const ScoredMove& m : MoveList(pos)) {
        // At depth 1 the root move is itself the leaf, so leafCount never receives 0.
        std::uint64_t count = 1;
        if (depth > 1) {
            pos.makeMove(m, st, pos.givesCheck(m));
            count = leafCount(pos, depth - 1, stop);
            pos.unmakeMove(m);
        }
        // Tested after the count, because a stop during leafCount leaves it short; the total then
        // holds only fully counted moves.
        if (stop)
            break;
        total += count;
        listener.onPerftMove(m, count, pos.chess960());
    }
    listener.onPerftTotal(total, stop);
    return total;
}
