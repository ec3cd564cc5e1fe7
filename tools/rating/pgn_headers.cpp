// The PGN reader: a scanner over the whole text that keeps tag pairs and steps over the rest.
#include "pgn_headers.h"

#include <cctype>
#include <iterator>
#include <string_view>

namespace {

bool isTerminationMarker(std::string_view token) {
    return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*";
}

class PgnScanner {
public:
    explicit PgnScanner(std::string_view text) : text(text) {}

    std::vector<PgnTags> games() {
        while (at < text.size())
            step();
        finishGame();
        return found;
    }

private:
    std::string_view text;
    std::size_t at = 0;
    std::vector<PgnTags> found;
    PgnTags game;
    std::string marker;        // the last termination marker of the game's movetext
    bool inMovetext = false;   // movetext has come since the game's last tag pair

    bool atLineStart() const { return at == 0 || text[at - 1] == '\n'; }

    void skipLine() {
        const std::size_t end = text.find('\n', at);
        at = end == std::string_view::npos ? text.size() : end + 1;
    }

    void skipComment() {  // at '{'; a comment may span lines and holds no nested braces
        const std::size_t end = text.find('}', at);
        at = end == std::string_view::npos ? text.size() : end + 1;
    }

    // At '('. Variations nest and hold comments. One left open ends before a line that starts
    // with a tag pair, so that it does not swallow the games after it.
    void skipVariation() {
        int depth = 0;
        while (at < text.size()) {
            const char c = text[at];
            if (c == '[' && atLineStart())
                return;
            if (c == '{') {
                skipComment();
                continue;
            }
            if (c == ';') {
                skipLine();
                continue;
            }
            ++at;
            if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0)
                return;
        }
    }

    void finishGame() {
        if (!game.empty()) {
            if (!marker.empty())
                game.try_emplace("Result", marker);
            found.push_back(std::move(game));
        }
        game.clear();
        marker.clear();
        inMovetext = false;
    }

    void skipBlanks() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
    }

    // At '['. Reads [Name "value"] on one line, with \" and \\ escaped in the value; false for
    // a malformed one, whose line is then skipped.
    bool readTagPair(std::string& name, std::string& value) {
        ++at;
        skipBlanks();
        const std::size_t nameStart = at;
        while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_'))
            ++at;
        name = text.substr(nameStart, at - nameStart);
        skipBlanks();
        if (name.empty() || at >= text.size() || text[at] != '"')
            return false;
        ++at;
        value.clear();
        for (; at < text.size() && text[at] != '"'; ++at) {
            if (text[at] == '\n')
                return false;
            if (text[at] == '\\' && at + 1 < text.size() && (text[at + 1] == '"' || text[at + 1] == '\\'))
                ++at;
            value += text[at];
        }
        ++at;
        skipBlanks();
        if (at >= text.size() || text[at] != ']')
            return false;
        ++at;
        return true;
    }

    void tagPair() {
        std::string name, value;
        const std::size_t start = at;
        if (!readTagPair(name, value)) {
            at = start;
            skipLine();
            return;
        }
        if (inMovetext || game.count(name))
            finishGame();
        game[name] = value;
    }

    void token() {
        const std::size_t start = at;
        while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at])) &&
               std::string_view("{}()[];").find(text[at]) == std::string_view::npos)
            ++at;
        if (at == start) {
            ++at;  // a stray ')', ']' or '}'
            return;
        }
        inMovetext = true;
        if (const std::string_view word = text.substr(start, at - start); isTerminationMarker(word))
            marker = word;
    }

    void step() {
        const char c = text[at];
        if (c == '%' && atLineStart())
            skipLine();  // an escape line
        else if (std::isspace(static_cast<unsigned char>(c)))
            ++at;
        else if (c == '[')
            tagPair();
        else if (c == '{')
            skipComment();
        else if (c == ';')
            skipLine();
        else if (c == '(') {
            inMovetext = true;
            skipVariation();
        } else
            token();
    }
};

}  // namespace

std::vector<PgnTags> readPgnHeaders(std::istream& in) {
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    std::string_view view = text;
    if (view.substr(0, ByteOrderMark.size()) == ByteOrderMark)
        view.remove_prefix(ByteOrderMark.size());
    return PgnScanner(view).games();
}
