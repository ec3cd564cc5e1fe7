// Leaf-node count and speed of the move generator and make/unmake on one core.
// Usage: board_perft [depth [fen [960]]]; defaults to depth 6 from the start position.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "board/bitboard.h"
#include "board/movegen.h"
#include "board/position.h"

namespace {

// The last ply is counted, not played.
std::uint64_t countLeaves(Position& pos, int depth) {
    MoveList moves(pos);
    if (depth == 1)
        return moves.size();
    std::uint64_t nodes = 0;
    PositionState st;
    for (const ScoredMove& m : moves) {
        pos.makeMove(m, st, pos.givesCheck(m));
        nodes += countLeaves(pos, depth - 1);
        pos.unmakeMove(m);
    }
    return nodes;
}

}  // namespace

int main(int argc, char** argv) {
    buildAttackTables();
    initZobrist();
    int depth = argc > 1 ? std::atoi(argv[1]) : 6;
    std::string fen = argc > 2 ? argv[2] : "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    bool chess960 = argc > 3 && std::string(argv[3]) == "960";

    PositionState st;
    Position pos;
    pos.setFromFen(fen, chess960, &st, nullptr);
    auto start = std::chrono::steady_clock::now();
    std::uint64_t nodes = depth > 0 ? countLeaves(pos, depth) : 1;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "perft " << depth << ": " << nodes << " leaves in " << seconds << " s, "
              << std::uint64_t(double(nodes) / (seconds > 0 ? seconds : 1e-9)) << " leaves/s" << std::endl;
}
