// A refereed game as PGN, and appending games whole to a file that several runs may share.
#pragma once

#include <string>

#include "game.h"

struct PgnHeader {
    std::string event = "?";
    std::string site = "?";
    std::string date;  // "2024.05.31"
    int round = 1;
    std::string white, black;  // the engines' labels, which rating tools key on
    std::string timeControl;   // "60+0.6", or "-" for fixed nodes
    bool chess960 = false;
};

// The date as the Date tag writes it, today's in local time.
std::string pgnDateToday();

// The tags (the seven-tag roster, then SetUp and FEN where the game does not begin at the
// initial position, Variant for Chess960, TimeControl, Termination, PlyCount) and the movetext
// in SAN from the start position: random opening plies first without comments, then each
// engine move with its score from the mover's view and its depth ({+0.35/12}, {-M3/20}), the
// end's reason as a last comment, and the result as scoredOutcome counts it. Ends in a blank line.
std::string pgnText(const PgnHeader& header, const GameRecord& record);

// Appends the text in one write under an exclusive lock on the file, so that games written by
// concurrent runs never interleave. False when the file cannot be written.
bool appendWhole(const std::string& path, const std::string& text);
