// Reading input lines and showing them back.
#include "uci/input_text.h"

#include <algorithm>
#include <cstdio>
#include <istream>

namespace {

// The stream's word slot that marks a line ended by a carriage return: a line feed right after
// it belongs to the same line end.
int afterCarriageReturnSlot() {
    // One slot index serves all streams, while each stream keeps its own value there, initially 0.
    static const int slot = std::ios_base::xalloc();
    return slot;
}

constexpr unsigned char DeleteCharacter = 0x7F;
constexpr unsigned char FirstPrintable = 0x20;

}  // namespace

bool readCommandLine(std::istream& in, std::string& line) {
    line.clear();
    // The mark outlives the call because a line is returned at its carriage return, without
    // waiting for a character that may not come yet.
    long& afterCarriageReturn = in.iword(afterCarriageReturnSlot());
    const std::istream::sentry ready(in, true);
    if (!ready)
        return false;
    std::streambuf* buffer = in.rdbuf();
    bool readAny = false;
    for (int c = buffer->sbumpc();; c = buffer->sbumpc()) {
        if (std::char_traits<char>::eq_int_type(c, std::char_traits<char>::eof())) {
            // A last line without a line end still counts: "quit" then end of input returns true,
            // and the next call fails at the sentry.
            in.setstate(std::ios::eofbit);
            afterCarriageReturn = 0;
            return readAny;
        }
        // With "go\r\nstop\n" the first call returns "go" at the '\r'; the second skips the '\n'
        // and returns "stop".
        const bool lineFeedAfterReturn = c == '\n' && afterCarriageReturn;
        afterCarriageReturn = c == '\r';
        if (lineFeedAfterReturn)
            continue;
        if (c == '\n' || c == '\r')
            return true;
        line += char(c);
        readAny = true;
    }
}

std::string echoText(const std::string& text) {
    std::string shown;
    const std::size_t kept = std::min(text.size(), EchoedCharacters);
    for (std::size_t i = 0; i < kept; ++i) {
        // Unsigned, so that bytes from 0x80 up are not negative and pass through unescaped.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < FirstPrintable || c == DeleteCharacter) {
            // Four characters and the terminating null: a tab becomes \x09.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(c));
            shown += escaped;
        } else
            shown += char(c);
    }
    if (kept < text.size())
        shown += "... (" + std::to_string(text.size()) + " characters)";
    return shown;
}
