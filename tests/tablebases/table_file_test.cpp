// The splitting of the SyzygyPath list into directories.
#include "tablebases/table_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/file_paths.h"

namespace {

using Directories = std::vector<std::string>;

// ";" separates directories everywhere; ":" only where it cannot be part of a drive letter.
TEST(TablebasePathList, SplitsAtTheSystemsSeparators) {
    const bool colonSeparates = std::strchr(PathListSeparators, ':') != nullptr;
    const struct {
        const char* paths;
        Directories directories;
    } cases[] = {
        {"<empty>", {}},
        {"", {}},
        {";;", {}},
        {"tb", {"tb"}},
        {";first tb;;second;", {"first tb", "second"}},
        {"/tb:/more tb", colonSeparates ? Directories{"/tb", "/more tb"} : Directories{"/tb:/more tb"}},
        {"C:\\tb;D:\\more tb",
         colonSeparates ? Directories{"C", "\\tb", "D", "\\more tb"} : Directories{"C:\\tb", "D:\\more tb"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tablebases::splitPathList(c.paths), c.directories) << '"' << c.paths << '"';
}

}  // namespace
