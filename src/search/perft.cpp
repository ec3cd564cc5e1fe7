#include "search/perft.h"

#include <iostream>

#include "board/move_text.h"
#include "board/movegen.h"
#include "platform/sync_output.h"

std::uint64_t perft(Position& pos, Depth depth) {
    std::uint64_t nodes = 0;
    PositionState st;
    for (const ScoredMove& m : MoveList(pos)) {
        pos.makeMove(m, st, pos.givesCheck(m));
        nodes += depth == 2 ? MoveList(pos).size() : perft(pos, depth - 1);
        pos.unmakeMove(m);
    }
    return nodes;
}

std::uint64_t rootPerft(Position& pos, Depth depth) {
    std::uint64_t total = 0;
    PositionState st;
    for (const ScoredMove& m : MoveList(pos)) {
        std::uint64_t count = 1;
        if (depth > 1) {
            pos.makeMove(m, st, pos.givesCheck(m));
            count = depth == 2 ? MoveList(pos).size() : perft(pos, depth - 1);
            pos.unmakeMove(m);
        }
        total += count;
        std::cout << SyncOutput::Lock << moveToText(m, pos.chess960()) << ": " << count << std::endl
                  << SyncOutput::Unlock;
    }
    return total;
}
