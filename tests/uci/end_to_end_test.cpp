// The real binary driven over its standard input, output and command line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "engine_process.h"
#include "search_session.h"
#include "platform/clock.h"
#include "uci/engine_run.h"

namespace {

// Returns an empty string when the file cannot be opened, so a missing file shows up in the
// callers as a text mismatch and not as an error of its own.
std::string readFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Searches all lines of the run, including the identification line that replies() leaves out. The
// result keeps the order of output, so comparing it with a vector also checks how many lines
// matched.
std::vector<std::string> linesStartingWith(const EngineRun& run, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : run.lines)
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    return found;
}

// A widely used position for checking move generation, with both castlings open to both sides. It
// has 48 moves at the root and 2039 positions after two plies.
const std::string Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

TEST(EndToEnd, IdentifiesItselfAndAnswersUciWithTheOptionList) {
    EngineRun run = runEngine("uci\n");
    ASSERT_EQ(run.exitStatus, 0);
    ASSERT_FALSE(run.lines.empty());
    // Keeps iterators into run.lines[0], so run must stay alive and unchanged as long as the
    // captured date is read.
    std::smatch date;
    ASSERT_TRUE(std::regex_match(run.lines[0], date, std::regex("Corvatine (\\d{6}) by the Corvatine developers")))
        << run.lines[0];

    std::string replies = run.replies();
    EXPECT_EQ(replies.rfind("id name Corvatine " + date[1].str() + "\n", 0), 0u) << replies;
    // The six digits change with the build, so they are swapped for the placeholder that stands in
    // the golden file. The identification line and the "id name" line must carry the same digits
    // for this to find them.
    replies.replace(replies.find(date[1].str()), 6, "ddmmyy");
    EXPECT_EQ(replies, readFile(CORVATINE_SOURCE_DIR "/tests/uci/golden/uci.txt"));
}

// Each line runs after a position with history was set up and shown; it must give its answer
// and nothing else, and the board shown afterwards must be the same.
TEST(EndToEnd, MalformedLinesGetTheirAnswerAndLeaveThePosition) {
    const std::string setup = "position startpos moves e2e4 c7c5\nd\n";
    const std::string board = runEngine(setup).replies();
    ASSERT_NE(board.find("Fen: rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"), std::string::npos)
        << board;

    const std::string longLine(100000, 'x');
    const struct {
        std::string line;
        std::string answer;  // a trailing '*' stands for any one-line rest
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"D", "Unknown command: D\n"},
        {"go_on depth 3", "Unknown command: go_on depth 3\n"},
        // Echoed text is cut and its control bytes are written out, so the answer stays one
        // short line.
        {longLine, "Unknown command: " + longLine.substr(0, 80) + "... (100000 characters)\n"},
        {std::string("posi\0tion startpos", 18), "Unknown command: posi\\x00tion startpos\n"},
        {"go\x1b[2J", "Unknown command: go\\x1B[2J\n"},
        {"setoption name Bell\a value 1", "No such option: Bell\\x07\n"},
        {"position", ""},
        {"position sideways moves e2e4", ""},
        {"position fen", "info string Invalid FEN: *"},
        {"position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4", "info string Invalid FEN: *"},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 junk", "info string Invalid FEN: *"},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1", "info string Invalid FEN: *"},
        {"setoption", "info string setoption: the word 'name' is missing*"},
        {"setoption Hash value 8", "info string setoption: the word 'name' is missing*"},
        {"setoption name", "info string setoption: no option name after 'name'\n"},
        {"setoption name Hash", "info string Option Hash: value '' refused*"},
        {"setoption name Hash value", "info string Option Hash: value '' refused*"},
        {"setoption name Hash value lots", "info string Option Hash: value 'lots' refused*"},
        {"setoption name No Such Thing value 1", "No such option: No Such Thing\n"},
        {"setoption name UCI_Chess960 value yes", "info string Option UCI_Chess960: value 'yes' refused*"},
        {"stop", ""},
        {"ponderhit", ""},
    };
    for (const auto& c : cases) {
        EngineRun run = runEngine(setup + c.line + "\nd\n");
        EXPECT_EQ(run.exitStatus, 0) << c.line.substr(0, 80);
        std::string replies = run.replies();
        ASSERT_GE(replies.size(), 2 * board.size()) << c.line.substr(0, 80) << "\n" << replies;
        EXPECT_EQ(replies.substr(0, board.size()), board) << c.line.substr(0, 80);
        EXPECT_EQ(replies.substr(replies.size() - board.size()), board) << c.line.substr(0, 80);

        std::string answer = replies.substr(board.size(), replies.size() - 2 * board.size());
        if (!c.answer.empty() && c.answer.back() == '*') {
            std::string prefix = c.answer.substr(0, c.answer.size() - 1);
            EXPECT_EQ(answer.rfind(prefix, 0), 0u) << c.line << "\n" << answer;
            EXPECT_GT(answer.size(), prefix.size() + 1) << c.line;
            EXPECT_EQ(std::count(answer.begin(), answer.end(), '\n'), 1) << c.line << "\n" << answer;
        } else
            EXPECT_EQ(answer, c.answer) << c.line.substr(0, 80);
    }
}

// The input stays open until the total is out: end of input, like "quit", ends a count.
TEST(EndToEnd, PerftPrintsEveryRootMoveAndTheTotal) {
    // The last two rows are the same position in both modes. The count of 26 is the same, but
    // castling is written e1g1 and e1c1 in the first and e1h1 and e1a1 in the second.
    const struct {
        std::vector<std::string> input;
        std::size_t rootMoves;
        const char* total;
        std::vector<std::string> someLines;  // whole lines, or move prefixes ending in a blank
    } cases[] = {
        {{"go perft 1"}, 20, "20", {"e2e4: 1", "g1f3: 1"}},
        {{"go perft 2"}, 20, "400", {"e2e4: 20", "b1a3: 20"}},
        {{"position fen " + Kiwipete, "go perft 2"}, 48, "2039", {"e1g1: ", "e1c1: ", "d5e6: "}},
        {{"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "go perft 1"}, 26, "26", {"e1g1: 1", "e1c1: 1"}},
        {{"setoption name UCI_Chess960 value true", "position fen r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1",
          "go perft 1"},
         26, "26", {"e1h1: 1", "e1a1: 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.back());
        // One engine per row, so the Chess960 option of the last row cannot carry over.
        SearchSession engine;
        for (const std::string& line : c.input)
            engine.send(line);
        // Waits for the total before anything else is sent, as "quit" would cut the count short.
        SearchSession::Reply r = engine.until("Nodes searched: ", 20000);
        ASSERT_TRUE(r.found);
        // The identification line, the moves, an empty line and the total.
        ASSERT_EQ(r.lines.size(), 1 + c.rootMoves + 2);
        for (std::size_t i = 1; i <= c.rootMoves; ++i)
            EXPECT_TRUE(std::regex_match(r.lines[i], std::regex("[a-h][1-8][a-h][1-8][qrbn]?: \\d+"))) << r.lines[i];
        for (const std::string& wanted : c.someLines)
            EXPECT_TRUE(std::any_of(r.lines.begin(), r.lines.end(), [&](const std::string& line) {
                // A wanted text ending in a blank matches by prefix, for moves whose count the
                // table does not state, such as "e1g1: " in the two-ply row.
                return line == wanted || (wanted.back() == ' ' && line.rfind(wanted, 0) == 0);
            })) << wanted;
        EXPECT_EQ(r.lines[c.rootMoves + 1], "");
        EXPECT_EQ(r.last(), std::string("Nodes searched: ") + c.total);
        // An empty prefix matches any line, so this takes just the next one, which must be the
        // blank line that closes the count.
        EXPECT_EQ(engine.until("", 20000).last(), "");
        // The standard rows with castling start with this text; the Chess960 row starts with
        // "setoption" and is left out, since there the rook's square is right.
        if (c.input.front().rfind("position fen r3k2r", 0) == 0) {
            // Standard chess writes the king's two-square step, not the rook capture.
            EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), "e1h1: 1"), 0);
        }
        EXPECT_EQ(engine.quit(), "");
    }
}

TEST(EndToEnd, CommandLineArgumentsRunAsOneCommand) {
    const struct {
        std::vector<std::string> args;
        std::string replies;
    } cases[] = {
        {{"isready"}, "readyok\n"},
        {{"setoption", "name", "Hash", "value", "8"}, ""},
        {{"position", "startpos", "moves", "e2e4"}, ""},
    };
    for (const auto& c : cases) {
        // Standard input is never read when arguments are given.
        EngineRun run = runEngine("uci\nisready\n", c.args);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.replies(), c.replies) << c.args[0];
    }

    // A command line with a refused word tells a script so: exit status 2, as the tools give.
    const struct {
        std::vector<std::string> args;
        std::string reply;
    } refused[] = {
        {{"bogus", "two"}, "Unknown command: bogus two"},
        {{"frobnicate"}, "Unknown command: frobnicate"},
        {{"go", "perft", "0"}, "info string go: perft 0 ignored, allowed a whole number from 1 to 246"},
        {{"bench", "16", "1", "13", "default", "depth", "nnue"},
         "info string bench: evaluation 'nnue' refused, allowed mixed, classical or NNUE"},
        {{"setoption", "name", "Threads", "value", "0"},
         "info string Option Threads: value '0' refused, allowed a whole number from 1 to 512; the option keeps its "
         "value"},
        {{"position", "startpos", "moves", "e2e5"},
         "info string Illegal move e2e5: the position is set up to the move before it"},
    };
    for (const auto& c : refused) {
        EngineRun run = runEngine("", c.args);
        EXPECT_EQ(run.exitStatus, 2) << c.reply;
        EXPECT_EQ(run.replies(), c.reply + "\n");
    }
    // What could be read still runs: the search goes to the depth that was given.
    EngineRun partly = runEngine("", {"go", "depth", "3", "nodes", "x"});
    EXPECT_EQ(partly.exitStatus, 2);
    EXPECT_EQ(linesStartingWith(partly, "info depth 3 ").size(), 1u) << partly.replies();
    EXPECT_EQ(linesStartingWith(partly, "bestmove ").size(), 1u) << partly.replies();

    EngineRun perft = runEngine("", {"go", "perft", "2"});
    EXPECT_EQ(perft.exitStatus, 0);
    EXPECT_EQ(perft.lines.size(), 1u + 20 + 3);
    EXPECT_EQ(linesStartingWith(perft, "Nodes searched: 400").size(), 1u) << perft.replies();

    // The program ends only after the search the arguments started has reported its move.
    EngineRun search = runEngine("", {"go", "depth", "5"});
    EXPECT_EQ(search.exitStatus, 0);
    EXPECT_EQ(linesStartingWith(search, "info depth 5 ").size(), 1u) << search.replies();
    ASSERT_FALSE(search.lines.empty());
    EXPECT_TRUE(std::regex_match(search.lines.back(), std::regex("bestmove [a-h][1-8][a-h][1-8]( ponder \\S+)?")))
        << search.lines.back();
}

TEST(EndToEnd, EndOfInputQuitsWithStatusZero) {
    const struct {
        const char* input;
        const char* replies;
    } cases[] = {
        {"", ""},
        {"isready\n", "readyok\n"},
        {"isready", "readyok\n"},
        {"isready\r\n", "readyok\n"},
        // A carriage return alone ends a line too; with a line feed after it, it is one end.
        {"isready\risready\r", "readyok\nreadyok\n"},
        {"isready\r\r\nisready", "readyok\nreadyok\n"},
        {"position startpos moves e2e4\rd\r", "*Fen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\n"},
        {"quit\nisready\n", ""},
        {"isready\nquit\nisready\n", "readyok\n"},
        {"isready\n\n", "readyok\n"},  // a blank line is not a command
    };
    for (const auto& c : cases) {
        EngineRun run = runEngine(c.input);
        EXPECT_FALSE(run.timedOut) << c.input;
        EXPECT_EQ(run.exitStatus, 0) << c.input;
        // A leading '*' takes only the line given from the replies (a board's Fen line).
        if (c.replies[0] == '*') {
            const std::string line = std::string(c.replies + 1);
            EXPECT_NE(run.replies().find(line), std::string::npos) << c.input << "\n" << run.replies();
        } else
            EXPECT_EQ(run.replies(), c.replies) << c.input;
    }
}

// A script that pipes its commands in gets what it asked for: bounded work finishes before the
// engine exits, a search that would wait for "stop" is stopped, and "quit" stops at once.
TEST(EndToEnd, EndOfInputFinishesBoundedWorkAndStopsTheRest) {
    const struct {
        const char* input;
        const char* pattern;  // a line that must be printed
        int count;            // how many lines match it
    } cases[] = {
        {"go perft 4\n", "Nodes searched: 197281", 1},
        {"position startpos\ngo depth 6\n", "info depth 6 .*", 1},
        {"go nodes 20000\n", "info depth [0-9]+ .* nodes 2[0-9]{4} .*", 1},
        {"go movetime 300\n", "info depth .* time ([3-9][0-9]{2}|[0-9]{4,}) .*", 1},
        {"position fen 2k5/8/1K6/8/8/8/8/7R w - - 0 1\ngo mate 2\n", "bestmove h1d1 .*", 1},
        {"go wtime 1000 btime 1000\n", "bestmove .*", 1},
        {"bench 16 1 2\n", "bestmove .*", 47},
        // Without a bound of its own the search is stopped as by "stop".
        {"go infinite\n", "bestmove .*", 1},
        {"go infinite depth 3\n", "bestmove .*", 1},
        // A mate search ends where a mate of its length would have been found: there is none here.
        {"go mate 1\n", "bestmove .*", 1},
        {"go mate 1\n", "info depth 4 .*", 1},
        {"go ponder\n", "bestmove .*", 1},
        {"go ponder wtime 100000 btime 100000\n", "bestmove .*", 1},
        {"go searchmoves e2e4\n", "bestmove e2e4.*", 1},
        {"go depth 60\nquit\n", "bestmove .*", 1},
        {"go perft 7x\n", "bestmove .*", 0},  // a refused count runs nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EngineRun run = runEngine(c.input, {}, 60000);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, 0);
        const std::regex pattern(c.pattern);
        const auto matching = std::count_if(run.lines.begin(), run.lines.end(),
                                            [&](const std::string& l) { return std::regex_match(l, pattern); });
        // On a loaded machine an iteration may end past the time limit too.
        if (std::string(c.input).find("movetime") != std::string::npos)
            EXPECT_GE(matching, c.count) << run.replies();
        else
            EXPECT_EQ(matching, c.count) << run.replies();
    }
}

TEST(EndToEnd, FlipAndEvalKeepTheGame) {
    // Flipping mirrors the board and swaps the colours: the white knight on f3 becomes a black one
    // on f6 and the side to move changes with it. The counters stay at "1 1". Flipping twice must
    // give the original FEN back, and "eval" must leave it as it was.
    const struct {
        const char* input;
        const char* fen;
    } cases[] = {
        {"position startpos moves g1f3\nflip\nd\n", "rnbqkb1r/pppppppp/5n2/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 1 1"},
        {"position startpos moves g1f3\nflip\nflip\nd\n", "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1"},
        {"position startpos moves g1f3\neval\nd\n", "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1"},
    };
    for (const auto& c : cases) {
        EngineRun run = runEngine(c.input);
        EXPECT_EQ(run.exitStatus, 0) << c.input;
        // Comparing with a one-element vector also requires that "d" alone prints a FEN line, and
        // "flip" and "eval" do not.
        EXPECT_EQ(linesStartingWith(run, "Fen: "), std::vector<std::string>{std::string("Fen: ") + c.fen}) << c.input;
    }
}

TEST(EndToEnd, BoardPictureEndsWithTablebaseResultsWhereTheyApply) {
    // The files are not part of every set-up, so the test is skipped without them. The pawn
    // ending's win/draw/loss file stands for the whole directory.
    if (!std::ifstream(CORVATINE_SYZYGY_DIR "/KPvK.rtbw").is_open())
        GTEST_SKIP() << "no tablebases in " CORVATINE_SYZYGY_DIR;
    const std::string kpk = "position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\nd\n";
    const std::string tablebases = "setoption name SyzygyPath value " CORVATINE_SYZYGY_DIR "\n";
    // Results need three things: a path that has been set, few enough pieces and no castling
    // right. The first row lacks the path, the third has the right to castle on the queen's side,
    // and the last shows the full starting position.
    const struct {
        std::string input;
        bool results;
    } cases[] = {
        {kpk, false},
        {tablebases + kpk, true},
        {tablebases + "position fen r3k3/8/8/8/8/8/4P3/4K3 w q - 0 1\nd\n", false},  // castling right left
        {tablebases + "d\n", false},
    };
    for (const auto& c : cases) {
        EngineRun run = runEngine(c.input);
        // Needed before the subtraction below, which would wrap around for a shorter output.
        ASSERT_GE(run.lines.size(), 3u);
        // Points at the last three lines. With results these are the checkers, WDL and DTZ lines;
        // without them the picture ends with the checkers line, at index 2.
        const std::string* tail = &run.lines[run.lines.size() - 3];
        if (c.results) {
            EXPECT_EQ(tail[0], "Checkers: ") << c.input;
            EXPECT_EQ(tail[1].rfind("Tablebases WDL: ", 0), 0u) << c.input;
            EXPECT_EQ(tail[2].rfind("Tablebases DTZ: ", 0), 0u) << c.input;
        } else
            EXPECT_EQ(tail[2], "Checkers: ") << c.input;
    }
}

TEST(EndToEnd, CompilerDescribesTheBuild) {
    EngineRun run = runEngine("compiler\n");
    // The identification line comes first, then a blank line, the compiler, the settings, the
    // target, the version macro and a closing blank line.
    ASSERT_EQ(run.lines.size(), 1u + 6) << run.replies();
    EXPECT_EQ(run.lines[1], "");
    EXPECT_TRUE(std::regex_match(run.lines[2], std::regex("Compiled by \\S+ \\d+\\.\\d+\\.\\d+ on Linux"))) << run.lines[2];
    // Each target names the instruction sets its network code and bit counts use.
    const std::map<std::string, std::string> settings = {
        {"x86-64", " 64bit SSE2"},
        {"x86-64-v2", " 64bit SSE2 SSSE3 SSE4.1 POPCNT"},
        {"x86-64-v3", " 64bit SSE2 SSSE3 SSE4.1 POPCNT AVX2"},
        {"x86-64-avx512", " 64bit SSE2 SSSE3 SSE4.1 POPCNT AVX2 AVX512BW"},
        {"x86-64-avx512-vnni", " 64bit SSE2 SSSE3 SSE4.1 POPCNT AVX2 AVX512BW VNNI"},
        {"armv8", " 64bit NEON"},
        {"armv8-dotprod", " 64bit NEON DOTPROD"}};
    // A target that is not in the table is the native one, whose sets depend on the machine; there
    // only the fixed start of the line can be checked.
    auto expected = settings.find(CORVATINE_TARGET);
    if (expected != settings.end())
        EXPECT_EQ(run.lines[3], "Compilation settings include: " + expected->second);
    else  // native: whatever the building machine has
        EXPECT_EQ(run.lines[3].rfind("Compilation settings include:  64bit", 0), 0u) << run.lines[3];
    EXPECT_EQ(run.lines[4], std::string("Processor target: ") + CORVATINE_TARGET);
    // The macro is expanded here in the test, so this holds only when the test and the engine are
    // built with the same compiler.
    EXPECT_EQ(run.lines[5], std::string("__VERSION__ macro expands to: ") + __VERSION__);
    EXPECT_EQ(run.lines[6], "");
}

TEST(EndToEnd, DebugLogCopiesBothDirectionsAndMovesOrStopsOnRequest) {
    const std::string first = ::testing::TempDir() + "corvatine_debug_first.log";
    const std::string second = ::testing::TempDir() + "corvatine_debug_second.log";
    const std::string pipe = ::testing::TempDir() + "corvatine_debug_pipe";
    // Leftovers of an earlier run have to go first: mkfifo fails if the name already exists.
    std::remove(first.c_str());
    std::remove(second.c_str());
    std::remove(pipe.c_str());
    // A named pipe with no reader. Opening one for writing normally blocks until somebody reads,
    // which is the hang this run looks for.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    // The order matters: log to the first file, switch to the second, try the pipe, then turn the
    // log off with an empty value. The "isready" at the end is answered but must not be in either
    // file.
    EngineRun run = runEngine("setoption name Debug Log File value " + first +
                              "\nisready\nsetoption name Debug Log File value " + second +
                              "\nsetoption name Bogus value 1\nsetoption name Debug Log File value " + pipe +
                              "\nsetoption name Debug Log File value\nisready\n", {}, 10000);
    EXPECT_FALSE(run.timedOut) << "a pipe as the log must not wait for a reader";
    EXPECT_EQ(run.exitStatus, 0);
    // Successful changes of the log print nothing, so the only replies are the two "readyok", the
    // unknown option and the refused pipe.
    EXPECT_EQ(run.replies(), "readyok\nNo such option: Bogus\ninfo string Option Debug Log File: value '" + pipe +
                                 "' refused, " + pipe + " is not a regular file; the option keeps its value\nreadyok\n");
    // A line is logged as it is read, before it takes effect. The command that opens a log is
    // therefore missing from that log, while the one that moves on to the next file is the last
    // line of the old one.
    EXPECT_EQ(readFile(first), ">> isready\n"
                               "<< readyok\n"
                               ">> setoption name Debug Log File value " + second + "\n");
    // The refused pipe leaves the second log running; the empty value ends it.
    EXPECT_EQ(readFile(second), ">> setoption name Bogus value 1\n"
                                "<< No such option: Bogus\n"
                                ">> setoption name Debug Log File value " + pipe + "\n"
                                "<< info string Option Debug Log File: value '" + pipe + "' refused, " + pipe +
                                    " is not a regular file; the option keeps its value\n"
                                ">> setoption name Debug Log File value\n");
    std::remove(second.c_str());
    std::remove(pipe.c_str());

    // Lines of the search thread pass through the same log.
    EngineRun search = runEngine("setoption name Debug Log File value " + first + "\ngo depth 2\n");
    EXPECT_EQ(search.exitStatus, 0);
    std::istringstream log(readFile(first));
    std::vector<std::string> logged;
    for (std::string line; std::getline(log, line);)
        logged.push_back(line);
    // front() and back() below need at least one line.
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.front(), ">> go depth 2");
    EXPECT_EQ(logged.back(), "<< " + search.lines.back());
    EXPECT_EQ(logged.back().rfind("<< bestmove ", 0), 0u) << logged.back();
    // The indexes pair up although the two lists start differently: logged[0] is the command, and
    // search.lines[0] is the identification, printed before the log was opened. From 1 on both
    // hold the engine's output.
    for (std::size_t i = 1; i < logged.size(); ++i)
        EXPECT_EQ(logged[i], "<< " + search.lines[i]);
    std::remove(first.c_str());

    // A file that cannot be opened is reported, and the session goes on without a log.
    EngineRun unopenable = runEngine("setoption name Debug Log File value /nonexistent-dir/x.log\nisready\n");
    EXPECT_EQ(unopenable.exitStatus, 0);
    // The reason ends with the system's own error text, and "readyok" after it shows that the next
    // command was still run.
    EXPECT_EQ(unopenable.replies(),
              "info string Option Debug Log File: value '/nonexistent-dir/x.log' refused, cannot open "
              "/nonexistent-dir/x.log: No such file or directory; the option keeps its value\nreadyok\n");
}

// The command loop logs its input while a search thread writes: every line of the log is one
// whole line of one side, run after run.
TEST(EndToEnd, DebugLogLinesStayWholeWhileASearchWrites) {
    const std::string log = ::testing::TempDir() + "corvatine_debug_whole.log";
    const std::regex whole("(>> (go depth 2|isready))|(<< (info (string|depth) .*|bestmove .*|readyok))");
    for (int run = 0; run < 30; ++run) {
        std::remove(log.c_str());
        EngineRun session = runEngine("setoption name Debug Log File value " + log + "\ngo depth 2\nisready\n");
        ASSERT_EQ(session.exitStatus, 0);
        std::istringstream lines(readFile(log));
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count)
            ASSERT_TRUE(std::regex_match(line, whole)) << "run " << run << ": " << line;
        EXPECT_EQ(count, 2 + int(session.lines.size()) - 1) << "run " << run;
    }
    std::remove(log.c_str());
}

// A session kept open: each command is answered before the next one is sent.
TEST(EndToEnd, AnswersEveryLineAsItArrives) {
    // Used directly, without a session around it, because here each single line and its order are
    // checked.
    EngineProcess engine(CORVATINE_BINARY);
    // Waits up to ten seconds for one line. On failure it returns a text that is neither empty nor
    // an "info" line, so the loops below end instead of spinning; an empty string is a real blank
    // line.
    auto next = [&engine] {
        std::string line;
        EngineProcess::Read result = engine.readLine(line, now() + 10000);
        EXPECT_EQ(result, EngineProcess::Read::Line);
        return result == EngineProcess::Read::Line ? line : "<no line>";
    };
    EXPECT_TRUE(std::regex_match(next(), std::regex("Corvatine \\d{6} by the Corvatine developers")));

    for (int round = 0; round < 3; ++round) {
        engine.send("isready");
        EXPECT_EQ(next(), "readyok");
    }
    engine.send("position startpos moves e2e4 e7e5 g1f3");
    engine.send("go perft 1");
    std::vector<std::string> moves;
    // Ends at the blank line that separates the moves from the total. That line is consumed here,
    // so the next read gives the total.
    for (std::string line; (line = next()) != "" && line != "<no line>";)
        moves.push_back(line);
    // Black has 29 legal moves after these three; 20 would mean that the position command was not
    // applied before the count.
    EXPECT_EQ(moves.size(), 29u);
    EXPECT_NE(std::find(moves.begin(), moves.end(), "b8c6: 1"), moves.end());
    EXPECT_EQ(next(), "Nodes searched: 29");
    EXPECT_EQ(next(), "");

    // An infinite search leaves the loop reading: isready is answered, stop ends the search.
    engine.send("go infinite");
    // Sent while the search is running, without waiting for any of its output.
    engine.send("isready");
    std::string line;
    // The search may print any number of "info" lines before the reply gets through, so they are
    // skipped; the first other line has to be "readyok". A "bestmove" here would mean that the
    // search ended by itself.
    while ((line = next()).rfind("info", 0) == 0)
        ;
    EXPECT_EQ(line, "readyok");
    engine.send("stop");
    // Lines already on their way when "stop" was sent may still arrive, so they are skipped again.
    while ((line = next()).rfind("info", 0) == 0)
        ;
    EXPECT_EQ(line.rfind("bestmove ", 0), 0u) << line;

    engine.send("quit");
    // An empty result stands for an ordinary end within the ten seconds.
    EXPECT_EQ(engine.finish(now() + 10000), "");
}

}  // namespace
