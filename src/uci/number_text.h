// Whole-word integers in command text: "12" reads, "12.5", "12x", "" and values beyond the
// type do not.
#pragma once

#include <charconv>
#include <string_view>

template <typename Integer>
bool readWholeNumber(std::string_view word, Integer& value) {
    Integer read;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), read);
    if (error != std::errc() || end != word.data() + word.size() || word.empty())
        return false;
    value = read;
    return true;
}
