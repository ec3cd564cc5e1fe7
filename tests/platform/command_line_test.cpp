#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/command_line.h"
#include "platform/file_paths.h"

namespace {

TEST(CommandLine, ProgramDirectoryComesFromThePathOrTheWorkingDirectory) {
    char buffer[40000];
    ASSERT_NE(getcwd(buffer, int(sizeof buffer)), nullptr);
    const std::string cwd = buffer;

    const struct {
        const char* path;
        std::string directory;
    } cases[] = {
        {"corvatine", cwd + PathSeparator},  // a bare name: this system's separator
        {"./corvatine", cwd + "/"},
        {"./build/corvatine", cwd + "/build/"},
        {".\\corvatine.exe", cwd + "\\"},
        {"../bin/corvatine", "../bin/"},
        {"/opt/engines/corvatine", "/opt/engines/"},
        {"C:\\engines\\x.exe", "C:\\engines\\"},
        {"C:\\program files\\corvatine/x.exe", "C:\\program files\\corvatine/"},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        char* argv[] = {const_cast<char*>(c.path), nullptr};
        CommandLine::record(1, argv);
        EXPECT_EQ(CommandLine::programPath, c.path);
        EXPECT_EQ(CommandLine::currentDirectory, cwd);
        EXPECT_EQ(CommandLine::programDirectory, c.directory) << c.path;
    }
}

}  // namespace
