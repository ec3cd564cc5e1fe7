// Shared set-up of the tablebase tests: the directory of real test tables.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tablebases/tablebases.h"

inline const std::string TestTableDirectory = CORVATINE_SYZYGY_DIR;

inline bool testTablesPresent() { return std::filesystem::exists(TestTableDirectory + "/KRvK.rtbw"); }

// Loads the real tables or skips the test when they are absent.
#define REQUIRE_TEST_TABLES()                                                 \
    do {                                                                      \
        if (!testTablesPresent())                                             \
            GTEST_SKIP() << "no tablebases at " << TestTableDirectory;        \
        if (Tablebases::largestTableSize == 0)                                \
            Tablebases::init(TestTableDirectory);                             \
    } while (false)
