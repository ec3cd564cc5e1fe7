// Leaf-node count and speed of the move generator and make/unmake on one core.
// Usage: board_perft [depth [fen [960]]]; defaults to depth 6 from the start position.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "board/bitboard.h"
#include "board/position.h"
#include "../../tests/board/leaf_count.h"

int main(int argc, char** argv) {
    buildAttackTables();
    initZobrist();
    int depth = argc > 1 ? std::atoi(argv[1]) : 6;
    std::string fen = argc > 2 ? argv[2] : StartFen;
    bool chess960 = argc > 3 && std::string(argv[3]) == "960";

    PositionState st;
    Position pos;
    pos.setFromFen(fen, chess960, &st, nullptr);
    auto start = std::chrono::steady_clock::now();
    std::uint64_t nodes = countLeaves(pos, depth);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "perft " << depth << ": " << nodes << " leaves in " << seconds << " s, "
              << std::uint64_t(double(nodes) / (seconds > 0 ? seconds : 1e-9)) << " leaves/s" << std::endl;
}
