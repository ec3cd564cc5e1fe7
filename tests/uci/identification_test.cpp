/*
 * Checks how a compiler-style build date becomes the stamp in the engine's name, and the two forms
 * in which that name is given.
 */
#include <gtest/gtest.h>

#include "uci/identification.h"

namespace {

TEST(Identification, DateStampIsDayMonthYear) {
    // A one-digit day comes padded with a space and must get a 0; 2100 keeps only its last two
    // digits.
    const struct {
        const char* buildDate;
        const char* stamp;
    } cases[] = {
        {"Dec 31 2020", "311220"}, {"Jan  5 2021", "050121"}, {"Feb 29 2024", "290224"},
        {"Oct 10 2009", "101009"}, {"Sep  1 2100", "010900"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dateStamp(c.buildDate), c.stamp) << c.buildDate;
}

TEST(Identification, StartUpAndUciForms) {
    const std::string stamp = dateStamp(__DATE__);
    EXPECT_EQ(engineIdentity(false), "Corvatine " + stamp + " by the Corvatine developers");
    EXPECT_EQ(engineIdentity(true), "Corvatine " + stamp + "\nid author the Corvatine developers");
}

}  // namespace
