// Rates the players of PGN games by maximum likelihood, with anchors held at given ratings,
// 95% intervals and, for a player with a clean score, a one-sided bound (`rating --help`).
//
//   rating [--tc 60+0.6] [--anchor "Fairy-Max=2050"]... [--bootstrap N [--seed S]]
//          [--csv FILE] [--pairs] FILE...
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "game_list.h"
#include "pgn_headers.h"
#include "rating_bootstrap.h"
#include "rating_fit.h"
#include "rating_report.h"

namespace {

// Turns a command line into one rating run: the options fill a settings record, the files become a
// list of games, and the anchor names are looked up in that list. The games are then tabulated and
// fitted, optionally refitted on resamples, and a single report feeds the printed tables and the
// CSV file. The order matters, because anchors can be resolved only once the games are read, and
// the resampling needs at least one game.
struct Settings {
    std::vector<std::string> files;
    std::string timeControl;
    std::vector<std::string> anchors;
    int bootstrap = 0;
    // A fixed default makes repeated runs draw the same resamples; it has no effect while
    // bootstrap is 0.
    std::uint64_t seed = 1;
    std::string csvFile;
    bool pairs = false;
};

constexpr const char* About =
    "Fits an Elo rating to every player of the PGN games by maximum likelihood: a player rated d above its "
    "opponent is expected to score 1/(1+10^(-d/400)), and a draw counts as half a win, so that at the fit each "
    "player's expected score over its games is its actual score. Only the White, Black, Result and TimeControl "
    "tags are read; unfinished games (*) are left out.";

constexpr const char* Details =
    "\nScale: the --anchor players are held at their ratings and every other player is fitted, so one player "
    "can float as a check on the anchors. Without anchors the ratings average 0.\n"
    "Intervals: the 95% interval of a fitted rating is +-1.96 standard errors from the inverse of the observed "
    "information (the curvature of the log-likelihood at its peak, anchors fixed). It is the primary one: "
    "exact to compute, repeatable, and it takes each player's opponents into account. The games are taken as "
    "independent, and a draw as half a win and half a loss, which gives it more spread than it has: where draws "
    "are common the interval is a little wide, on the safe side. --bootstrap N adds the 2.5% and 97.5% points of "
    "N refits on games drawn with replacement, as a check that needs no model of the spread.\n"
    "Bounds: a player who won (lost) every game against the rated players has no finite rating; it is shown as "
    "'> R' ('< R'), R being the rating at which that clean score had a 5% chance (a one-sided 95% bound). "
    "Players without games linking them to the anchors are listed as not connected.\n";

// The options are bound to the fields of s by reference, so s must outlive the parsing, and an
// option that is not given leaves its field at the default.
void describe(CLI::App& app, Settings& s) {
    app.footer(Details);
    app.add_option("files", s.files, "PGN files ('-' for standard input)")->required()->type_name("FILE");
    app.add_option("--tc", s.timeControl, "Only games whose TimeControl tag is this (e.g. 60+0.6)");
    // An option bound to a vector would otherwise go on taking the arguments after it; with one
    // value per --anchor, the file name in `--anchor A=2000 games.pgn` is left for the positional
    // files.
    app.add_option("--anchor", s.anchors, "A player held at a rating, NAME=ELO (repeatable)")->type_name("NAME=ELO")->allow_extra_args(false);
    CommandLine::number(app, "--bootstrap", s.bootstrap, "Refits on resampled games for percentile intervals (0: none)");
    CommandLine::number(app, "--seed", s.seed, "Seed of the resampling");
    app.add_option("--csv", s.csvFile, "Also write the ratings table to this CSV file")->type_name("FILE");
    app.add_flag("--pairs", s.pairs, "Also print the results of every pair of players");
}

// All files go into one list, so a player who appears in several of them is rated on the games of
// all.
GameList readGames(const CLI::App& app, const Settings& s) {
    GameList list(s.timeControl);
    for (const std::string& file : s.files) {
        std::ifstream stream;
        if (file != "-") {
            // Binary mode hands the reader the bytes as they are, without line-end translation.
            // For '-' the stream stays unopened and standard input is read instead.
            stream.open(file, std::ios::binary);
            if (!stream)
                CommandLine::refuse(app, "cannot read " + file);
        }
        for (const PgnTags& tags : readPgnHeaders(file == "-" ? std::cin : stream))
            list.add(tags);
    }
    return list;
}

std::vector<Anchor> parseAnchors(const CLI::App& app, const Settings& s, const GameList& list) {
    std::vector<Anchor> anchors;
    for (const std::string& text : s.anchors) {
        // Splitting at the last '=' lets a name contain one: `A=B=2050` is player `A=B` at 2050. A
        // position of 0 would mean an empty name.
        const std::size_t equals = text.rfind('=');
        if (equals == std::string::npos || equals == 0)
            CommandLine::refuse(app, "--anchor needs NAME=ELO, not '" + text + "'");
        const std::string name = text.substr(0, equals), value = text.substr(equals + 1);
        Anchor a;
        // from_chars ignores the locale and stops at the first character that doesn't fit, so
        // `2050x` is caught by comparing end with the end of the text. It also accepts `inf` and
        // `nan`, which is why the value must be finite as well.
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), a.rating);
        if (value.empty() || error != std::errc() || end != value.data() + value.size() || !std::isfinite(a.rating))
            CommandLine::refuse(app, "--anchor " + name + ": '" + value + "' is not a rating");
        // The number is used as an index from here on, so a negative one must not get past the
        // check.
        a.player = list.playerNumber(name);
        if (a.player < 0)
            CommandLine::refuse(app, "--anchor " + name + ": no such player in the games rated");
        // Anchors are compared by player number, and one player can't be held at two ratings.
        for (const Anchor& other : anchors)
            if (other.player == a.player)
                CommandLine::refuse(app, "--anchor " + name + " is given twice");
        anchors.push_back(a);
    }
    return anchors;
}

void printSummary(const GameList& list, const std::vector<Anchor>& anchors, const Settings& s) {
    std::cout << list.games().size() << " games of " << list.players().size() << " players";
    if (!s.timeControl.empty())
        std::cout << " at " << s.timeControl;
    std::cout << "; left out: " << list.withoutResult << " without a result, " << list.otherTimeControl
              << " at another time control, " << list.withoutTwoPlayers << " without two players\n";
    if (anchors.empty())
        std::cout << "No anchors: the ratings average 0";
    // With no anchors this loop does nothing, so just one of the two texts is printed. Two anchors
    // give `Anchors: A = 2000, B = 2100`, the label taking the place of the first separator.
    for (std::size_t i = 0; i < anchors.size(); ++i)
        std::cout << (i ? ", " : "Anchors: ") << list.players()[std::size_t(anchors[i].player)] << " = "
                  << anchors[i].rating;
    std::cout << "; 95% intervals from the observed information";
    if (s.bootstrap > 0)
        std::cout << ", bootstrap from " << s.bootstrap << " resamples (seed " << s.seed << ")";
    std::cout << "\n\n";
}

}  // namespace

// Settings are checked and the input is read before any fitting starts, and the tables are printed
// only after all the fits are done.
int main(int argc, char* argv[]) {
    Settings s;
    CLI::App app(About, "rating");
    describe(app, s);
    CommandLine::parse(app, argc, argv);
    if (s.bootstrap < 0)
        CommandLine::refuse(app, "--bootstrap is a number of refits");
    const GameList list = readGames(app, s);
    const std::vector<Anchor> anchors = parseAnchors(app, s, list);
    // Without games there is nothing to fit, and the resampling would take a remainder by zero.
    if (list.games().empty()) {
        std::cerr << "rating: no finished games to rate\n";
        return 1;
    }
    // Opened before the fits, so that an unwritable path is reported before the long computation
    // rather than after it. Opening also empties a file that already exists.
    std::ofstream csv;
    if (!s.csvFile.empty()) {
        csv.open(s.csvFile);
        if (!csv)
            CommandLine::refuse(app, "cannot write " + s.csvFile);
    }
    const int players = int(list.players().size());
    const ResultsTable results(players, list.games());
    // The report starts with no bootstrap intervals, and they are filled in only when refits were
    // asked for. The table and the player numbers of the anchors both follow the order of
    // list.players().
    RatingReport report{list.players(), results, fitRatings(results, anchors), {}, !anchors.empty()};
    if (s.bootstrap > 0)
        report.bootstrap = bootstrapIntervals(players, list.games(), anchors, s.bootstrap, s.seed);

    printSummary(list, anchors, s);
    printRatings(std::cout, report);
    if (s.pairs) {
        std::cout << '\n';
        printPairs(std::cout, report);
    }
    if (csv.is_open()) {
        writeRatingsCsv(csv, report);
        // Output may still sit in the buffer, and a failure while the stream is being destroyed
        // would go unnoticed; flushing here brings it out while it can still be reported.
        if (!csv.flush())
            CommandLine::refuse(app, "cannot write " + s.csvFile);
    }
    return 0;
}
