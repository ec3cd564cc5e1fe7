// The UCI side of a refereed game: handshake, position and go, pondering, and the checks of
// every line the engine prints.
#include "uci_driver.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "board/movegen.h"
#include "line_words.h"
#include "replay.h"

namespace {

// Drives one UCI engine through a game as a small state machine. startGame shakes hands, go and
// moved each begin a search through startSearch, and handle sorts what the engine prints, sending
// info lines to checkInfo and bestmove to readMove, which sets the state back to Idle. The move
// list kept by startSearch is the one the checkers replay the engine's moves on, so it has to
// match the position last sent. A ponder search must be ended or converted before another begins,
// which go sees to. Breaches go to link.fault, several of them only where strict() holds.
constexpr TimePoint UciokTimeout = 10000;
// Each of the handshake's two isready waits gets this allowance afresh, counted from its own
// start.
constexpr TimePoint ReadyokTimeout = 60000;

// The whole number after the first `key` among the words, or -1.
int numberAfter(const std::vector<std::string>& w, const std::string& key) {
    // Comparing i + 1 with the size keeps w[i + 1] in range and cannot wrap on an empty list; a
    // key that is the last word counts as absent.
    for (std::size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == key)
            return std::atoi(w[i + 1].c_str());
    return -1;
}

// A search's last scored info line shows a completed first iteration when it has a depth and
// went beyond the root (seldepth 1 or more): a search stopped at its first node reports
// "depth 1 seldepth 0" with the first legal move.
bool completesAnIteration(const std::string& info) {
    const std::vector<std::string> w = words(info);
    // A missing field gives -1, so a line lacking either one fails the test.
    return numberAfter(w, "depth") >= 1 && numberAfter(w, "seldepth") >= 1;
}

// stoi stops at the first character it cannot use, so "12x" parses with used at 2 against a size
// of 3 and is refused. Text without digits, or a value too large for int, throws and is refused
// too; a sign is accepted.
bool isWholeNumber(const std::string& text) {
    std::size_t used = 0;
    try {
        std::stoi(text, &used);
    } catch (...) {
        return false;
    }
    return used == text.size();
}

}  // namespace

bool UciDriver::handshake() {
    // Step 1: "uci", and what the engine says it is and offers.
    if (!link.send("uci"))
        return false;
    std::string idName;
    const bool answered = waitFor("uciok", now() + UciokTimeout, [&](const std::string& line) {
        if (line.rfind("id name ", 0) == 0)
            idName = line.substr(8);
        // The name starts at column 12 and runs to " type ", so names with spaces survive: in
        // "option name Clear Hash type button" the type is found at 22, which leaves the 10
        // characters "Clear Hash".
        const std::size_t type = line.find(" type ");
        if (line.rfind("option name ", 0) == 0 && type != std::string::npos)
            listedOptions.push_back(line.substr(12, type - 12));
    });
    if (!answered)
        return false;
    // An engine that sent no id name passes; otherwise the name has to begin with the expected
    // word, and a version may follow it.
    if (strict() && !idName.empty() && idName.rfind("Corvatine", 0) != 0) {
        link.fault(FaultKind::Protocol, "calls itself \"" + idName +
                                            "\": an engine other than Corvatine must be marked foreign "
                                            "(--foreign1 or --foreign2)");
        return false;
    }

    // Step 2: the options it lists, then the user's.
    setOption("Threads", std::to_string(config.threads));
    setOption("Hash", std::to_string(config.hashMebibytes));
    setOption("Ponder", config.ponder ? "true" : "false");
    setOption("UCI_Chess960", config.chess960 ? "true" : "false");
    // setOption sends nothing for an unlisted option and reports nothing either, so a Chess960
    // game needs this check of its own.
    if (config.chess960 && std::none_of(listedOptions.begin(), listedOptions.end(), [](const std::string& o) {
            return strcasecmp(o.c_str(), "UCI_Chess960") == 0;
        })) {
        link.fault(FaultKind::Protocol, "offers no UCI_Chess960 option for a Chess960 game");
        return false;
    }
    // These go out last and without the listed-option filter, so a user's value for Hash, say,
    // follows the one sent above.
    for (const auto& [name, value] : setup.options)
        link.send("setoption name " + name + " value " + value);
    if (!link.send("isready") || !waitFor("readyok", now() + ReadyokTimeout))
        return false;
    // ucinewgame has no answer of its own; the second isready makes the driver wait until the
    // engine has dealt with it before a search can start.
    link.send("ucinewgame");
    return link.send("isready") && waitFor("readyok", now() + ReadyokTimeout);
}

// Sent only where the engine lists the option (names compare without case, as UCI has it).
void UciDriver::setOption(const std::string& name, const std::string& value) {
    for (const std::string& listed : listedOptions)
        if (strcasecmp(listed.c_str(), name.c_str()) == 0) {
            link.send("setoption name " + name + " value " + value);
            return;
        }
}

bool UciDriver::startGame(const std::string& fen, const std::vector<std::string>&) {
    // Replay starts from this FEN as well, so the move lists given to go and moved must begin here
    // and include the opening.
    startFen = fen;  // the opening goes with every position command
    return handshake();
}

void UciDriver::startSearch(const std::vector<std::string>& s, const std::string& go,
                            const TimePoint clocks[ColorCount]) {
    // Resetting the record before the commands go out keeps the previous search's score, depth and
    // info line from being credited to this one.
    searched = s;
    score.clear();
    scoreExact = false;
    depth = 0;
    lastInfo.clear();
    link.send("position fen " + startFen + (searched.empty() ? "" : " moves " + joined(searched)));
    // A base time of zero selects fixed nodes. The caller's prefix is kept, so a ponder search is
    // sent as "go ponder nodes N".
    if (!config.baseTime)
        link.send(go + " nodes " + std::to_string(config.nodes));
    else
        link.send(go + " wtime " + std::to_string(clocks[White]) + " btime " + std::to_string(clocks[Black]) +
                  " winc " + std::to_string(config.increment) + " binc " + std::to_string(config.increment));
}

void UciDriver::go(const std::vector<std::string>& moves, const TimePoint clocks[ColorCount]) {
    // On a ponder hit the engine is already searching this position, so no new position is sent
    // and searched stays as it is. Comparing the last move is enough because moved sent the ones
    // before it.
    if (state == State::Pondering && !moves.empty() && expectedPonder == moves.back()) {
        released = true;
        state = State::Thinking;  // the move it gives now is played
        link.send("ponderhit");
        return;
    }
    // The ponder search still owes a bestmove, which must be collected before the next search or
    // it could pass for that search's answer. The state is set afterwards because readMove leaves
    // it Idle.
    stopPondering();
    state = State::Thinking;
    startSearch(moves, "go", clocks);
}

void UciDriver::moved(const std::vector<std::string>& moves, const EngineReply& reply,
                      const TimePoint clocks[ColorCount]) {
    if (!config.ponder || reply.ponder.empty())
        return;
    // After e2e4 with ponder move e7e5 the engine searches the position after both moves, and go
    // recognises the hit if the opponent does play e7e5.
    std::vector<std::string> ponderPosition = moves;
    ponderPosition.push_back(reply.ponder);
    expectedPonder = reply.ponder;
    released = false;
    state = State::Pondering;
    startSearch(ponderPosition, "go ponder", clocks);
}

void UciDriver::checkInfo(const std::vector<std::string>& w) {
    // The rest of a string line is free text, in which words such as "score" or "pv" mean nothing.
    if (w.size() > 1 && w[1] == "string")
        return;
    if (state == State::Idle) {
        if (strict())
            link.fault(FaultKind::Protocol, "printed info while idle");
        return;
    }
    // Lines without a score, such as bare currmove reports, leave the last scored line in place
    // for readMove's first-iteration check.
    if (std::find(w.begin(), w.end(), "score") != w.end())
        lastInfo = joined(w);
    for (std::size_t i = 1; i < w.size(); ++i) {
        if (w[i] == "score") {
            if (!(i + 2 < w.size() && (w[i + 1] == "cp" || w[i + 1] == "mate") && isWholeNumber(w[i + 2]))) {
                if (strict())
                    link.fault(FaultKind::Protocol, "printed a malformed score");
                continue;
            }
            // A bound replaces only another bound: the log wants what the search settled on.
            const bool exact = !(i + 3 < w.size() && (w[i + 3] == "lowerbound" || w[i + 3] == "upperbound"));
            if (exact || !scoreExact) {
                // "cp -35" is logged as "-35" and "mate 3" as "m3". The depth changes only
                // together with the score, so the logged pair comes from one line; a line without
                // a depth counts as 0.
                score = (w[i + 1] == "mate" ? "m" : "") + w[i + 2];
                scoreExact = exact;
                depth = std::max(0, numberAfter(w, "depth"));
            }
        } else if ((w[i] == "currmove" || w[i] == "pv") && strict()) {
            // A fresh replay per keyword starts both from the searched position. A pv takes every
            // word to the end of the line, currmove just the next one, and min covers a currmove
            // with nothing after it.
            Replay replay(startFen, config.chess960, searched);
            const std::size_t last = w[i] == "pv" ? w.size() : std::min(w.size(), i + 2);
            for (std::size_t j = i + 1; j < last; ++j)
                if (std::string why = replay.play(w[j]); !why.empty()) {
                    // Later moves have no position to be played from once one has failed.
                    link.fault(FaultKind::Protocol, w[i] + ": " + why);
                    break;
                }
            if (w[i] == "pv")
                return;
        } else if (w[i] == "pv")
            return;  // a foreign engine's principal variation is not checked
    }
}

void UciDriver::readMove(const std::vector<std::string>& w, const std::string& line, EngineReply& reply) {
    if (state == State::Idle)
        link.fault(FaultKind::Protocol, "printed bestmove without a search");
    else if (state == State::Pondering && !released)
        link.fault(FaultKind::Protocol, "printed bestmove while pondering, before stop or ponderhit");
    // A missing move becomes an empty string and goes through the checks below like any other.
    reply.move = w.size() > 1 ? w[1] : "";
    reply.ponder = w.size() > 3 && w[2] == "ponder" ? w[3] : "";
    if (strict() && w.size() != 2 && !(w.size() == 4 && w[2] == "ponder"))
        link.fault(FaultKind::Protocol, "printed a malformed bestmove line: " + line);

    Replay replay(startFen, config.chess960, searched);
    // With mate or stalemate on the board the one accepted answer is "(none)", and nothing is
    // replayed.
    if (MoveList(replay.pos).size() == 0) {
        if (reply.move != "(none)")
            link.fault(FaultKind::IllegalMove, "gave " + reply.move + " where no move is legal");
    } else if (strict() && config.baseTime && state == State::Thinking && !completesAnIteration(lastInfo))
        link.fault(FaultKind::Protocol, "played " + reply.move + " without a completed first iteration (last info: " +
                                            (lastInfo.empty() ? "none" : lastInfo) + ")");
    else if (std::string why = replay.play(reply.move); !why.empty())
        link.fault(FaultKind::IllegalMove, "bestmove: " + why);
    else if (!reply.ponder.empty())
        if (std::string why = replay.play(reply.ponder); !why.empty()) {
            if (strict())
                link.fault(FaultKind::Protocol, "ponder move: " + why);
            // The replay already holds the best move, so the ponder move was tried in the position
            // after it. An illegal one is dropped for foreign engines too, which keeps moved from
            // pondering on it.
            reply.ponder.clear();
        }
    state = State::Idle;
    reply.kind = EngineReply::Kind::Move;
    reply.score = score.empty() ? "?" : score;
    reply.depth = depth;
}

EngineReply UciDriver::handle(const std::string& line) {
    // Only readMove fills this in; after any other line it goes back as constructed.
    EngineReply reply;
    const std::vector<std::string> w = words(line);
    if (w.empty()) {
        if (strict())
            link.fault(FaultKind::Protocol, "printed an empty line");
    } else if (w[0] == "info")
        checkInfo(w);
    else if (w[0] != "bestmove") {
        if (strict())
            link.fault(FaultKind::Protocol, "printed unexpected output: " + line);
    } else if (state != State::Idle || strict())  // a foreign engine's stray bestmove is passed over
        readMove(w, line, reply);
    return reply;
}

void UciDriver::stopPondering() {
    if (state == State::Pondering)
        hurry();
}

void UciDriver::hurry() {
    // Set before "stop" goes out, since readMove faults a bestmove that arrives while pondering
    // and not released.
    released = true;
    if (link.send("stop") && link.awaitReply(now() + config.hangTimeout) == EngineLink::Wait::Timeout)
        link.fault(FaultKind::Hang, "hangs: no bestmove after stop");
}

void UciDriver::endGame(const std::string&, const std::string&) {
    // Stopping first collects the bestmove a running ponder search still owes.
    stopPondering();
    link.send("quit");
}
