// A fresh directory for the running test under the system's temporary directory, named after
// the run's random seed and the test, so that tests running side by side never share one.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

inline std::filesystem::path freshTestDirectory(const std::string& prefix) {
    const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
    std::filesystem::path directory = std::filesystem::temp_directory_path() /
                                      (prefix + std::to_string(unit->random_seed()) + "_" +
                                       unit->current_test_info()->name());
    std::filesystem::create_directories(directory);
    return directory;
}
