// Plays the engine against itself over its protocol and referees every move: legality of
// moves and principal variations, clocks, ponder protocol, crashes and hangs. Exits with
// status 1 when any game had a fault.
//
//   selfplay [--engine PATH] [--games N] [--modes clock,clock+960,nodes,clock+ponder+t4,...]
//            [--tc BASE+INC] [--nodes N] ... (`selfplay --help` lists every option)
//
// --fen starts every game from that position (no random plies); --option is sent to both
// engines as a setoption before each game; --show-moves prints each game's moves; --expect
// also fails the run when a game ends with another result.
//
// A mode joins words with '+': "clock" (the --tc clock) or "nodes" (fixed nodes per move),
// "960" (random Chess960 arrays), "ponder", "tN" (N threads per engine).
//
// --log FILE appends a line per game that ended on the board (a game stopped by a fault has
// none): <FEN after the random plies>;<1, 0 or 0.5 for white>;<move> <score> <move> <score> ...
// with each move's score as the mover reported it last (exact scores before bounds):
// centipawns, m<n> / m-<n> for mates, ? when the engine printed none.
//
// Match mode measures the strength difference of two engine setups:
//
//   selfplay --match [--engine2 PATH] [--option1 NAME=VALUE]... [--option2 NAME=VALUE]...
//            [--name1 LABEL] [--name2 LABEL] [--openings FILE] [--progress N] [--pgn FILE] ...
//
// The first engine is --engine with --option and --option1, the second --engine2 (default:
// --engine) with --option and --option2; --hash and the mode's threads go to both, and an
// --option1/--option2 Hash or Threads overrides them for one side. --games N (even) games
// are played in pairs: both games of a pair start from one opening, the first engine white in
// one and black in the other. An opening is --random-plies random legal plies drawn from
// --seed and the pair's number (so a run repeats), or the next FEN from --openings FILE (one
// per line, used in turn, no random plies), or --fen. --modes names one mode (default clock).
// Games end by the rules alone (mate, stalemate, 50 moves, threefold, insufficient material)
// or by an engine's resignation, never by score, so no adjudication shifts the result; a game
// that a fault stops is lost by the engine at fault. The summary gives W/D/L from the first
// engine's view, the score, and the Elo difference with its 95% interval from the pentanomial
// model: the five possible pair scores 0, 1/2, 1, 3/2, 2 are the independent trials, which takes
// the correlation between the two games of an opening into account. Faults are counted per
// engine and kind, and any fault makes the exit status 1. --progress N prints the standing after
// every N finished games (default 10), over the pairs complete so far; --show-moves prints every
// game.
//
// Other engines. --protocol1/--protocol2 uci|xboard say how each engine is driven (default uci;
// in self-play --protocol1 is both sides'), --arg1/--arg2 ARG (repeatable) go on its command
// line. The referee checks an engine as Corvatine unless it is foreign: --foreign1/--foreign2
// mark a UCI engine as foreign, and an xboard engine always is. A foreign engine is held only to
// what its protocol promises (legal moves, the clock within --tolerance, no crash, no hang); its
// other output is passed over, and Corvatine's own checks (the completed first iteration of a
// search on the clock, principal variations and ponder moves legal, info only while searching,
// well-formed lines) do not apply. A UCI engine that is not marked foreign and names itself other
// than Corvatine is a fault. Only the options a UCI engine lists are set from --hash, the
// threads, pondering and Chess960 (Threads, Hash, Ponder, UCI_Chess960); --option1/--option2
// are sent as given. An xboard engine plays on the clock, in standard chess, without pondering:
// it is sent "level 0 BASE INC" (BASE in minutes or m:ss, INC in seconds) with "time" and
// "otim" in centiseconds before each move, "memory" and "cores" where it takes them, and
// --option1/--option2 as "option NAME=VALUE"; its start is "setboard FEN" where it accepts
// setboard, else the opening is played in as moves from the initial position, and another
// start position is entered in edit mode. Its moves may be coordinates or SAN; "resign", or a
// claim of its own loss, resigns the game; other claims are passed over.
//
// --pgn FILE (a match) appends every game as PGN, a game whole at a time under a lock on the
// file, so that concurrent runs may share it: White and Black are the --name1/--name2 labels,
// the movetext starts at the initial position with the random opening plies (tags SetUp and FEN
// only for another start: --fen, --openings, Chess960), each engine move has a comment with its
// score from the mover's view and its depth ({+0.35/12}, {-M3/20}), a last comment says why the
// game ended, Termination is "normal", "time forfeit" or "rules infraction" (another fault),
// and a game that a fault stopped has the result it is scored with. --event sets its Event tag.
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/position.h"
#include "command_line.h"
#include "game.h"
#include "game_pool.h"
#include "game_report.h"
#include "match.h"
#include "pgn.h"

namespace {

struct Mode {
    std::string name;
    GameConfig config;
};

[[noreturn]] void usage(const std::string& problem) {
    std::cerr << "selfplay: " << problem << "\nRun with --help for more information.\n";
    std::exit(CommandLine::UsageError);
}

// BASE or BASE+INC, whole milliseconds, the base positive.
bool parseClock(const std::string& text, TimePoint& baseTime, TimePoint& increment) {
    auto whole = [](std::string_view part, TimePoint& v) {
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), v);
        return !part.empty() && error == std::errc() && end == part.data() + part.size() && v >= 0;
    };
    const std::size_t plus = text.find('+');
    increment = 0;
    return whole(std::string_view(text).substr(0, plus), baseTime) && baseTime > 0 &&
           (plus == std::string::npos || whole(std::string_view(text).substr(plus + 1), increment));
}

Mode parseMode(const std::string& name, const GameConfig& base, TimePoint baseTime, TimePoint increment,
               std::int64_t nodes) {
    Mode mode{name, base};
    std::istringstream parts(name);
    bool limited = false;
    for (std::string part; std::getline(parts, part, '+');) {
        if (part == "clock") {
            mode.config.baseTime = baseTime;
            mode.config.increment = increment;
            limited = true;
        } else if (part == "nodes") {
            mode.config.baseTime = 0;
            mode.config.nodes = nodes;
            limited = true;
        } else if (part == "960")
            mode.config.chess960 = true;
        else if (part == "ponder")
            mode.config.ponder = true;
        else if (part.size() > 1 && part[0] == 't' && std::atoi(part.c_str() + 1) > 0)
            mode.config.threads = std::atoi(part.c_str() + 1);
        else
            usage("unknown mode word " + part);
    }
    if (!limited)
        usage("mode " + name + " needs clock or nodes");
    if (mode.config.ponder && !mode.config.baseTime)
        usage("mode " + name + ": pondering needs a clock");
    return mode;
}

std::pair<std::string, std::string> parseOption(const std::string& arg, const std::string& option) {
    std::size_t equals = option.find('=');
    if (equals == std::string::npos || equals == 0)
        usage(arg + " needs NAME=VALUE");
    return {option.substr(0, equals), option.substr(equals + 1)};
}

void checkFen(const std::string& what, const std::string& fen, bool chess960) {
    if (std::string why = fenError(fen, chess960); !why.empty())
        usage(what + " " + fen + ": " + why);
}

// What the engines' protocols and checks allow: an xboard engine plays standard chess on the
// clock without pondering, and pondering is refereed for Corvatine alone.
void checkEngines(const Mode& mode, const EngineSetup (&engines)[ColorCount]) {
    for (const EngineSetup& e : engines) {
        if (e.protocol == Protocol::Xboard && (!mode.config.baseTime || mode.config.chess960))
            usage("mode " + mode.name + ": an xboard engine plays standard chess on the clock");
        if (e.foreign && mode.config.ponder)
            usage("mode " + mode.name + ": pondering is refereed for Corvatine only, not a foreign engine");
    }
}

// Non-empty lines of the file, each a FEN.
std::vector<std::string> readOpenings(const std::string& path, bool chess960) {
    std::ifstream in(path);
    if (!in)
        usage("cannot read " + path);
    std::vector<std::string> fens;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        checkFen("--openings " + path + ":", line, chess960);
        fens.push_back(line);
    }
    if (fens.empty())
        usage("--openings " + path + " holds no position");
    return fens;
}

// Every mode `games` times, engine against itself; a line per game, then a summary per mode.
int referee(const std::vector<Mode>& modes, int games, std::uint64_t seed, int concurrency, bool showMoves,
            const std::string& expected, std::ostream* log) {
    std::vector<GameConfig> configs;
    std::vector<std::size_t> modeOf;
    for (int g = 0; g < games; ++g)
        for (std::size_t m = 0; m < modes.size(); ++m) {
            GameConfig config = modes[m].config;
            config.seed = seed + configs.size();
            configs.push_back(config);
            modeOf.push_back(m);
        }

    const std::vector<GameRecord> records =
        playGames(configs, concurrency, [&](std::size_t j, const GameRecord& r) {
            std::cout << "game " << j + 1 << "/" << configs.size() << " [" << modes[modeOf[j]].name << "] seed "
                      << configs[j].seed << ": " << outcomeText(r.end.outcome) << " "
                      << (r.faults.empty() ? r.end.reason : "FAULT") << " after " << r.plies
                      << " plies, longest stretch without capture or pawn move " << r.peakHalfmoveClock << " plies"
                      << std::endl;
            if (showMoves)
                std::cout << "  start " << r.startFen << "\n  moves " << r.moves << std::endl;
            if (log)
                if (std::string line = logLine(r); !line.empty())
                    *log << line << "\n" << std::flush;
        });

    std::size_t faultyGames = 0;
    std::cout << "\nSummary (" << configs.size() << " games)\n";
    for (std::size_t m = 0; m < modes.size(); ++m) {
        int played = 0, whiteWins = 0, blackWins = 0, draws = 0, faulty = 0;
        TimePoint worstOverrun = 0;
        std::map<std::string, int> reasons;
        for (std::size_t j = 0; j < records.size(); ++j) {
            if (modeOf[j] != m)
                continue;
            ++played;
            worstOverrun = std::max(worstOverrun, records[j].worstOverrun);
            if (!records[j].faults.empty()) {
                ++faulty;
                continue;
            }
            GameOutcome o = records[j].end.outcome;
            whiteWins += o == GameOutcome::WhiteWins;
            blackWins += o == GameOutcome::BlackWins;
            draws += o == GameOutcome::Draw;
            ++reasons[records[j].end.reason];
        }
        std::cout << "  " << modes[m].name << ": " << played << " games, +" << whiteWins << " =" << draws << " -"
                  << blackWins << " (white's view), faults " << faulty;
        if (modes[m].config.baseTime)
            std::cout << ", worst clock overrun " << worstOverrun << " ms";
        std::cout << "\n   ";
        for (const auto& [reason, count] : reasons)
            std::cout << " " << reason << " " << count << ";";
        std::cout << "\n";
    }
    for (std::size_t j = 0; j < records.size(); ++j) {
        if (records[j].faults.empty())
            continue;
        ++faultyGames;
        printFaultReport(std::cout,
                         "game " + std::to_string(j + 1) + " [" + modes[modeOf[j]].name + "] seed " +
                             std::to_string(configs[j].seed),
                         records[j]);
    }
    std::size_t unexpected = 0;
    if (!expected.empty())
        for (const GameRecord& r : records)
            unexpected += r.faults.empty() && outcomeText(r.end.outcome) != expected;
    const bool failed = faultyGames || unexpected;
    std::cout << (failed ? "\nFAILED: " : "\nOK: ") << faultyGames << " games with faults";
    if (!expected.empty())
        std::cout << ", " << unexpected << " games not ending " << expected;
    std::cout << std::endl;
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);  // a crashed engine must show up as a fault, not end the referee
    buildAttackTables();
    initZobrist();

    // Step 1: the arguments.
    GameConfig base;
    EngineSetup first, second;
    first.path = CORVATINE_BINARY;
    first.name = "first";
    second.name = "second";
    std::vector<std::pair<std::string, std::string>> commonOptions;
    int games = 2, concurrency = 1, progressEvery = 10;
    std::string modeList;
    TimePoint baseTime = 2000, increment = 50;
    std::int64_t nodes = 20000;
    std::uint64_t seed = 1;
    bool showMoves = false, match = false;
    std::string expected, openingsPath, logPath, pgnPath, event = "?";
    std::string protocol1 = "uci", protocol2 = "uci";

    std::string clock = std::to_string(baseTime) + "+" + std::to_string(increment);
    std::vector<std::string> options, options1, options2;
    CLI::App app("Plays the engine against itself over its protocol and referees every move (exit status 1 when a "
                 "game had a fault), or with --match measures the strength difference of two engine setups. The "
                 "usage comment of tools/selfplay/selfplay_main.cpp describes the modes, the log and the match.",
                 "selfplay");
    app.add_option("--engine", first.path, "The engine program")->capture_default_str();
    CommandLine::number(app, "--games", games, "Games per mode (a match: in all, an even number)");
    app.add_option("--modes", modeList, "Comma-separated modes: words joined by '+' (clock, nodes, 960, ponder, tN)");
    app.add_option("--tc", clock, "Clock of the clock modes: BASE+INC in milliseconds")->capture_default_str();
    CommandLine::number(app, "--nodes", nodes, "Nodes per move of the nodes modes");
    CommandLine::number(app, "--hash", base.hashMebibytes, "Hash of each engine, MiB");
    CommandLine::number(app, "--concurrency", concurrency, "Games played at once");
    CommandLine::number(app, "--seed", seed, "Seed of the random openings");
    CommandLine::number(app, "--random-plies", base.randomPlies, "Random opening plies");
    CommandLine::number(app, "--tolerance", base.tolerance, "Clock overrun still accepted, ms");
    CommandLine::number(app, "--hang-timeout", base.hangTimeout, "Silence beyond any limit that counts as a hang, ms");
    app.add_flag("--verbose", base.verbose, "Print the protocol traffic");
    app.add_option("--fen", base.startFen, "Start every game from this position (no random plies)");
    app.add_option("--option", options, "NAME=VALUE sent to both engines before each game (repeatable)");
    app.add_flag("--show-moves", showMoves, "Print each game's moves");
    app.add_option("--expect", expected, "Also fail when a game ends with another result")
        ->check(CLI::IsMember({"1-0", "0-1", "1/2-1/2"}));
    app.add_option("--log", logPath, "Append a line per finished game: start FEN, result, moves and scores");
    CLI::Option* matchFlag = app.add_flag("--match", match, "Play a match of two engine setups");
    // The rest describe a match only.
    app.add_option("--engine2", second.path, "The second engine program (default: --engine)")->needs(matchFlag);
    app.add_option("--option1", options1, "NAME=VALUE for the first engine only")->needs(matchFlag);
    app.add_option("--option2", options2, "NAME=VALUE for the second engine only")->needs(matchFlag);
    app.add_option("--name1", first.name, "Label of the first engine")->needs(matchFlag)->capture_default_str();
    app.add_option("--name2", second.name, "Label of the second engine")->needs(matchFlag)->capture_default_str();
    app.add_option("--openings", openingsPath, "File of opening FENs, one a line, used in turn")->needs(matchFlag);
    CommandLine::number(app, "--progress", progressEvery, "Print the standing after every N finished games")
        ->needs(matchFlag);
    app.add_option("--pgn", pgnPath, "Append every game to this PGN file")->needs(matchFlag);
    app.add_option("--event", event, "Event tag of the PGN games")->needs(matchFlag)->capture_default_str();
    // How each engine is driven; in self-play the first engine's setting is both sides'.
    const auto protocols = CLI::IsMember({"uci", "xboard"});
    app.add_option("--protocol1", protocol1, "Protocol of the first engine: uci or xboard")->check(protocols)
        ->capture_default_str();
    app.add_option("--protocol2", protocol2, "Protocol of the second engine: uci or xboard")->check(protocols)
        ->needs(matchFlag)->capture_default_str();
    app.add_option("--arg1", first.arguments, "Command-line argument of the first engine (repeatable)");
    app.add_option("--arg2", second.arguments, "Command-line argument of the second engine (repeatable)")
        ->needs(matchFlag);
    app.add_flag("--foreign1", first.foreign, "The first engine is not Corvatine: only its protocol is checked");
    app.add_flag("--foreign2", second.foreign, "The second engine is not Corvatine: only its protocol is checked")
        ->needs(matchFlag);
    CommandLine::parse(app, argc, argv);

    concurrency = std::max(1, concurrency);
    progressEvery = std::max(1, progressEvery);
    if (!parseClock(clock, baseTime, increment))
        usage("--tc needs BASE+INC in milliseconds with a positive base time");
    for (const std::string& option : options)
        commonOptions.push_back(parseOption("--option", option));
    for (const std::string& option : options1)
        first.options.push_back(parseOption("--option1", option));
    for (const std::string& option : options2)
        second.options.push_back(parseOption("--option2", option));
    if (match && !expected.empty())
        usage("--expect is for self-play, not --match");
    if (match && (games <= 0 || games % 2 != 0))
        usage("--match plays games in pairs: --games needs an even number");
    if (match && first.name == second.name)
        usage("--name1 and --name2 must differ");
    for (auto [setup, protocol] : {std::pair{&first, &protocol1}, std::pair{&second, &protocol2}})
        if (*protocol == "xboard") {
            setup->protocol = Protocol::Xboard;
            setup->foreign = true;
        }

    // Step 2: the engines and modes.
    if (second.path.empty())
        second.path = first.path;
    for (const std::string& path : {first.path, second.path})
        if (access(path.c_str(), X_OK) != 0)
            usage("cannot run " + path);
    first.options.insert(first.options.begin(), commonOptions.begin(), commonOptions.end());
    second.options.insert(second.options.begin(), commonOptions.begin(), commonOptions.end());
    if (match) {
        base.engines[White] = first;
        base.engines[Black] = second;
    } else {
        base.engines[White] = base.engines[Black] = first;
        base.engines[White].name = base.engines[Black].name = "";
    }
    if (modeList.empty())
        modeList = match ? "clock" : "clock,clock+960,nodes,nodes+960,clock+ponder,clock+t4,clock+ponder+960+t4";
    std::vector<Mode> modes;
    std::istringstream list(modeList);
    for (std::string name; std::getline(list, name, ',');)
        if (!name.empty())
            modes.push_back(parseMode(name, base, baseTime, increment, nodes));
    if (match && modes.size() != 1)
        usage("--match plays one mode");
    if (!base.startFen.empty())
        for (const Mode& mode : modes)
            checkFen("--fen", base.startFen, mode.config.chess960);
    for (const Mode& mode : modes)
        checkEngines(mode, base.engines);

    std::unique_ptr<std::ofstream> log;
    if (!logPath.empty()) {
        log = std::make_unique<std::ofstream>(logPath, std::ios::app);
        if (!*log)
            usage("cannot write " + logPath);
    }

    // Step 3: play.
    if (!match)
        return referee(modes, games, seed, concurrency, showMoves, expected, log.get());
    MatchSetup setup;
    setup.modeName = modes[0].name;
    setup.game = modes[0].config;
    setup.first = first;
    setup.second = second;
    setup.pairs = games / 2;
    if (!openingsPath.empty())
        setup.openings = readOpenings(openingsPath, setup.game.chess960);
    setup.seed = seed;
    setup.concurrency = concurrency;
    setup.progressEvery = progressEvery;
    setup.showMoves = showMoves;
    setup.log = log.get();
    setup.pgnPath = pgnPath;
    setup.event = event;
    if (!pgnPath.empty() && !appendWhole(pgnPath, ""))
        usage("cannot write " + pgnPath);
    return playMatch(setup);
}
