// Every network test starts with the embedded network held and the network switch on, so that
// moves record the pieces they change.
#include <gtest/gtest.h>

#include "nnue/nnue.h"

namespace {

class NetworkEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Eval::NNUE::init(true, Eval::NNUE::DefaultNetworkName);
        ASSERT_EQ(Eval::NNUE::loadedNetworkName, Eval::NNUE::DefaultNetworkName);
    }
};

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new NetworkEnvironment);

}  // namespace
