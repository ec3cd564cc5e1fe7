/*
 * Checks that now() advances across a 20 ms sleep, with bounds loose enough for rounding and busy
 * machines.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Clock, CountsMillisecondsForward) {
    const TimePoint start = now();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const TimePoint end = now();
    EXPECT_GE(end - start, 19);
    EXPECT_LT(end - start, 20000);  // milliseconds, not a finer unit
}

}  // namespace
