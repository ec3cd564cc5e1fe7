// Reads the tag pairs of the games in a PGN text and skips their movetext.
#pragma once

#include <istream>
#include <map>
#include <string>
#include <vector>

// One game's tag pairs by name. A game without a Result tag takes the termination marker that
// ends its movetext (1-0, 0-1, 1/2-1/2 or *), where there is one.
using PgnTags = std::map<std::string, std::string>;

// Every game with at least one tag pair, in file order. The movetext is skipped whatever it
// holds: brace and rest-of-line comments, nested variations, numbers, annotations and escape
// lines. A game begins at a tag pair that follows movetext or repeats a tag of the game before,
// so games need no blank line between them; a malformed tag pair is ignored.
std::vector<PgnTags> readPgnHeaders(std::istream& in);
