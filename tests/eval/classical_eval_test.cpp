#include <gtest/gtest.h>

#include "eval/evaluate.h"
#include "eval_test_board.h"

namespace {

TEST(ClassicalValue, StartPositionIsTheTempoForEitherSide) {
    EvalTestBoard board;
    for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"})
        EXPECT_EQ(Eval::classicalValue(board.set(fen)), 28) << fen;
}

}  // namespace
