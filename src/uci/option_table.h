// UCI options: named values listed by `uci`, changed by `setoption` and read by name when
// they are needed.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>

// The protocol's text for an empty string value.
constexpr const char* EmptyText = "<empty>";

class Option {
public:
    // Puts a new value into effect; returns why it could not (then the option keeps its old
    // value), or an empty text.
    using Action = std::function<std::string(const Option&)>;

    // A button with no action.
    Option() : Option("button", "", "", 0, 0, nullptr) {}

    static Option button(Action action = nullptr);
    static Option check(bool value, Action action = nullptr);
    static Option spin(double value, int min, int max, Action action = nullptr);
    // `words` is the whole listing text, e.g. "Both var Off var White var Both".
    static Option combo(const std::string& words, const std::string& current, Action action = nullptr);
    static Option string(const std::string& text, Action action = nullptr);

    // Stores the value and runs the action; returns an empty text. A value is the whole text in
    // the option's type: a whole number within the bounds, "true" or "false" in any case, one of
    // the listed words, or a text (empty only where the default is, which "<empty>" also
    // names). Anything else, or a value
    // the action cannot put into effect, is refused: the old value stays and the result says
    // why, e.g. "allowed a whole number from 1 to 512".
    std::string assign(const std::string& value);
    // What assign accepts, e.g. "a whole number from 1 to 512".
    std::string allowedValues() const;

    // Spins give their value, other types 1 for "true", else 0.
    double number() const;
    const std::string& text() const { return valueText; }
    // Combo test: the current word equals `word` without regard to case.
    bool matches(std::string_view word) const;

    std::string defaultText;
    std::string valueText;
    std::string type;
    int min = 0;
    int max = 0;
    std::uint64_t insertionIndex = 0;
    Action changeAction;

private:
    Option(std::string type, std::string defaultText, std::string valueText, int min, int max, Action action);
};

// Names compare character by character after lower-casing; a prefix sorts first.
struct NameOrder {
    bool operator()(const std::string& a, const std::string& b) const;
};

class OptionTable {
public:
    // The new entry's insertion index is the number of options added before it.
    void add(const std::string& name, Option option);
    bool contains(const std::string& name) const { return entries.count(name) != 0; }
    // The name must be in the table (lower layers never ask; the front end asks by fixed names).
    Option& operator[](const std::string& name) { return entries.at(name); }
    const Option& operator[](const std::string& name) const { return entries.at(name); }
    std::size_t size() const { return entries.size(); }

    // The `uci` listing in insertion order, each option starting with "\noption name ".
    friend std::ostream& operator<<(std::ostream& os, const OptionTable& table);

private:
    std::map<std::string, Option, NameOrder> entries;
    std::uint64_t insertionCounter = 0;
};
