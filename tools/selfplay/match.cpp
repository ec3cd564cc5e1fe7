/*
 * Plays a match as pairs of games with the same seed and opening but colours swapped, and reports
 * it from the first engine's view. playMatch builds the whole list of configurations, hands it to
 * playGames, and scores, logs and appends each game in a callback as it ends. The game's index
 * ties the steps together: its lowest bit gives the colours and the partner game, the rest the
 * pair. Results enter the tally by whole pairs, while faults are counted per game at once.
 */
#include "match.h"

#include <cstdio>
#include <iostream>
#include <sstream>

#include "board/bitboard.h"
#include "game_pool.h"
#include "game_report.h"
#include "match_statistics.h"
#include "pgn.h"
#include "seconds_text.h"

namespace {

// Indexed by the FaultKind value, so the order must follow the enumeration.
const char* const FaultKindNames[FaultKindCount] = {"illegal move", "protocol", "time loss", "crash", "hang"};

// Game 2p of pair p has the first engine as white, game 2p + 1 as black.
Color firstColour(std::size_t game) { return game % 2 == 0 ? White : Black; }

// The first engine's points in half points, as scoredOutcome counts the game.
int firstHalfPoints(const GameRecord& r, Color first) {
    const GameOutcome o = scoredOutcome(r);
    if (o == GameOutcome::Draw)
        return 1;
    // The first engine won when both tests agree: 1-0 as white or 0-1 as black gives 2. A black
    // win with the first engine as white compares false with true and gives 0.
    return (o == GameOutcome::WhiteWins) == (first == White) ? 2 : 0;
}

std::string describe(const EngineSetup& e) {
    std::string s = e.name + ": " + e.path;
    for (const std::string& a : e.arguments)
        s += " " + a;
    if (e.protocol == Protocol::Xboard)
        s += " (xboard)";
    else if (e.foreign)
        s += " (foreign)";
    for (const auto& [name, value] : e.options)
        s += ", " + name + "=" + value;
    return s;
}

// The game's PGN tags from the match's setup; the round is the game's number.
PgnHeader pgnHeader(const MatchSetup& setup, const GameConfig& game, std::size_t number) {
    PgnHeader h;
    h.event = setup.event;
    h.date = pgnDateToday();
    h.round = int(number) + 1;
    h.white = game.engines[White].name;
    h.black = game.engines[Black].name;
    h.timeControl = game.baseTime ? secondsText(game.baseTime) : "-";
    if (game.baseTime && game.increment)
        h.timeControl.append("+").append(secondsText(game.increment));
    h.chess960 = game.chess960;
    return h;
}

std::string eloText(const EloEstimate& e) {
    char text[96];
    // The score is a fraction shown as a percentage, so 0.55 prints as 55.0%.
    std::snprintf(text, sizeof text, "score %.1f%%, Elo %+.1f [%+.1f, %+.1f]", 100 * e.score, e.elo, e.lower,
                  e.upper);
    return text;
}

// Games with a fault, per engine (first, second) and per kind; a game counts once per kind.
struct FaultTally {
    int games[2] = {0, 0};
    int kinds[2][FaultKindCount] = {};

    void add(const GameRecord& r, Color first) {
        // Kinds are gathered over the whole game first, so three protocol faults by one engine add
        // 1 to that kind and 1 to its games.
        bool seen[2][FaultKindCount] = {};
        for (const Fault& f : r.faults)
            seen[f.side == first ? 0 : 1][int(f.kind)] = true;
        for (int e : {0, 1}) {
            bool any = false;
            for (int k = 0; k < FaultKindCount; ++k) {
                kinds[e][k] += seen[e][k];
                any = any || seen[e][k];
            }
            games[e] += any;
        }
    }
    // The games come first, then the non-zero kinds in brackets. The kinds may add up to more than
    // the games: a single game with a crash and a hang reads "1 (crash 1, hang 1)".
    std::string text(const std::string& name, int e) const {
        std::string s = name + " " + std::to_string(games[e]);
        std::string detail;
        for (int k = 0; k < FaultKindCount; ++k)
            if (kinds[e][k])
                detail += (detail.empty() ? "" : ", ") + std::string(FaultKindNames[k]) + " " +
                          std::to_string(kinds[e][k]);
        return detail.empty() ? s : s + " (" + detail + ")";
    }
};

// Games, W/D/L, and with any pair complete the score, the Elo estimate and the pair counts.
std::string resultLine(const PairTally& tally) {
    std::ostringstream line;
    line << 2 * tally.pairCount() << " games, +" << tally.wins << " =" << tally.draws << " -" << tally.losses;
    // No estimate is made from an empty tally; the line then ends after the counts.
    if (tally.pairCount() == 0)
        return line.str();
    line << ", " << eloText(estimateElo(tally)) << " (95%, pentanomial over " << tally.pairCount() << " pairs:";
    for (int c : tally.pairs)
        line << " " << c;
    line << ")";
    return line.str();
}

}  // namespace

int playMatch(const MatchSetup& setup) {
    // Step 1: the games, pair by pair, so that both games of an opening are played close together.
    std::vector<GameConfig> games;
    for (int p = 0; p < setup.pairs; ++p)
        for (int g = 0; g < 2; ++g) {
            GameConfig c = setup.game;
            // Seed and opening depend on the pair alone, so both its games start alike. Openings
            // are reused in turn: with 3 of them, pair index 4 takes opening index 1.
            c.seed = mixSeed(setup.seed, std::uint64_t(p));
            if (!setup.openings.empty())
                c.startFen = setup.openings[std::size_t(p) % setup.openings.size()];
            // The list's size is the index the new game is about to get, so the colours agree with
            // firstColour(g) later.
            const bool firstIsWhite = firstColour(games.size()) == White;
            c.engines[White] = firstIsWhite ? setup.first : setup.second;
            c.engines[Black] = firstIsWhite ? setup.second : setup.first;
            games.push_back(c);
        }
    const std::string& name1 = setup.first.name;
    const std::string& name2 = setup.second.name;
    const GameConfig& g = setup.game;
    std::cout << "Match " << name1 << " vs " << name2 << ": " << games.size() << " games [" << setup.modeName
              << "] at ";
    if (g.baseTime)
        std::cout << g.baseTime << "+" << g.increment << " ms";
    else
        std::cout << g.nodes << " nodes";
    std::cout << ", Hash " << g.hashMebibytes << ", Threads " << g.threads << ", openings: ";
    if (!setup.openings.empty())
        std::cout << setup.openings.size() << " from a file";
    else if (!g.startFen.empty())
        std::cout << g.startFen;
    else
        std::cout << g.randomPlies << " random plies, seed " << setup.seed;
    std::cout << "\n  " << describe(setup.first) << "\n  " << describe(setup.second) << std::endl;

    // Step 2: play them, scoring each pair once both its games are over.
    PairTally tally;
    FaultTally faults;
    // -1 marks an unfinished game; real scores run from 0 to 2.
    std::vector<int> halfPoints(games.size(), -1);
    std::size_t finished = 0;
    // Needs no lock of its own, as playGames never runs it twice at once. Games may end out of
    // order, so g and not the number of calls says which game this is.
    auto onFinished = [&](std::size_t g, const GameRecord& r) {
        const Color first = firstColour(g);
        halfPoints[g] = firstHalfPoints(r, first);
        faults.add(r, first);
        // Whichever game of the pair ends second finds its partner's score and adds the pair,
        // once: for game index 7 the partner is 6. The even game's score is passed first in either
        // case.
        if (halfPoints[g ^ 1] >= 0)
            tally.add(halfPoints[g & ~std::size_t(1)], halfPoints[g | 1]);
        if (setup.log)
            if (std::string line = logLine(r); !line.empty())
                *setup.log << line << "\n" << std::flush;
        if (!setup.pgnPath.empty() && !appendWhole(setup.pgnPath, pgnText(pgnHeader(setup, games[g], g), r)))
            std::cerr << "selfplay: cannot append game " << g + 1 << " to " << setup.pgnPath << std::endl;
        if (setup.showMoves)
            std::cout << "game " << g + 1 << " (pair " << g / 2 + 1 << ", " << name1 << " "
                      << (first == White ? "white" : "black") << "): " << outcomeText(r.end.outcome) << " "
                      << (r.faults.empty() ? r.end.reason : "FAULT") << " after " << r.plies << " plies\n  start "
                      << r.startFen << "\n  moves " << r.moves << std::endl;
        // progressEvery is a divisor and must not be 0. No progress line follows the last game, as
        // the summary comes next.
        if (++finished % std::size_t(setup.progressEvery) == 0 && finished < games.size())
            std::cout << "after " << finished << "/" << games.size() << " games, complete pairs: "
                      << resultLine(tally) << "; faults " << faults.text(name1, 0) << ", "
                      << faults.text(name2, 1) << std::endl;
    };
    const std::vector<GameRecord> records = playGames(games, setup.concurrency, onFinished);

    // Step 3: the summary and every fault in full.
    std::cout << "\nResult " << name1 << " vs " << name2 << ": " << resultLine(tally) << "\n";
    std::cout << "Faults (games): " << faults.text(name1, 0) << ", " << faults.text(name2, 1) << "\n";
    std::size_t faultyGames = 0;
    // The records are in the order of games, so the index gives colour and seed again, and faults
    // are printed by game number rather than by finishing time.
    for (std::size_t g = 0; g < records.size(); ++g) {
        if (records[g].faults.empty())
            continue;
        ++faultyGames;
        printFaultReport(std::cout,
                         "game " + std::to_string(g + 1) + " (pair " + std::to_string(g / 2 + 1) + ", " + name1 +
                             (firstColour(g) == White ? " white" : " black") + ") seed " +
                             std::to_string(games[g].seed),
                         records[g]);
    }
    std::cout << (faultyGames ? "\nFAILED: " : "\nOK: ") << faultyGames << " games with faults" << std::endl;
    return faultyGames ? 1 : 0;
}
