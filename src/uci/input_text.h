// The text of input lines: reading them whatever their line ends, and showing them back in
// messages without flooding or garbling the output.
#pragma once

#include <iosfwd>
#include <string>

// The next line of `in` without its end: a line feed, a carriage return and line feed, or a
// lone carriage return ends it. False at the end of the input when no character was read.
// Never waits for a character after a carriage return, so an interface that ends its lines
// with one alone is answered at once.
bool readCommandLine(std::istream& in, std::string& line);

// Input shown back: control bytes written as \xNN, and text past the first EchoedCharacters
// bytes left out (with "..." and the full length), so that one line of messages stays one
// short line whatever was sent.
constexpr std::size_t EchoedCharacters = 80;
std::string echoText(const std::string& text);
