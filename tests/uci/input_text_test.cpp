// Input lines: every kind of line end, and the text that messages show back.
#include "uci/input_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const std::string& input) {
    std::istringstream in(input);
    std::vector<std::string> lines;
    for (std::string line; readCommandLine(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(ReadCommandLine, EveryLineEndEndsALine) {
    const struct {
        const char* name;
        std::string input;
        std::vector<std::string> lines;
    } cases[] = {
        {"line feeds", "uci\nisready\n", {"uci", "isready"}},
        {"carriage return and line feed", "uci\r\nisready\r\n", {"uci", "isready"}},
        {"carriage returns alone", "uci\risready\r", {"uci", "isready"}},
        {"mixed", "uci\risready\r\nd\ngo\r", {"uci", "isready", "d", "go"}},
        {"blank lines stay lines", "\n\r\n\r\rx", {"", "", "", "", "x"}},
        {"a return, then a return and line feed", "a\r\r\nb", {"a", "", "b"}},
        {"last line without its end", "isready", {"isready"}},
        {"nothing", "", {}},
        {"other control bytes are text", std::string("po\0s\tx\n", 7), {std::string("po\0s\tx", 6)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(linesOf(c.input), c.lines) << c.name;
}

// Gives its text, then counts every request for more: the input has no more yet.
class WaitingInput : public std::streambuf {
public:
    explicit WaitingInput(std::string given) : text(std::move(given)) {
        setg(text.data(), text.data(), text.data() + text.size());
    }
    int requestsBeyond = 0;

protected:
    int_type underflow() override {
        ++requestsBeyond;
        return traits_type::eof();
    }

private:
    std::string text;
};

// An interface that ends its lines with a carriage return alone waits for the answer before it
// sends more: the line must be complete without looking at the next character.
TEST(ReadCommandLine, ALoneReturnNeedsNoLookAhead) {
    WaitingInput buffer("isready\r");
    std::istream in(&buffer);
    std::string line;
    ASSERT_TRUE(readCommandLine(in, line));
    EXPECT_EQ(line, "isready");
    EXPECT_EQ(buffer.requestsBeyond, 0);
}

TEST(EchoText, ControlBytesWrittenOutAndLongTextCut) {
    const std::string eighty(80, 'x');
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"go_on depth 3", "go_on depth 3"},
        {std::string("posi\0tion", 9), "posi\\x00tion"},
        {"a\tb\x1b[2J\x7f", "a\\x09b\\x1B[2J\\x7F"},
        {"C:\\engines\\net.nnue", "C:\\engines\\net.nnue"},  // backslashes are text
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},           // UTF-8 passes
        {eighty, eighty},
        {eighty + "y", eighty + "... (81 characters)"},
        {std::string(1000000, 'z'), std::string(80, 'z') + "... (1000000 characters)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(echoText(c.text), c.shown) << c.text.substr(0, 90);
}

}  // namespace
