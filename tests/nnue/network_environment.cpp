// Every network test starts with the embedded network as the test network.
#include <gtest/gtest.h>

#include <sstream>

#include "network_reference.h"
#include "nnue/network_file.h"

namespace {

class NetworkEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::istringstream stream(NetworkReference::embeddedBytes());
        ASSERT_EQ(Eval::NNUE::loadNetwork(stream, NetworkReference::testNetwork()), "");
    }
};

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new NetworkEnvironment);

}  // namespace
