/*
 * Checks how a program's directory is derived, first as plain text from a path and a given working
 * directory, then for the running test program itself. directoryOf returns its result, while
 * record stores path and directory in CommandLine's shared variables.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/command_line.h"
#include "platform/file_paths.h"

namespace {

TEST(CommandLine, DirectoryOfAProgramPathComesFromThePathOrTheWorkingDirectory) {
    char buffer[40000];
    ASSERT_NE(getcwd(buffer, int(sizeof buffer)), nullptr);
    const std::string cwd = buffer;

    // A leading "./" gives way to the working directory and the path's own separator is kept,
    // whereas "../bin/" stays relative.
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
    for (const auto& c : cases)
        EXPECT_EQ(CommandLine::directoryOf(c.path, cwd), c.directory) << c.path;
    // Without a known working directory the result falls back to ".".
    EXPECT_EQ(CommandLine::directoryOf("corvatine", ""), std::string(".") + PathSeparator);
}

// Started by a bare name through PATH, argv[0] holds no directory: the system's answer does.
TEST(CommandLine, ProgramDirectoryIsTheRunningProgramsWhateverArgvZeroSays) {
    const std::string executable = CommandLine::executablePath();
    ASSERT_FALSE(executable.empty());
    // The + 1 keeps the trailing separator.
    const std::string directory = executable.substr(0, executable.find_last_of("\\/") + 1);
    for (const char* path : {"corvatine", "/elsewhere/corvatine", ""}) {
        // Null-terminated, like the array main receives.
        char* argv[] = {const_cast<char*>(path), nullptr};
        CommandLine::record(1, argv);
        EXPECT_EQ(CommandLine::programPath, path);
        EXPECT_EQ(CommandLine::programDirectory, directory) << path;
    }
}

}  // namespace
