// The tools' command lines on CLI11: numbers read exactly in their type and range, a generated
// --help (exit status 0), and an unknown or malformed argument refused with its name (status 2).
#pragma once

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace CommandLine {

constexpr int UsageError = 2;

// The values a number option takes: from min to max, or with aboveMin only the values above
// min (a learning rate of 0 learns nothing).
template <typename T>
struct Range {
    T min = std::numeric_limits<T>::lowest();
    T max = std::numeric_limits<T>::max();
    bool aboveMin = false;
};

template <typename T>
std::string numberText(T value) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// "a whole number from 0 to 255", "a number above 0, at most 1", "a number of 0 or more".
template <typename T>
std::string rangeText(const Range<T>& range) {
    const std::string kind = std::is_integral_v<T> ? "a whole number" : "a number";
    const std::string min = numberText(range.min), max = numberText(range.max);
    const bool hasMin = range.aboveMin || range.min != std::numeric_limits<T>::lowest();
    const bool hasMax = range.max != std::numeric_limits<T>::max();
    if (std::is_integral_v<T> || (hasMin && hasMax))
        return kind + (range.aboveMin ? " above " + min + ", at most " + max : " from " + min + " to " + max);
    if (hasMin)
        return kind + (range.aboveMin ? " above " + min : " of " + min + " or more");
    return hasMax ? kind + " of at most " + max : "a finite number";
}

// CLI11 reads whole numbers with strtoll's base 0 (010 is eight, and an out-of-range value
// saturates) and takes "nan" and "inf" for floating-point ones; a value is taken here only as a
// decimal number that fits the type and lies in the range, and handed on in its shortest form.
template <typename T>
CLI::Validator checkedNumber(const Range<T>& range = {}) {
    return CLI::Validator(
        [range](std::string& text) -> std::string {
            T value{};
            const char* end = text.data() + text.size();
            const auto [last, error] = std::from_chars(text.data(), end, value);
            bool taken = !text.empty() && error == std::errc() && last == end;
            if constexpr (std::is_floating_point_v<T>)
                taken = taken && std::isfinite(value);
            taken = taken && value <= range.max && (range.aboveMin ? value > range.min : value >= range.min);
            if (!taken)
                return "'" + text + "' is not " + rangeText(range);
            text = numberText(value);
            return "";
        },
        "", std::is_integral_v<T> ? "whole number" : "number");
}

// An option of a number type, checked by checkedNumber.
template <typename T>
CLI::Option* number(CLI::App& app, const std::string& name, T& target, const std::string& description,
                    const Range<T>& range = {}) {
    return app.add_option(name, target, description)->capture_default_str()->transform(checkedNumber(range));
}

// An option of `count` whole numbers given one after the other.
template <typename T>
CLI::Option* numbers(CLI::App& app, const std::string& name, std::vector<T>& target, int count,
                     const std::string& description, const Range<T>& range = {}) {
    return app.add_option(name, target, description)->expected(count)->transform(checkedNumber(range));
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
