/*
 * Drives CommandLoop with the text a UCI program would send and checks what it answers and what
 * state it is left in. Whole sessions go through run, single lines through executeCommand, and the
 * words of position, go and setoption straight to the function that reads them. Output is
 * collected in string streams, so a case can demand an exact line, a prefix, or silence. A
 * recurring rule is that refused input is reported and leaves what was set before it alone. Tests
 * that share one loop among their cases either do not change it or put its options back before
 * each case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "board/move_text.h"
#include "board/movegen.h"
#include "platform/clock.h"
#include "uci/command_loop.h"

namespace {

// A loop of its own, its position and list as the loop starts them, with "UCI_Chess960" as
// given.
struct LoopState {
    // The option is set before any position words run, so that those words are read in the chosen
    // castling mode.
    explicit LoopState(bool chess960 = false) {
        if (chess960)
            loop.options()["UCI_Chess960"].assign("true");
    }

    // Takes what follows the word "position" and returns all that the command printed. An empty
    // result means that the command said nothing.
    std::string run(const std::string& words) {
        std::ostringstream out;
        std::istringstream is(words);
        loop.positionCommand(is, out);
        return out.str();
    }
    const PositionStateList* states() const { return loop.stateList(); }

    CommandLoop loop;
    // Must stay below `loop`: members are initialised in the order of their declaration, and this
    // reference is taken from the loop. It shows each later change of the position without being
    // fetched again.
    const Position& pos = loop.position();
};

// The loop's answers reach the sink it is given, in order, and nothing after "quit" is run.
TEST(CommandLoop, AnswersGoToItsSinkUntilQuit) {
    // Each of the first four lines gets one answer. The "isready" after "quit" would add a fifth
    // if the loop read on.
    std::istringstream in("isready\nbogus words\nsetoption name NoSuch value 1\nposition fen 8/8/8/8/8/8/8/8 w - - 0 1\n"
                          "quit\nisready\n");
    std::ostringstream out;
    char program[] = "corvatine";
    // Only the program name is passed, so the commands come from `in`. The closing null matches
    // what main receives.
    char* argv[] = {program, nullptr};
    CommandLoop loop;
    loop.run(1, argv, in, out);

    std::istringstream lines(out.str());
    std::vector<std::string> answers;
    for (std::string line; std::getline(lines, line);)
        answers.push_back(line);
    // Fatal, because the four answers are then read by index.
    ASSERT_EQ(answers.size(), 4u) << out.str();
    EXPECT_EQ(answers[0], "readyok");
    EXPECT_EQ(answers[1], "Unknown command: bogus words");
    EXPECT_EQ(answers[2], "No such option: NoSuch");
    EXPECT_EQ(answers[3].rfind("info string Invalid FEN: ", 0), 0u) << answers[3];
}

// Two loops in one program: the engine that cannot search reports it to its own loop, whose
// session ends with status 1; the program and the other loop's search go on.
TEST(CommandLoop, AnEngineFailureEndsOnlyItsOwnSession) {
    std::ostringstream searchingReports, failingReports, errors;
    CommandLoop searching(EngineFailurePolicy::EndSession, searchingReports, errors);
    CommandLoop failing(EngineFailurePolicy::EndSession, failingReports, errors);
    // The classical evaluation lets the infinite search run without a network file. The failing
    // loop starts out the same way, and its failure comes from the setoption lines it is fed
    // below.
    for (CommandLoop* loop : {&searching, &failing}) {
        loop->engine().threads.setThreadCount(1, 16);
        loop->options()["Use NNUE"].assign("false");
    }
    std::ostringstream out;
    searching.executeCommand("go infinite", out);

    // Both inputs go to the same loop, and the second relies on what the first left behind: "Use
    // NNUE" is still true and the network file still cannot be loaded, so a plain "eval" fails as
    // well.
    for (const char* input : {"setoption name Use NNUE value true\nsetoption name EvalFile value /nonexistent.nnue\n"
                              "go depth 1\nisready\n",
                              "eval\nisready\n"}) {
        std::istringstream in(input);
        char program[] = "corvatine";
        char* argv[] = {program, nullptr};
        EXPECT_EQ(failing.run(1, argv, in, out), SessionFailed) << input;
    }
    // The failure goes to the stream given to the constructor, not to `out`. The ten lines counted
    // are the total of both failed sessions.
    const std::string failed = failingReports.str();
    EXPECT_EQ(std::count(failed.begin(), failed.end(), '\n'), 10) << failed;
    EXPECT_NE(failed.find("info string ERROR: The option is set to true, but the network file /nonexistent.nnue was "
                          "not loaded: "),
              std::string::npos)
        << failed;
    // A search that could not start must not answer with a move.
    EXPECT_EQ(failed.find("bestmove"), std::string::npos) << failed;

    // Has to come before the "stop" below; it shows that the infinite search outlived both
    // failures of the other loop.
    EXPECT_TRUE(searching.engine().threads.main()->isBusy()) << "the other search goes on";
    searching.executeCommand("stop", out);
    // The search writes to searchingReports from its own thread, so the stream is read only after
    // that search has finished. "stop" alone only asks for the end.
    searching.engine().threads.waitForSearchFinished();
    const std::string searched = searchingReports.str();
    EXPECT_NE(searched.find("info depth 1 "), std::string::npos) << searched;
    EXPECT_NE(searched.find("\nbestmove "), std::string::npos) << searched;
}

TEST(ExecuteCommand, OnlyQuitEndsTheLoop) {
    // One loop serves all the cases. "quit" only makes executeCommand return false; the loop can
    // still take the next line, as "quit now" shows.
    LoopState loop;
    // The first word decides, with its case: "quit now" ends the loop, "Quit" does not. Blank
    // lines and a "stop" with no search running are accepted.
    const struct {
        const char* line;
        bool goesOn;
    } cases[] = {{"", true}, {"  ", true}, {"stop", true}, {"isready", true}, {"Quit", true}, {"quit", false},
                 {"quit now", false}};
    for (const auto& c : cases) {
        std::ostringstream out;
        EXPECT_EQ(loop.loop.executeCommand(c.line, out), c.goesOn) << c.line;
    }
}

// Moves are played up to the first that is not a legal move here, which is named in one line.
TEST(PositionCommand, SetsUpAndPlaysUntilTheFirstNonMove) {
    // A refused move ends the line. In "e2e4 zzzz e7e5" only e2e4 is played, and e7e5 is not tried
    // although it would be legal after e2e4.
    const struct {
        // Moves are written as from-square and to-square in lower case, so "E2E4" and "O-O" are
        // refused. The promotion letter may have either case, but it must be there: "e7e8" alone
        // is no move for a pawn. Standard castling names the king's destination, so e1g1 castles
        // and e1h1 does not.
        const char* words;
        // The counters show which moves were played. "b - - 3 40" with e8d8 becomes "4 41": a
        // quiet move adds one to the first, and a move by Black adds one to the second. A FEN
        // without counters is written back with "0 1". After e2e4 the en passant field stays "-",
        // as no black pawn stands beside e4.
        const char* fen;
        // For "e2e4 e7e5" this is 1 + 2 = 3. A refused move must not leave a record behind, so
        // "e2e4 zzzz e7e5" gives 2.
        std::size_t states;    // the set-up state plus one per move played
        const char* refused;   // the move named as refused, if any
    } cases[] = {
        {"startpos", StartFen, 1, nullptr},
        {"startpos e2e4", StartFen, 1, nullptr},  // the word after startpos is always taken
        {"startpos moves e2e4 e7e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", 3, nullptr},
        {"startpos moves e2e4 zzzz e7e5", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 2, "zzzz"},
        {"startpos moves e2e5 e2e4", StartFen, 1, "e2e5"},
        {"startpos moves e2e4 e7e5 g1g5 b8c6", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", 3,
         "g1g5"},
        {"startpos moves E2E4", StartFen, 1, "E2E4"},
        {"startpos moves O-O", StartFen, 1, "O-O"},
        {"fen 8/4P1k1/8/8/8/8/8/4K3 w - - 0 1 moves e7e8Q", "4Q3/6k1/8/8/8/8/8/4K3 b - - 0 1", 2, nullptr},
        {"fen 8/4P1k1/8/8/8/8/8/4K3 w - - 0 1 moves e7e8n", "4N3/6k1/8/8/8/8/8/4K3 b - - 0 1", 2, nullptr},
        {"fen 8/4P1k1/8/8/8/8/8/4K3 w - - 0 1 moves e7e8", "8/4P1k1/8/8/8/8/8/4K3 w - - 0 1", 1, "e7e8"},
        {"fen 4k3/8/8/8/8/8/8/4K3 w - -", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1, nullptr},
        {"fen  4k3/8/8/8/8/8/8/4K3   b  - - 3 40  moves  e8d8", "3k4/8/8/8/8/8/8/4K3 w - - 4 41", 2, nullptr},
        {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8", "2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2", 3, nullptr},
        {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1h1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 1, "e1h1"},
        // The right names the inner rook, and the rook on a1 would attack c1 once it moved.
        {"fen 4k3/8/8/8/8/8/8/rR2K3 w Q - 0 1 moves e1c1", "4k3/8/8/8/8/8/8/rR2K3 w Q - 0 1", 1, "e1c1"},
    };
    for (const auto& c : cases) {
        LoopState loop;
        EXPECT_EQ(loop.run(c.words),
                  c.refused ? std::string("info string Illegal move ") + c.refused +
                                  ": the position is set up to the move before it\n"
                            : "")
            << c.words;
        EXPECT_EQ(loop.pos.toFen(), c.fen) << c.words;
        // Fatal, since the list is dereferenced in the checks that follow.
        ASSERT_TRUE(loop.states()) << c.words;
        EXPECT_EQ(loop.states()->size(), c.states) << c.words;
        // The position points at the last record of the list that the loop keeps. A longer list
        // with the pointer left behind would break taking moves back.
        EXPECT_EQ(loop.pos.currentState(), &loop.states()->back()) << c.words;
    }
}

// Every legal move's text reads back as that move and no other, in both modes, also where the
// castling king stands one square or none from its destination (standard chess drops that
// right and says so).
TEST(PositionCommand, EveryMoveTextReadsBackAsItsMove) {
    const struct {
        // In the first position the king on b1 castles to c1, so "b1c1" would name both the
        // castling and a plain king step. The second has the same clash with f1g1, and in the
        // third the king already stands on c1. Chess960 text names the rook's square instead, b1a1
        // in the first, which keeps the texts apart.
        const char* fen;
        bool droppedInStandard;
    } cases[] = {
        {"2rkr3/2p1p3/8/8/8/8/8/RK6 w Q - 0 1", true}, {"4k3/8/8/8/8/8/8/5K1R w K - 0 1", true},
        {"4k3/8/8/8/8/8/8/R1K5 w Q - 0 1", true},      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false},
    };
    for (bool chess960 : {false, true}) {
        for (const auto& c : cases) {
            LoopState loop(chess960);
            const std::string said = loop.run(std::string("fen ") + c.fen);
            if (!chess960 && c.droppedInStandard)
                EXPECT_EQ(said.rfind("info string Castling ", 0), 0u) << c.fen << ": " << said;
            else
                EXPECT_EQ(said, "") << c.fen;
            std::set<std::string> texts;
            // The legal moves come from the position as the loop set it up, so in standard mode
            // the dropped castling right gives no castling move to write.
            for (const ScoredMove& m : MoveList(loop.pos)) {
                const std::string text = moveToText(m, chess960);
                // insert reports false in `second` when the text is already in the set, which
                // means that two moves share it.
                EXPECT_TRUE(texts.insert(text).second) << c.fen << ": " << text << " names two moves";
                EXPECT_EQ(moveFromText(loop.pos, text), Move(m)) << c.fen << ": " << text;
            }
        }
    }
}

TEST(PositionCommand, Chess960CastlingIsKingTakesRook) {
    const struct {
        // e1g1 names the king's destination and is refused here, so the FEN stays as it was. e1h1
        // and e1a1 name the rook's square, yet the king lands on g1 or c1 and the rook on f1 or
        // d1, as in standard chess.
        const char* moves;
        const char* fen;
    } cases[] = {
        {"e1g1", "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1"},
        {"e1h1", "r3k2r/8/8/8/8/8/8/R4RK1 b ha - 1 1"},
        {"e1a1", "r3k2r/8/8/8/8/8/8/2KR3R b ha - 1 1"},
    };
    for (const auto& c : cases) {
        LoopState loop(true);
        loop.run(std::string("fen r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1 moves ") + c.moves);
        EXPECT_EQ(loop.pos.toFen(), c.fen) << c.moves;
        // Holds for the refused move too: the position was set up in Chess960 mode before the move
        // was looked at.
        EXPECT_TRUE(loop.pos.chess960());
    }
}

// Lines that must leave the position, its state records and the list exactly as they were.
TEST(PositionCommand, RefusedLinesChangeNothing) {
    const struct {
        // A line whose first word is neither "startpos" nor "fen", in lower case, is passed over
        // in silence. After "fen" each fault is reported: no fields at all, a board without kings,
        // an unknown side to move, a word too many, a rank that is too long, a pawn on the first
        // rank, or a king that could be captured at once.
        const char* words;
        bool reported;  // answered with an "Invalid FEN" line
    } cases[] = {
        {"", false},
        {"moves e2e4", false},
        {"Startpos", false},
        {"fen", true},
        {"fen moves e2e4", true},
        {"fen 8/8/8/8/8/8/8/8 w - - 0 1", true},
        {"fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1", true},
        {"fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra", true},
        {"fen 4k3/8/8/8/8/8/8/4K3X w - - 0 1", true},
        {"fen 4k3/8/8/8/8/8/8/4K2P w - - 0 1", true},
        {"fen 4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1 moves e1d1", true},  // black king in check, white to move
    };
    for (const auto& c : cases) {
        LoopState loop;
        // Two moves make three state records, so a reset to the start position would show in the
        // count as well as in the FEN.
        loop.run("startpos moves e2e4 c7c5");
        // Addresses are kept besides the FEN, because a refused line must leave the very same list
        // and record in place, not rebuild equal ones.
        const PositionStateList* list = loop.states();
        const PositionState* state = loop.pos.currentState();
        const std::string fen = loop.pos.toFen();

        std::string output = loop.run(c.words);
        if (c.reported) {
            EXPECT_EQ(output.rfind("info string Invalid FEN: ", 0), 0u) << c.words << ": " << output;
            EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << c.words << ": " << output;
        } else
            EXPECT_EQ(output, "") << c.words;
        EXPECT_EQ(loop.states(), list) << c.words;
        EXPECT_EQ(loop.states()->size(), 3u) << c.words;
        EXPECT_EQ(loop.pos.currentState(), state) << c.words;
        EXPECT_EQ(loop.pos.toFen(), fen) << c.words;
    }
}

TEST(GoWords, FillTheLimitsAndReportWhatCannotBeRead) {
    // The defaults are what "go" with no words gives. A case sets only the fields it expects to
    // differ, so it also checks that its words touched nothing else.
    struct Expected {
        std::int64_t wtime = 0, btime = 0, winc = 0, binc = 0, movetime = 0, nodes = 0;
        int movestogo = 0, depth = 0, mate = 0, perft = 0, infinite = 0;
        // True as soon as wtime, btime, winc or binc appears, even if its value is 0 or cannot be
        // read.
        bool ponder = false, clock = false;
        // Unknown words share one line, so "fast depth 7 quickly" gives 1, while refused values
        // get a line each, as in "perft 0 depth 3 perft 247", which gives 2. A missing value does
        // not swallow the next word: "wtime depth 4" reports wtime and still sets depth to 4.
        int reports = 0;  // "info string" lines
    };
    // Starts from the defaults and lets the lambda change single fields, which keeps each row of
    // the table to the values that matter.
    auto make = [](auto fill) { Expected e; fill(e); return e; };
    const struct {
        const char* words;
        Expected expected;
    } cases[] = {
        {"", {}},
        {"wtime 60000 btime -5 winc 100 binc 200 movestogo 40",
         make([](Expected& e) { e.wtime = 60000, e.btime = -5, e.winc = 100, e.binc = 200, e.movestogo = 40, e.clock = true; })},
        {"depth 12 nodes 9000000000 movetime 1500 mate 3 perft 4",
         make([](Expected& e) { e.depth = 12, e.nodes = 9000000000, e.movetime = 1500, e.mate = 3, e.perft = 4; })},
        {"infinite", make([](Expected& e) { e.infinite = 1; })},
        {"ponder wtime 10", make([](Expected& e) { e.ponder = true, e.wtime = 10, e.clock = true; })},
        {"fast depth 7 quickly", make([](Expected& e) { e.depth = 7, e.reports = 1; })},  // one line names both
        // A value that cannot be read is reported; the rest of the line still counts.
        {"depth 5 nodes x movetime 100", make([](Expected& e) { e.depth = 5, e.movetime = 100, e.reports = 1; })},
        {"movetime 100 depth 99999999999 nodes 5",
         make([](Expected& e) { e.movetime = 100, e.nodes = 5, e.reports = 1; })},
        {"nodes", make([](Expected& e) { e.reports = 1; })},
        {"wtime depth 4", make([](Expected& e) { e.depth = 4, e.clock = true, e.reports = 1; })},
        {"Depth 5", make([](Expected& e) { e.reports = 1; })},
        {"depth 0 nodes 0 movetime 0 mate 0 movestogo 0", make([](Expected& e) { e.reports = 4; })},
        {"perft 7x", make([](Expected& e) { e.reports = 1; })},
        {"perft 0 depth 3 perft 247", make([](Expected& e) { e.depth = 3, e.reports = 2; })},
        {"perft 246", make([](Expected& e) { e.perft = 246; })},
        {"depth 6 depth 3", make([](Expected& e) { e.depth = 3; })},
        {"perft 3.5 depth 2", make([](Expected& e) { e.depth = 2, e.reports = 1; })},
        {"depth -1 nodes -5 movetime -1 movestogo -3 mate 300", make([](Expected& e) { e.reports = 5; })},
        // Any clock word makes the search timed, whatever the value.
        {"wtime 0 btime 0 winc 1000 binc 1000",
         make([](Expected& e) { e.winc = 1000, e.binc = 1000, e.clock = true; })},
        {"btime abc wtime 1000", make([](Expected& e) { e.wtime = 1000, e.clock = true, e.reports = 1; })},
        {"wtime 99999999999999999999", make([](Expected& e) { e.clock = true, e.reports = 1; })},
        {"binc 5", make([](Expected& e) { e.binc = 5, e.clock = true; })},
        {"wtime 9223372036854775807 btime -9223372036854775807",
         make([](Expected& e) { e.wtime = INT64_MAX, e.btime = -INT64_MAX, e.clock = true; })},
    };
    for (const auto& c : cases) {
        LoopState loop;
        std::istringstream words(c.words);
        std::ostringstream out;
        // Taken before the call, so that startTime can be held between this moment and the one
        // after it; a start time left unset would fall outside.
        TimePoint before = now();
        const GoWords go = readGoWords(loop.pos, words, out);
        const SearchLimits& l = go.limits;
        const Expected& e = c.expected;
        EXPECT_EQ(l.time[White], e.wtime) << c.words;
        EXPECT_EQ(l.time[Black], e.btime) << c.words;
        EXPECT_EQ(l.inc[White], e.winc) << c.words;
        EXPECT_EQ(l.inc[Black], e.binc) << c.words;
        EXPECT_EQ(l.movetime, e.movetime) << c.words;
        EXPECT_EQ(l.nodes, e.nodes) << c.words;
        EXPECT_EQ(l.movestogo, e.movestogo) << c.words;
        EXPECT_EQ(l.depth, e.depth) << c.words;
        EXPECT_EQ(l.mate, e.mate) << c.words;
        EXPECT_EQ(l.perft, e.perft) << c.words;
        EXPECT_EQ(l.infinite, e.infinite) << c.words;
        EXPECT_EQ(go.ponder, e.ponder) << c.words;
        EXPECT_EQ(go.refused, e.reports > 0) << c.words << ": every report is of a refused word";
        EXPECT_EQ(l.usesTimeManagement(), e.clock) << c.words;
        EXPECT_TRUE(l.searchmoves.empty()) << c.words;
        EXPECT_GE(l.startTime, before) << c.words;
        EXPECT_LE(l.startTime, now()) << c.words;
        const std::string reports = out.str();
        EXPECT_EQ(std::count(reports.begin(), reports.end(), '\n'), e.reports) << c.words << ": " << reports;
        std::istringstream lines(reports);
        for (std::string line; std::getline(lines, line);)
            EXPECT_EQ(line.rfind("info string go: ", 0), 0u) << line;
    }
}

// Every word after "searchmoves" is a move; one that is no legal move is reported and left out,
// and a list left empty searches every move (an empty root would report a mate or stalemate).
TEST(GoWords, SearchmovesTakesEveryRemainingWord) {
    // One loop is enough for all the cases, since each call returns a fresh GoWords and the
    // position stays at the start position.
    LoopState loop;
    // The moves are read from the same position the words are read against, so the comparison
    // rests on equal moves and not on text.
    const Move e2e4 = moveFromText(loop.pos, "e2e4"), g1f3 = moveFromText(loop.pos, "g1f3");
    const std::string allMoves = "info string go: searchmoves names no legal move here; every move is searched\n";
    const struct {
        const char* words;
        // In the order of the words, not sorted: "g1f3 e2e4" stays g1f3 first. In "searchmoves
        // e2e4 depth 4" the words "depth" and "4" are taken for moves, so the depth stays 0.
        std::vector<Move> moves;
        int depth;
        // The line in `allMoves` comes last, and only when words were given and none was legal. A
        // bare "searchmoves" leaves the list empty without a report.
        std::string reports;
    } cases[] = {
        {"searchmoves e2e4 xx", {e2e4}, 0, "info string go: searchmoves xx is not a legal move here\n"},
        {"depth 4 searchmoves g1f3 e2e4", {g1f3, e2e4}, 4, ""},
        {"searchmoves e2e4 depth 4", {e2e4}, 0,
         "info string go: searchmoves depth is not a legal move here\n"
         "info string go: searchmoves 4 is not a legal move here\n"},
        {"depth 4 searchmoves e2e5", {}, 4, "info string go: searchmoves e2e5 is not a legal move here\n" + allMoves},
        {"searchmoves e7e5 a1a1", {}, 0,
         "info string go: searchmoves e7e5 is not a legal move here\n"
         "info string go: searchmoves a1a1 is not a legal move here\n" + allMoves},
        {"searchmoves", {}, 0, ""},
    };
    for (const auto& c : cases) {
        std::istringstream words(c.words);
        std::ostringstream out;
        const GoWords go = readGoWords(loop.pos, words, out);
        EXPECT_EQ(go.limits.searchmoves, c.moves) << c.words;
        EXPECT_EQ(go.limits.depth, c.depth) << c.words;
        EXPECT_EQ(out.str(), c.reports) << c.words;
        // One refused word is enough to set this, even when a legal move beside it was kept.
        EXPECT_EQ(go.refused, !c.reports.empty()) << c.words;
    }
}

TEST(SetoptionCommand, JoinsNameAndValueWords) {
    const struct {
        // The name runs up to the word "value", and the rest is the value, with runs of blanks
        // reduced to one. So "name Skill value Level 5" asks for an option called "Skill", and "2
        // 3" is refused as a whole instead of being cut to 2. Option names match in any case.
        const char* words;
        const char* option;  // the option to look at
        // An option that was assigned gives back its text as typed, "64" or "white". One still at
        // its default prints its number with six decimals, so "16.000000" shows that the refused
        // line did not assign anything, not even the same number.
        const char* value;   // its value afterwards
        const char* output;
    } cases[] = {
        {"name hash value 64", "Hash", "64", ""},
        {"name Hash", "Hash", "16.000000",
         "info string Option Hash: value '' refused, allowed a whole number from 1 to 33554432; the option keeps its "
         "value\n"},
        {"name Hash value 0", "Hash", "16.000000",
         "info string Option Hash: value '0' refused, allowed a whole number from 1 to 33554432; the option keeps its "
         "value\n"},
        {"name Analysis Contempt value Sideways", "Analysis Contempt", "Both",
         "info string Option Analysis Contempt: value 'Sideways' refused, allowed one of Both, Off, White, Black; the "
         "option keeps its value\n"},
        {"name   Skill   Level   value   7 ", "Skill Level", "7", ""},
        {"name Analysis Contempt value white", "Analysis Contempt", "white", ""},
        {"anything skill level value 3", "Skill Level", "20.000000",
         "info string setoption: the word 'name' is missing, as in: setoption name Hash value 64\n"},
        {"Hash value 8", "Hash", "16.000000",
         "info string setoption: the word 'name' is missing, as in: setoption name Hash value 64\n"},
        {"name MultiPV value 2 3", "MultiPV", "1.000000",
         "info string Option MultiPV: value '2 3' refused, allowed a whole number from 1 to 500; the option keeps its "
         "value\n"},
        {"name NoSuch value 1", "Hash", "16.000000", "No such option: NoSuch\n"},
        {"name Skill value Level 5", "Skill Level", "20.000000", "No such option: Skill\n"},
        {"", "Hash", "16.000000",
         "info string setoption: the word 'name' is missing, as in: setoption name Hash value 64\n"},
    };
    // The options that the cases name and could change. A case for another option needs its name
    // here, or its value carries over into the next case.
    const char* const touched[] = {"Hash", "Skill Level", "Analysis Contempt", "MultiPV"};
    CommandLoop loop;
    OptionTable& options = loop.options();
    std::map<std::string, Option> saved;
    // Copies of the options, each with its change action, taken before the first case alters the
    // table.
    for (const char* name : touched)
        saved[name] = options[name];
    for (const auto& c : cases) {
        for (const char* name : touched) {
            // The loop is shared, so each case begins by putting the defaults back. The copy
            // brings the change action back with it, which is why the action has to be cleared
            // again each time.
            options[name] = saved[name];
            options[name].changeAction = nullptr;  // table resizing is the search's business
        }
        std::ostringstream out;
        std::istringstream words(c.words);
        loop.setoptionCommand(words, out);
        EXPECT_EQ(out.str(), c.output) << c.words;
        EXPECT_EQ(options[c.option].text(), c.value) << c.words;
    }
    // Puts back the change actions cleared for the cases, along with the values.
    for (const char* name : touched)
        options[name] = saved[name];
}

}  // namespace
