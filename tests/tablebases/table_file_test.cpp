// The splitting of the SyzygyPath list into directories, each directory taken once.
#include "tablebases/table_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_paths.h"
#include "tablebase_test_support.h"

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
        {"tb;second;tb;tb;second", {"tb", "second"}},  // a name given again counts once
        {"/tb:/more tb", colonSeparates ? Directories{"/tb", "/more tb"} : Directories{"/tb:/more tb"}},
        {"C:\\tb;D:\\more tb",
         colonSeparates ? Directories{"C", "\\tb", "D", "\\more tb"} : Directories{"C:\\tb", "D:\\more tb"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tablebases::splitPathList(c.paths), c.directories) << '"' << c.paths << '"';
}

// Every name of one directory ("/tb", "/tb/", "/tb/.", a link) counts once, under the name
// given first; names of no directory are left out. Each table lookup tries every directory of
// the list, so a list naming one directory thousands of times took seconds to load.
TEST(TablebasePathList, EachExistingDirectoryCountsOnce) {
    TempDirectory tb("tb"), other("other");
    const std::string slash(1, PathSeparator);
    const std::string missing = tb.path() + slash + "missing";
    const std::string file = other.path() + slash + "file";
    std::ofstream(file) << "not a directory";
    const std::string link = other.path() + slash + "link";
    std::error_code noLinks;  // Windows may refuse links: the link is then left out
    std::filesystem::create_directory_symlink(tb.path(), link, noLinks);

    const struct {
        Directories given, kept;
    } cases[] = {
        {{tb.path(), tb.path() + slash, tb.path() + slash + ".", tb.path() + slash + slash}, {tb.path()}},
        {{missing, tb.path() + slash, tb.path()}, {tb.path() + slash}},
        {{file, other.path(), tb.path(), other.path() + slash}, {other.path(), tb.path()}},
        {{link, tb.path(), link}, {noLinks ? tb.path() : link}},
    };
    for (const auto& c : cases) {
        std::string paths;
        for (const std::string& directory : c.given)
            (paths += directory) += ';';
        EXPECT_EQ(Tablebases::tableDirectories(paths), c.kept) << paths;
    }
}

}  // namespace
