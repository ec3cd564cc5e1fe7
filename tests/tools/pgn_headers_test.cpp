// The PGN header reader on a messy file, and the games that count from its tags.
#include <gtest/gtest.h>

#include <sstream>

#include "game_list.h"
#include "pgn_headers.h"

namespace {

// A byte-order mark and CRLF lines; brackets, quotes and parentheses inside comments; nested
// variations; a rest-of-line comment and an escape line holding tag-like text; NAGs; escaped
// quotes in a tag; games with no blank line between them, two tags on a line, one without a
// Result tag, a malformed tag, a variation left open, and games that do not count.
const char* const MessyPgn =
    "\xEF\xBB\xBF[Event \"Calibration\"]\r\n"
    "[White \"L0\"]\r\n"
    "[Black \"Fairy-Max\"]\r\n"
    "[Result \"0-1\"]\r\n"
    "[TimeControl \"60+0.6\"]\r\n"
    "\r\n"
    "1. e4 {a [bracket] and \"quotes\" (and a parenthesis} e5 2. Nf3 $1 (2. f4 {gambit)} exf4\r\n"
    "(2... d5 3. exd5) 3. Nf3) 2... Nc6 ; [White \"not a tag\"] 1-0\r\n"
    "3. Bb5 {a comment over\r\n"
    "[%clk 0:00:59] two lines} a6 0-1\r\n"
    "%[White \"an escape line\"]\r\n"
    "\r\n"
    "[Event \"Calibration\"]\n"
    "[White \"Toga II\"]\n"
    "[Black \"Elo1350 \\\"quoted\\\"\"]\n"
    "[Result \"*\"]\n"
    "[TimeControl \"60+0.6\"]\n"
    "1. d4 d5 *\n"
    "[White \"full\"] [Black \"Toga II\"]\n"
    "[TimeControl \"40/60\"]\n"
    "1. c4 e5 1/2-1/2\n"
    "[White \"Ethereal\"]\n"
    "[Black \"full\"]\n"
    "[Result \"1-0\"]\n"
    "[Bad tag without quotes]\n"
    "[TimeControl \"60+0.6\"]\n"
    "1. e4 (1. d4 d5 1-0\n"
    "[White \"L2\"]\n"
    "[Black \"L2\"]\n"
    "[Result \"1-0\"]\n"
    "[TimeControl \"60+0.6\"]\n"
    "1. e4 1-0\n";

std::vector<PgnTags> messyGames() {
    std::istringstream in(MessyPgn);
    return readPgnHeaders(in);
}

TEST(PgnHeaders, ReadsTheTagsOfEveryGameAndSkipsTheMovetext) {
    const std::vector<PgnTags> games = messyGames();
    ASSERT_EQ(games.size(), 5u);
    EXPECT_EQ(games[0], (PgnTags{{"Event", "Calibration"}, {"White", "L0"}, {"Black", "Fairy-Max"},
                                 {"Result", "0-1"}, {"TimeControl", "60+0.6"}}));
    EXPECT_EQ(games[1].at("Black"), "Elo1350 \"quoted\"");
    EXPECT_EQ(games[1].at("Result"), "*");
    // No Result tag: the movetext's termination marker stands for it.
    EXPECT_EQ(games[2], (PgnTags{{"White", "full"}, {"Black", "Toga II"}, {"TimeControl", "40/60"},
                                 {"Result", "1/2-1/2"}}));
    EXPECT_EQ(games[3], (PgnTags{{"White", "Ethereal"}, {"Black", "full"}, {"Result", "1-0"},
                                 {"TimeControl", "60+0.6"}}));
    EXPECT_EQ(games[4].at("White"), "L2");
}

TEST(PgnHeaders, OnlyFinishedGamesBetweenTwoPlayersAtTheTimeControlCount) {
    GameList atControl("60+0.6"), any;
    for (const PgnTags& tags : messyGames()) {
        atControl.add(tags);
        any.add(tags);
    }
    ASSERT_EQ(atControl.games().size(), 2u);
    EXPECT_EQ(atControl.players(), (std::vector<std::string>{"L0", "Fairy-Max", "Ethereal", "full"}));
    EXPECT_EQ(atControl.games()[0].whiteHalfPoints, 0);
    EXPECT_EQ(atControl.games()[1].whiteHalfPoints, 2);
    EXPECT_EQ(atControl.withoutResult, 1);
    EXPECT_EQ(atControl.otherTimeControl, 1);
    EXPECT_EQ(atControl.withoutTwoPlayers, 1);
    ASSERT_EQ(any.games().size(), 3u);
    EXPECT_EQ(any.games()[1].whiteHalfPoints, 1);
    EXPECT_EQ(any.playerNumber("Toga II"), 3);
}

}  // namespace
