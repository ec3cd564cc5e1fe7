// The evaluation's start-up tables, built once before any test of this program runs.
#include <gtest/gtest.h>

#include "eval/evaluate.h"

namespace {

class EvalEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Eval::buildPieceSquareTables();
        Eval::buildKpkBitbase();
        Eval::buildEndgameRegistry();
    }
};

[[maybe_unused]] ::testing::Environment* const Registered = ::testing::AddGlobalTestEnvironment(new EvalEnvironment);

}  // namespace
