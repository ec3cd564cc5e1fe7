// Option values: checking and assigning them, and listing the table for `uci`.
#include "uci/option_table.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <locale>
#include <ostream>
#include <sstream>
#include <vector>

#include "uci/number_text.h"

namespace {

// Keeps option values as text, checks new ones against their type and prints the table. A
// `setoption` value goes through Option::assign, which validates it, stores it and then runs the
// action, and takes it back if the action reports a failure. Numbers are parsed from the text each
// time they are asked for. Names, listed words and booleans are compared through this
// lower-casing, whose cast matters because std::tolower is undefined for most negative char
// values.
char lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

// The sizes must be compared first: std::equal reads as many characters from b as a holds.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return lower(x) == lower(y);
    });
}

// Reads a number from the start of the text; trailing characters are ignored. Double precision
// holds every value of a spin's integer range exactly, so a value just past a bound is not
// rounded onto it. Fails on text that does not start with a number, on overflow and on
// not-a-number.
bool readNumber(const std::string& text, double& value) {
    std::istringstream is(text);
    // A new stream takes the global locale; the classic one fixes the decimal point as ".".
    is.imbue(std::locale::classic());
    return is >> value && !std::isnan(value);
}

}  // namespace

Option::Option(std::string type, std::string defaultText, std::string valueText, int min, int max, Action action)
    : defaultText(std::move(defaultText)),
      valueText(std::move(valueText)),
      type(std::move(type)),
      min(min),
      max(max),
      changeAction(std::move(action)) {}

Option Option::button(Action action) { return Option("button", "", "", 0, 0, std::move(action)); }

Option Option::check(bool value, Action action) {
    const char* text = value ? "true" : "false";
    return Option("check", text, text, 0, 0, std::move(action));
}

// The default is stored as "16.000000", while assign later stores the number as typed, "32". Code
// that wants the number should call number(), which reads both forms.
Option Option::spin(double value, int min, int max, Action action) {
    std::string text = std::to_string(value);  // fixed notation, six decimals
    return Option("spin", text, text, min, max, std::move(action));
}

// defaultText holds the whole word list, which assign searches and the listing prints; only
// valueText holds the current word.
Option Option::combo(const std::string& words, const std::string& current, Action action) {
    return Option("combo", words, current, 0, 0, std::move(action));
}

Option Option::string(const std::string& text, Action action) {
    return Option("string", text, text, 0, 0, std::move(action));
}

std::string Option::assign(const std::string& value) {
    std::string accepted = value;
    bool valid = true;
    if (type == "check") {
        valid = equalsIgnoringCase(value, "true") || equalsIgnoringCase(value, "false");
        accepted = equalsIgnoringCase(value, "true") ? "true" : "false";
    } else if (type == "spin") {
        long long number;
        valid = readWholeNumber(value, number) && number >= min && number <= max;
    } else if (type == "combo") {
        // "var" separates the listed words; it is never a value, whatever its case.
        std::istringstream words(defaultText);
        bool listed = false;
        for (std::string word; words >> word;)
            listed = listed || equalsIgnoringCase(word, value);
        valid = listed && !equalsIgnoringCase(value, "var");
    } else if (type == "string") {
        valid = !value.empty() || defaultText.empty();
        // The protocol's word for the empty text, as the listing shows an empty default.
        if (defaultText.empty() && value == EmptyText)
            accepted.clear();
    }
    if (!valid)
        return "allowed " + allowedValues();

    if (type == "button")
        return changeAction ? changeAction(*this) : std::string();
    const std::string previous = valueText;
    valueText = accepted;
    std::string failure = changeAction ? changeAction(*this) : std::string();
    if (!failure.empty())
        valueText = previous;
    return failure;
}

std::string Option::allowedValues() const {
    if (type == "spin")
        return "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    if (type == "check")
        return "true or false";
    if (type == "combo") {
        // "Both var Off var White var Black var Both" gives "one of Both, Off, White, Black". The
        // search includes the space and the comma, so a word is dropped only as a whole repeat,
        // not for being part of a longer one.
        std::istringstream words(defaultText);
        std::string listed;
        for (std::string word; words >> word;)
            if (!equalsIgnoringCase(word, "var") && listed.find(" " + word + ",") == std::string::npos)
                listed += " " + word + ",";
        // Removes the last comma; the list must hold at least one word other than "var", or there
        // is nothing to remove.
        listed.pop_back();
        return "one of" + listed;
    }
    return defaultText.empty() ? "any text" : "a text that is not empty";  // a string: buttons refuse nothing
}

double Option::number() const {
    if (type != "spin")
        return valueText == "true" ? 1 : 0;
    double value = 0;
    readNumber(valueText, value);
    return value;
}

bool Option::matches(std::string_view word) const { return equalsIgnoringCase(valueText, word); }

// Names that differ only in case are equivalent keys, so "hash" finds "Hash".
bool NameOrder::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lower(x) < lower(y); });
}

// Adding a name again replaces the option and moves it to the end of the listing, but the key
// keeps its first spelling.
void OptionTable::add(const std::string& name, Option option) {
    option.insertionIndex = insertionCounter++;
    entries[name] = std::move(option);
}

std::ostream& operator<<(std::ostream& os, const OptionTable& table) {
    std::vector<const std::pair<const std::string, Option>*> ordered;
    for (const auto& entry : table.entries)
        ordered.push_back(&entry);
    std::sort(ordered.begin(), ordered.end(),
              [](auto* a, auto* b) { return a->second.insertionIndex < b->second.insertionIndex; });

    for (const auto* entry : ordered) {
        const Option& o = entry->second;
        os << "\noption name " << entry->first << " type " << o.type;
        // An empty default is written as the protocol's "<empty>": an interface that reads a
        // word after "default" would otherwise take the end of the line as missing the value.
        if (o.type == "string")
            os << " default " << (o.defaultText.empty() ? EmptyText : o.defaultText);
        if (o.type == "check" || o.type == "combo")
            os << " default " << o.defaultText;
        if (o.type == "spin") {
            double value = 0;
            readNumber(o.defaultText, value);
            os << " default " << int(value) << " min " << o.min << " max " << o.max;
        }
    }
    return os;
}
