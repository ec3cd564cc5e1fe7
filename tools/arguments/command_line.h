// The tools' command lines on CLI11: whole numbers read exactly in their type, a generated
// --help (exit status 0), and an unknown or malformed argument refused with its name (status 2).
#pragma once

#include <CLI/CLI.hpp>

#include <charconv>
#include <limits>
#include <cstdlib>
#include <iostream>
#include <string>
#include <type_traits>

namespace CommandLine {

constexpr int UsageError = 2;

// CLI11 reads whole numbers with strtoll's base 0 (010 is eight, and an out-of-range value
// saturates); a value is taken here only as a decimal number that fits the type, and handed on
// without leading zeros.
template <typename T>
CLI::Validator wholeNumber() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            T value{};
            const char* end = text.data() + text.size();
            const auto [last, error] = std::from_chars(text.data(), end, value);
            if (text.empty() || error != std::errc() || last != end)
                return "'" + text + "' is not a whole number from " + std::to_string(std::numeric_limits<T>::min()) +
                       " to " + std::to_string(std::numeric_limits<T>::max());
            text = std::to_string(value);
            return "";
        },
        "", "whole number");
}

// An option of a number type; whole numbers go through wholeNumber.
template <typename T>
CLI::Option* number(CLI::App& app, const std::string& name, T& target, const std::string& description) {
    CLI::Option* option = app.add_option(name, target, description)->capture_default_str();
    if constexpr (std::is_integral_v<T>)
        option->transform(wholeNumber<T>());
    return option;
}

// An option of `count` whole numbers given one after the other.
template <typename T>
CLI::Option* numbers(CLI::App& app, const std::string& name, std::vector<T>& target, int count,
                     const std::string& description) {
    return app.add_option(name, target, description)->expected(count)->transform(wholeNumber<T>());
}

inline void parse(CLI::App& app, int argc, char** argv) {
    app.failure_message([](const CLI::App* failed, const CLI::Error& e) {
        return failed->get_name() + ": " + CLI::FailureMessage::simple(failed, e);
    });
    // Unknown arguments are collected instead of refused at once, so that a mistyped option is
    // what the error names even when the mistake also leaves a required option missing.
    app.allow_extras();
    try {
        try {
            app.parse(argc, argv);
        } catch (const CLI::RequiredError&) {
            if (app.remaining().empty())
                throw;
        }
        if (const std::vector<std::string> extras = app.remaining(); !extras.empty())
            throw CLI::ExtrasError({extras.rbegin(), extras.rend()});  // which lists them from the back
    } catch (const CLI::ParseError& e) {
        // Prints the help, or the error and a pointer to --help.
        std::exit(app.exit(e) == 0 ? 0 : UsageError);
    }
}

// A problem that the parser cannot see (values that contradict each other, a missing file).
[[noreturn]] inline void refuse(const CLI::App& app, const std::string& problem) {
    std::cerr << app.get_name() << ": " << problem << "\nRun with --help for more information.\n";
    std::exit(UsageError);
}

}  // namespace CommandLine
