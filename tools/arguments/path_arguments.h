// File arguments of the tools, checked before any work: an input is a regular file, and an
// output a regular file or a new name in an existing directory, so that a long run neither
// blocks on a FIFO nor turns a device, a directory or a symbolic link into a file of its own.
#pragma once

#include <CLI/CLI.hpp>

#include <filesystem>
#include <string>
#include <system_error>

namespace CommandLine {

// What a path names once its symbolic links are followed: a link's own target, relative to the
// link's directory, and so on. A dangling link gives the missing file it names; a loop of links
// gives an empty path.
inline std::filesystem::path linkTarget(std::filesystem::path path) {
    constexpr int MaxLinks = 40;  // as the system's own path lookup allows
    std::error_code error;
    for (int links = 0; links <= MaxLinks; ++links) {
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)))
            return path;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error)
            return {};
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return {};
}

inline std::string fileKind(std::filesystem::file_type type) {
    switch (type) {
    case std::filesystem::file_type::directory: return "a directory";
    case std::filesystem::file_type::fifo: return "a FIFO";
    case std::filesystem::file_type::character: return "a character device";
    case std::filesystem::file_type::block: return "a block device";
    case std::filesystem::file_type::socket: return "a socket";
    default: return "not a regular file";
    }
}

// An existing regular file, through symbolic links.
inline CLI::Validator inputFile() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            std::error_code error;
            const std::filesystem::file_status status = std::filesystem::status(text, error);
            if (status.type() == std::filesystem::file_type::regular)
                return "";
            if (!std::filesystem::exists(status))
                return "'" + text + "' does not exist";
            return "'" + text + "' is " + fileKind(status.type()) + ", not a regular file";
        },
        "", "FILE");
}

// A regular file or a new name in an existing directory. A symbolic link is written through:
// the value becomes the file the link names, so that the tool replaces that file and the link
// stays.
inline CLI::Validator outputFile() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            if (text.empty())
                return "an empty name names no file";
            const std::filesystem::path target = linkTarget(text);
            if (target.empty())
                return "'" + text + "' is a loop of symbolic links";
            std::error_code error;
            const std::filesystem::file_status status = std::filesystem::status(target, error);
            if (status.type() == std::filesystem::file_type::regular) {
                text = target.string();
                return "";
            }
            if (std::filesystem::exists(status))
                return "'" + text + "' is " + fileKind(status.type()) + ", not a regular file";
            const std::filesystem::path directory = target.has_parent_path() ? target.parent_path() : ".";
            if (!std::filesystem::is_directory(directory, error))
                return "'" + text + "' cannot be made: there is no directory " + directory.string();
            text = target.string();
            return "";
        },
        "", "FILE");
}

}  // namespace CommandLine
