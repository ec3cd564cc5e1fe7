// The text of `help`: the commands, the options and the command-line use.
#include "uci/help_text.h"

#include <sstream>

namespace {

// Joins a fixed summary of the commands with the option table's own listing, so a new option shows
// up in the help without an edit here. The fixed text ends without a newline because helpText puts
// one before each option it appends. The table is only read, through its stream operator.
constexpr const char* Commands =
    "Corvatine, a chess engine that a chess interface drives over the UCI protocol.\n"
    "Usage: corvatine [command]. A command given on the command line runs once and the program\n"
    "ends; without one, commands are read from standard input, one a line.\n"
    "\n"
    "UCI commands:\n"
    "  uci                          identify, list the options, answer uciok\n"
    "  isready                      answer readyok\n"
    "  setoption name N [value V]   set option N (a refused value is reported)\n"
    "  ucinewgame                   forget what earlier searches learnt\n"
    "  position startpos|fen F [moves M ...]   set up a position, then play the moves\n"
    "  go [wtime T] [btime T] [winc T] [binc T] [movestogo N] [depth N] [nodes N]\n"
    "     [movetime T] [mate N] [infinite] [ponder] [searchmoves M ...]   search (times in ms)\n"
    "  stop                         end the search; its best move is reported\n"
    "  ponderhit                    the expected move was played: the ponder search goes on\n"
    "  quit                         end the program at once (at the end of the input, work with\n"
    "                               a limit finishes first, a search without one is stopped)\n"
    "\n"
    "Console commands:\n"
    "  d                            show the board with its FEN and key\n"
    "  eval                         show the evaluation's breakdown\n"
    "  flip                         swap the colours of the position\n"
    "  go perft N                   count the move paths of depth N (1 to 246)\n"
    "  bench [hash threads limit positions type evaluation]   the benchmark; defaults\n"
    "     16 1 13 default depth mixed; positions: default, current or a file; type: depth,\n"
    "     nodes, movetime, perft or eval; evaluation: mixed, classical or NNUE\n"
    "  compiler                     describe the build\n"
    "  help                         this summary (also corvatine --help)\n"
    "\n"
    "Options (setoption name <name> value <value>):";

}  // namespace

// Reuses the `uci` listing instead of walking the options, so names, types, defaults and bounds
// read the same in both places. A change to the "option name " lead in the table's output must be
// made here too, or the options vanish from the help.
std::string helpText(const OptionTable& options) {
    std::ostringstream listing;
    listing << options;
    // The `uci` listing, each line without its "option name " lead.
    std::string text = Commands;
    // The listing opens with a newline, so the first line read is empty; the test for the lead
    // drops it. "option name Hash type spin default 16 min 1 max 33554432" becomes "  Hash type
    // spin default 16 min 1 max 33554432".
    std::istringstream lines(listing.str());
    for (std::string line; std::getline(lines, line);)
        if (const std::string lead = "option name "; line.rfind(lead, 0) == 0)
            text += "\n  " + line.substr(lead.size());
    // The text has no newline at its end; the caller adds one if it needs it.
    return text;
}
