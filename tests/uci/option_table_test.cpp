/*
 * Pins how option names compare, how a table lists its options, and what a value leaves behind
 * once it is assigned. The parsing tests fill a table with the engine's own options, clear an
 * option's action before assigning to it, and then read the stored text, the number or the reply.
 * An accepted value makes assign return an empty string; a refused one returns the reason and
 * leaves the old value. Small tables with recording or failing lambdas show when an action runs
 * and how its reply counts. The last test turns assigned options into the plain fields a search
 * reads.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "search/engine.h"
#include "uci/engine_options.h"
#include "uci/option_table.h"

namespace {

TEST(NameOrder, IgnoresCaseAndSortsPrefixesFirst) {
    // Names equal but for case must give false in both directions, or an ordered container would
    // hold hash and Hash as two options. A prefix comes first, so Hash precedes HASHES. Use NNUE
    // against UCI_Elo is decided at the second letter, where s follows c.
    const struct {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"hash", "Hash", false}, {"Hash", "hash", false}, {"Hash", "HASHES", true}, {"HASHES", "hash", false},
        {"Analysis Contempt", "contempt", true}, {"Use NNUE", "UCI_Elo", false}, {"", "a", true},
        {"MultiPV", "multipv", false}, {"SyzygyPath", "syzygyprobedepth", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameOrder()(c.a, c.b), c.less) << '"' << c.a << "\" < \"" << c.b << '"';
}

TEST(OptionTable, LooksUpWithoutCaseAndListsInInsertionOrder) {
    OptionTable table;
    table.add("Zeta", Option::check(true));
    table.add("alpha", Option::spin(3, 0, 9));
    table.add("Mid", Option::button());
    table.add("beta", Option::string(""));
    table.add("gamma", Option::string("a b"));

    EXPECT_TRUE(table.contains("ZETA"));
    EXPECT_TRUE(table.contains("Alpha"));
    EXPECT_FALSE(table.contains("alph"));
    // Indices count from 0 in the order of the add calls: Zeta 0, alpha 1, Mid 2.
    EXPECT_EQ(table["mid"].insertionIndex, 2u);
    // An untouched spin gives its default with six decimals, though the listing below prints the
    // same number as 3.
    EXPECT_EQ(table["ALPHA"].text(), "3.000000");

    std::ostringstream listing;
    listing << table;
    EXPECT_EQ(listing.str(),
              "\noption name Zeta type check default true"
              "\noption name alpha type spin default 3 min 0 max 9"
              "\noption name Mid type button"
              // An empty default is the protocol's "<empty>": "default" then the line's end
              // reads as a missing value to interfaces that want a word after it.
              "\noption name beta type string default <empty>"
              "\noption name gamma type string default a b");
}

// The engine's own options without their actions (a 32 TiB table is not wanted here), with the
// value each assignment leaves: refused values keep the old one.
TEST(OptionAssignment, AcceptsAndRefusesByType) {
    // For numbers the stored text tells the outcomes apart: 16.000000 is the untouched default of
    // Hash, while an accepted value stays as typed, such as 1. 33554433 is one above the largest
    // Hash and would round to 33554432 in single precision, so the range check needs more
    // precision than that.
    const struct {
        const char* name;
        const char* value;
        const char* stored;
    } cases[] = {
        {"Hash", "0", "16.000000"},
        {"Hash", "1", "1"},
        {"Hash", "33554432", "33554432"},
        {"Hash", "100000000", "16.000000"},
        {"Hash", "", "16.000000"},
        {"Hash", "abc", "16.000000"},
        {"Hash", "nan", "16.000000"},
        {"Hash", "1e40", "16.000000"},
        {"Hash", "64MB", "16.000000"},  // a value is the whole text
        {"Hash", "64 ", "16.000000"},
        {"Hash", "+64", "16.000000"},
        {"MultiPV", "3x", "1.000000"},
        {"MultiPV", "2.5", "1.000000"},
        {"MultiPV", "1e2", "1.000000"},
        {"Threads", "4.9", "1.000000"},
        {"Threads", "512", "512"},
        {"Threads", "512.0000001", "1.000000"},
        {"Hash", "99999999999999999999", "16.000000"},
        {"Hash", "33554433", "16.000000"},
        {"Contempt", "-100", "-100"},
        {"Contempt", "-101", "24.000000"},
        {"Analysis Contempt", "white", "white"},
        {"Analysis Contempt", "OFF", "OFF"},
        {"Analysis Contempt", "var", "Both"},
        {"Analysis Contempt", "Var", "Both"},
        {"Analysis Contempt", "Sideways", "Both"},
        {"Analysis Contempt", "Both var Off", "Both"},
        {"UCI_Chess960", "true", "true"},
        {"UCI_Chess960", "True", "true"},  // stored as the check reads it
        {"Ponder", "TRUE", "true"},
        {"UCI_Chess960", "1", "false"},
        {"UCI_Chess960", "truex", "false"},
        {"Ponder", "false", "false"},
        {"SyzygyPath", "", "<empty>"},
        {"EvalFile", "", "nn-62ef826d1a6d.nnue"},
        {"Debug Log File", "", ""},  // its default: no log
        {"Debug Log File", "<empty>", ""},  // as the listing names that default
        {"Debug Log File", "my log.txt", "my log.txt"},
        {"SyzygyPath", "<empty>", "<empty>"},  // its default is the word itself
    };
    for (const auto& c : cases) {
        // A new table for each row, so a refused value falls back to the default and not to what
        // an earlier row stored.
        Engine engine;  // the options act on it
        OptionTable table;
        fillOptions(table, engine);
        table[c.name].changeAction = nullptr;
        table[c.name].assign(c.value);
        EXPECT_EQ(table[c.name].text(), c.stored) << c.name << " = \"" << c.value << '"';
    }
}

TEST(OptionAssignment, TypedReads) {
    Engine engine;  // the options act on it
    OptionTable table;
    fillOptions(table, engine);
    for (const char* name : {"Threads", "Hash", "Analysis Contempt", "UCI_ShowWDL"})
        table[name].changeAction = nullptr;
    table["Threads"].assign("4");
    table["Hash"].assign("33554431");  // beyond single precision's integers
    table["Analysis Contempt"].assign("white");
    table["UCI_ShowWDL"].assign("true");

    EXPECT_EQ(int(table["Threads"].number()), 4);
    // This number needs 25 significant bits; single precision holds 24 and would turn it into
    // 33554432.
    EXPECT_EQ(table["Hash"].number(), 33554431.0);
    EXPECT_TRUE(table["Analysis Contempt"].matches("White"));
    EXPECT_FALSE(table["Analysis Contempt"].matches("Whit"));
    EXPECT_EQ(table["UCI_ShowWDL"].number(), 1);
    EXPECT_EQ(table["Ponder"].number(), 0);
    EXPECT_EQ(table["SyzygyPath"].number(), 0);
}

TEST(OptionAssignment, RefusalsTellWhatIsAllowed) {
    Engine engine;  // the options act on it
    OptionTable table;
    fillOptions(table, engine);
    table["Threads"].changeAction = nullptr;
    // A refusal is the word "allowed" followed by what allowedValues gives.
    EXPECT_EQ(table["Threads"].assign("0"), "allowed a whole number from 1 to 512");
    EXPECT_EQ(table["Threads"].assign("2"), "");
    EXPECT_EQ(table["Contempt"].allowedValues(), "a whole number from -100 to 100");
    EXPECT_EQ(table["Ponder"].allowedValues(), "true or false");
    EXPECT_EQ(table["Analysis Contempt"].allowedValues(), "one of Both, Off, White, Black");
    // SyzygyPath has a non-empty default and refuses an empty text, while Debug Log File, whose
    // default is empty, takes it.
    EXPECT_EQ(table["SyzygyPath"].allowedValues(), "a text that is not empty");
    EXPECT_EQ(table["Debug Log File"].allowedValues(), "any text");
}

TEST(OptionAssignment, ActionsRunAfterEveryAcceptedValueOnly) {
    OptionTable table;
    std::vector<std::string> seen;
    // The action reads the option it is given, so the recorded texts show that the new value is
    // already in place when it runs.
    auto record = [&seen](const Option& o) {
        seen.push_back(o.type + ":" + o.text());
        return std::string();
    };
    table.add("Size", Option::spin(8, 1, 64, record));
    table.add("Reset", Option::button(record));
    table.add("Style", Option::combo("Calm var Calm var Wild", "Calm", record));

    // 8 runs the action twice although it changes nothing. 0 and 65 lie outside 1 to 64, and x and
    // 2.5 are no whole numbers, so just 3 adds a further entry.
    for (const char* value : {"8", "8", "0", "65", "x", "2.5", "3"})
        table["size"].assign(value);
    for (const char* value : {"", "anything"})
        table["Reset"].assign(value);
    // WILD is kept as typed; var separates the choices in the list and is not a choice itself.
    for (const char* value : {"WILD", "var", "tame"})
        table["Style"].assign(value);

    EXPECT_EQ(seen, (std::vector<std::string>{"spin:8", "spin:8", "spin:3", "button:", "button:", "combo:WILD"}));
}

// An action that cannot put the value into effect refuses it: the old value stays.
TEST(OptionAssignment, AFailedActionKeepsTheOldValue) {
    OptionTable table;
    // 48 lies within 1 to 64, so it passes the option's own range and is refused by the action,
    // whose text becomes the reply unchanged. The value kept is 16, the last one accepted, and not
    // the default 8.
    table.add("Size", Option::spin(8, 1, 64, [](const Option& o) {
                  return o.number() > 32 ? std::string("too large here") : std::string();
              }));
    EXPECT_EQ(table["Size"].assign("16"), "");
    EXPECT_EQ(table["Size"].assign("48"), "too large here");
    EXPECT_EQ(table["Size"].text(), "16");
}

TEST(SearchOptionsSnapshot, TruncatesNumbersAndKeepsTexts) {
    Engine engine;  // the options act on it
    OptionTable table;
    fillOptions(table, engine);
    const SearchOptions defaults = searchOptions(table);
    EXPECT_EQ(defaults.multiPv, 1);
    EXPECT_EQ(defaults.contempt, 24);
    EXPECT_EQ(defaults.analysisContempt, "Both");
    EXPECT_TRUE(defaults.syzygy50MoveRule);
    EXPECT_TRUE(defaults.useNnue);

    for (const char* line : {"MultiPV=3", "Contempt=-7", "Analysis Contempt=off", "Move Overhead=250",
                             "UCI_LimitStrength=true", "UCI_Elo=2000", "Syzygy50MoveRule=false",
                             "SyzygyProbeLimit=5", "Ponder=true", "nodestime=600"}) {
        std::string text = line;
        // Splitting at the first equals sign leaves names with spaces whole: "Move Overhead=250"
        // gives "Move Overhead" and "250".
        std::size_t eq = text.find('=');
        table[text.substr(0, eq)].assign(text.substr(eq + 1));
    }
    const SearchOptions o = searchOptions(table);
    EXPECT_EQ(o.multiPv, 3);
    EXPECT_EQ(o.contempt, -7);
    EXPECT_EQ(o.analysisContempt, "off");
    EXPECT_EQ(o.moveOverhead, 250);
    EXPECT_TRUE(o.limitStrength);
    EXPECT_EQ(o.elo, 2000);
    EXPECT_FALSE(o.syzygy50MoveRule);
    EXPECT_EQ(o.syzygyProbeLimit, 5);
    EXPECT_TRUE(o.ponder);
    EXPECT_EQ(o.nodestime, 600);
}

}  // namespace
