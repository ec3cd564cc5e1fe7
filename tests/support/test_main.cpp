// Builds the start-up tables every test relies on, then runs the tests. Subsystems that need
// more tables register a gtest environment of their own.
#include <gtest/gtest.h>

#include "board/bitboard.h"
#include "board/position.h"

int main(int argc, char** argv) {
    buildAttackTables();
    initZobrist();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
