// One refereed game as PGN, checked whole: tags, SAN movetext with the random opening plies
// first, score comments, the fault that ended it, and its result scored against the faulty side.
#include <gtest/gtest.h>

#include "board/position.h"
#include "pgn.h"

namespace {

TEST(Pgn, TimeForfeitGameFromRandomOpening) {
    GameRecord r;
    r.startFen = StartFen;
    r.moves = "e2e4 c7c5 g1f3 d7d6 f1b5 c8d7";
    r.plies = 6;
    r.played = {{"g1f3", "31", 10}, {"d7d6", "?", 0}, {"f1b5", "m-12", 30}, {"c8d7", "-7", 8}};
    r.faults = {{White, FaultKind::TimeLoss,
                 "white (Corvatine) engine lost on time: no move after 1312 ms with 900 ms left"}};
    PgnHeader h;
    h.event = "calibration";
    h.date = "2024.05.31";
    h.round = 7;
    h.white = "Corvatine";
    h.black = "Fairy-Max";
    h.timeControl = "60+0.6";
    EXPECT_EQ(pgnText(h, r),
              "[Event \"calibration\"]\n"
              "[Site \"?\"]\n"
              "[Date \"2024.05.31\"]\n"
              "[Round \"7\"]\n"
              "[White \"Corvatine\"]\n"
              "[Black \"Fairy-Max\"]\n"
              "[Result \"0-1\"]\n"
              "[TimeControl \"60+0.6\"]\n"
              "[Termination \"time forfeit\"]\n"
              "[PlyCount \"6\"]\n"
              "\n"
              "1. e4 c5 2. Nf3 {+0.31/10} d6 3. Bb5+ {-M12/30} Bd7 {-0.07/8} {white\n"
              "(Corvatine) engine lost on time: no move after 1312 ms with 900 ms left} 0-1\n"
              "\n");
}

}  // namespace
