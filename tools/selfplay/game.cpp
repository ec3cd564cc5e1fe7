/*
 * Referees one game between two engine processes, from the choice of the start position to the end
 * of both programs. The main loop adjudicates the position, has the side to move search, waits for
 * its bestmove, charges its clock and plays the move on the referee's own board. Every line an
 * engine prints during play passes through one checker, which replays the moves it names from the
 * start position. Problems are collected as faults in the record instead of being thrown, and the
 * loop ends once one is there. With pondering on, both engines can be searching at once, so
 * waiting for one also reads the other.
 */
#include "game.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>

#include "board/move_text.h"
#include "board/movegen.h"
#include "engine_process.h"
#include "start_positions.h"

namespace {

// Both engines share this limit; log() drops the oldest entry beyond it.
constexpr std::size_t TranscriptLines = 80;

// Splits on any run of whitespace, so a blank line gives an empty list, which handle() tests for
// before it looks at the first word.
std::vector<std::string> words(const std::string& line) {
    std::istringstream is(line);
    std::vector<std::string> result;
    for (std::string w; is >> w;)
        result.push_back(w);
    return result;
}

std::string joined(const std::vector<std::string>& moves) {
    std::string s;
    for (const std::string& m : moves)
        s += (s.empty() ? "" : " ") + m;
    return s;
}

// A position reached from the start by moves given as text, each checked for legality.
class Replay {
public:
    // The given moves are played up to the first that is not legal.
    Replay(const std::string& fen, bool chess960, const std::vector<std::string>& moves = {}) : states(1) {
        // The list was built with one element, so back() is valid here; play() appends one more
        // for each move.
        pos.setFromFen(fen, chess960, &states.back(), &owner);
        for (const std::string& m : moves)
            if (!play(m).empty())
                break;
    }
    // Empty text when the move was legal and is now played, else why not.
    std::string play(const std::string& text) {
        // The text is resolved before anything is changed, so a refused move leaves the position
        // as it was and the caller can still use it.
        Move m = moveFromText(pos, text);
        if (m == NoMove)
            return "illegal move " + text + " in " + pos.toFen();
        states.emplace_back();
        pos.makeMove(m, states.back());
        return "";
    }
    Position pos;

private:
    PositionStateList states;
    PositionOwner owner;
};

// A search's last scored info line shows a completed first iteration when it has a depth and
// went beyond the root (seldepth 1 or more): a search stopped at its first node reports
// "depth 1 seldepth 0" with the first legal move.
bool completesAnIteration(const std::string& info) {
    // With "info depth 1 seldepth 0 score cp 13" the second test fails and the result is false. A
    // missing key gives -1, so an empty info line fails as well.
    const std::vector<std::string> w = words(info);
    auto number = [&w](const std::string& key) {
        for (std::size_t i = 0; i + 1 < w.size(); ++i)
            if (w[i] == key)
                return std::atoi(w[i + 1].c_str());
        return -1;
    };
    return number("depth") >= 1 && number("seldepth") >= 1;
}

// State and methods of a single game, used for one call of run(). It holds the configuration by
// reference, so that must outlive it.
class Game {
public:
    explicit Game(const GameConfig& c) : config(c) {}
    GameRecord run();

private:
    // The caller of startSearch() sets Thinking or Pondering; handle() sets Idle again at the
    // bestmove. The state decides which output is legitimate.
    enum class State { Idle, Thinking, Pondering };
    struct Player {
        std::unique_ptr<EngineProcess> process;
        State state = State::Idle;
        std::vector<std::string> searched;  // moves from the start to the position it searches
        // The reply this engine is pondering on; only if the opponent plays just this text does
        // the search go on with "ponderhit".
        std::string expectedPonder;
        bool released = false;  // "stop" or "ponderhit" sent for the ponder search
        std::string score;       // the current search's last reported score, as logged
        bool scoreExact = false;
        std::string lastInfo;    // the current search's last info line with a score
    };
    enum class Wait { Bestmove, Timeout, Crashed };

    // "white", or "white (name)" when the engine has a name.
    std::string sideName(int who) const;
    // Only records the fault. Callers go on or return as they need, and run() looks at the list
    // before it plays a move.
    void fault(int who, FaultKind kind, const std::string& what) {
        record.faults.push_back({Color(who), kind, sideName(who) + " engine " + what});
    }
    void log(int who, char direction, const std::string& line);
    bool send(int who, const std::string& line);
    bool handshake(int who);
    bool waitFor(int who, const std::string& answer, TimePoint deadline);
    Wait waitBestmove(int who, TimePoint deadline, std::string& move, std::string& ponder);
    // Checks one line of output; true for a bestmove (then move and ponder are set).
    bool handle(int who, const std::string& line, std::string& move, std::string& ponder);
    void checkInfo(int who, const std::vector<std::string>& w);
    std::string goTail() const;
    void startSearch(int who, const std::vector<std::string>& searched, const std::string& go);
    std::string positionCommand(const std::vector<std::string>& moves) const;
    void stopPondering(int who);
    void chooseStart();

    const GameConfig& config;
    GameRecord record;
    Player players[ColorCount];
    // Every move from the start position, random opening plies included, since the engines are
    // sent the whole list.
    std::vector<std::string> moves;
    TimePoint clock[ColorCount] = {0, 0};
    std::deque<std::string> transcript;
};

std::string Game::sideName(int who) const {
    const std::string& name = config.engines[who].name;
    return std::string(who == White ? "white" : "black") + (name.empty() ? "" : " (" + name + ")");
}

// The mutex is static because games on other threads write to the same error stream; the
// transcript belongs to this game alone and needs no lock.
void Game::log(int who, char direction, const std::string& line) {
    std::string entry = sideName(who) + " " + direction + " " + line;
    if (config.verbose) {
        static std::mutex outputMutex;
        std::lock_guard<std::mutex> lock(outputMutex);
        std::cerr << entry << "\n";
    }
    transcript.push_back(entry);
    if (transcript.size() > TranscriptLines)
        transcript.pop_front();
}

// A failed write is recorded here as a crash, so callers that ignore the result still leave a
// fault behind.
bool Game::send(int who, const std::string& line) {
    log(who, '<', line);
    if (players[who].process->send(line))
        return true;
    fault(who, FaultKind::Crash, "no longer reads its input");
    return false;
}

// The deadline covers the whole wait, not each line. Lines before the answer are logged but not
// checked, as an engine may print its name and options here.
bool Game::waitFor(int who, const std::string& answer, TimePoint deadline) {
    std::string line;
    while (true) {
        EngineProcess::Read r = players[who].process->readLine(line, deadline);
        if (r != EngineProcess::Read::Line) {
            const bool closed = r == EngineProcess::Read::Closed;
            fault(who, closed ? FaultKind::Crash : FaultKind::Hang,
                  "gave no \"" + answer + "\" (" + (closed ? "output closed" : "timeout") + ")");
            return false;
        }
        log(who, '>', line);
        if (line == answer)
            return true;
    }
}

bool Game::handshake(int who) {
    // The options are followed by "isready", so "readyok" tells that the engine has worked through
    // them before the game starts. The engine's own options go after the common ones, so a
    // repeated name such as Threads takes the later value.
    if (!send(who, "uci") || !waitFor(who, "uciok", now() + 10000))
        return false;
    send(who, "setoption name Threads value " + std::to_string(config.threads));
    send(who, "setoption name Hash value " + std::to_string(config.hashMebibytes));
    send(who, std::string("setoption name Ponder value ") + (config.ponder ? "true" : "false"));
    send(who, std::string("setoption name UCI_Chess960 value ") + (config.chess960 ? "true" : "false"));
    for (const auto& [name, value] : config.engines[who].options)
        send(who, "setoption name " + name + " value " + value);
    if (!send(who, "isready") || !waitFor(who, "readyok", now() + 60000))
        return false;
    send(who, "ucinewgame");
    return send(who, "isready") && waitFor(who, "readyok", now() + 60000);
}

// Starts with a space because it is appended to "go" or "go ponder". A base time of 0 selects
// fixed nodes; otherwise both clocks are sent, as in " wtime 60000 btime 58500 winc 100 binc 100".
std::string Game::goTail() const {
    if (!config.baseTime)
        return " nodes " + std::to_string(config.nodes);
    return " wtime " + std::to_string(clock[White]) + " btime " + std::to_string(clock[Black]) + " winc " +
           std::to_string(config.increment) + " binc " + std::to_string(config.increment);
}

// Sends the start position and all moves rather than the current position, so that the engine can
// see earlier positions when it judges repetitions.
std::string Game::positionCommand(const std::vector<std::string>& ms) const {
    std::string s = "position fen " + record.startFen;
    if (!ms.empty())
        s += " moves " + joined(ms);
    return s;
}

// Clears what the previous search reported, so that an old score or info line is not credited to
// this one. The stored move list must match the position sent, as the engine's output is replayed
// from it.
void Game::startSearch(int who, const std::vector<std::string>& searched, const std::string& go) {
    Player& p = players[who];
    p.searched = searched;
    p.score.clear();
    p.scoreExact = false;
    p.lastInfo.clear();
    send(who, positionCommand(searched));
    send(who, go + goTail());
}

// Free text after "info string" is accepted at any time, even from an idle engine, so it is let
// through before the state is tested.
void Game::checkInfo(int who, const std::vector<std::string>& w) {
    if (w.size() > 1 && w[1] == "string")
        return;
    if (players[who].state == State::Idle) {
        fault(who, FaultKind::Protocol, "printed info while idle");
        return;
    }
    if (std::find(w.begin(), w.end(), "score") != w.end())
        players[who].lastInfo = joined(w);
    for (std::size_t i = 1; i < w.size(); ++i) {
        if (w[i] == "score") {
            bool ok = i + 2 < w.size() && (w[i + 1] == "cp" || w[i + 1] == "mate");
            if (ok) {
                // The whole word must be a number: for "13x" only 2 of 3 characters are used, and
                // the score is malformed. When stoi throws, used is 0, which never equals the
                // length of a word.
                std::size_t used = 0;
                try {
                    std::stoi(w[i + 2], &used);
                } catch (...) {
                    used = 0;
                }
                ok = used == w[i + 2].size();
            }
            if (!ok) {
                fault(who, FaultKind::Protocol, "printed a malformed score");
                continue;
            }
            // A bound replaces only another bound: the log wants what the search settled on.
            const bool exact = !(i + 3 < w.size() && (w[i + 3] == "lowerbound" || w[i + 3] == "upperbound"));
            // After an exact 20, "cp 35 lowerbound" leaves 20 in place, while the next exact score
            // replaces it. "mate -3" is stored as "m-3".
            if (exact || !players[who].scoreExact) {
                players[who].score = (w[i + 1] == "mate" ? "m" : "") + w[i + 2];
                players[who].scoreExact = exact;
            }
        } else if (w[i] == "currmove" || w[i] == "pv") {
            // A fresh replay for each, since playing the moves changes the position. While
            // pondering, the moves start after the expected reply.
            Replay replay(record.startFen, config.chess960, players[who].searched);
            // A currmove is one word, but a pv takes all the words that follow, which is why the
            // scan of the line ends after it.
            std::size_t last = w[i] == "pv" ? w.size() : std::min(w.size(), i + 2);
            for (std::size_t j = i + 1; j < last; ++j)
                if (std::string why = replay.play(w[j]); !why.empty()) {
                    fault(who, FaultKind::Protocol, w[i] + ": " + why);
                    break;
                }
            if (w[i] == "pv")
                return;
        }
    }
}

// True means that the search is over, not that the move is good: faults may have been recorded on
// the way, and the caller has to look at them.
bool Game::handle(int who, const std::string& line, std::string& move, std::string& ponder) {
    log(who, '>', line);
    Player& p = players[who];
    std::vector<std::string> w = words(line);
    if (w.empty()) {
        fault(who, FaultKind::Protocol, "printed an empty line");
        return false;
    }
    if (w[0] == "info") {
        checkInfo(who, w);
        return false;
    }
    if (w[0] != "bestmove") {
        fault(who, FaultKind::Protocol, "printed unexpected output: " + line);
        return false;
    }
    if (p.state == State::Idle)
        fault(who, FaultKind::Protocol, "printed bestmove without a search");
    else if (p.state == State::Pondering && !p.released)
        fault(who, FaultKind::Protocol, "printed bestmove while pondering, before stop or ponderhit");
    move = w.size() > 1 ? w[1] : "";
    ponder = w.size() > 3 && w[2] == "ponder" ? w[3] : "";
    if (w.size() != 2 && !(w.size() == 4 && w[2] == "ponder"))
        fault(who, FaultKind::Protocol, "printed a malformed bestmove line: " + line);

    // The move is judged in the position searched, which for a ponder search includes the expected
    // reply. If that reply is mate or stalemate, "(none)" is the only right answer. The
    // first-iteration check is for timed searches in the Thinking state, because a ponder search
    // may be stopped at any moment.
    Replay replay(record.startFen, config.chess960, p.searched);
    if (MoveList(replay.pos).size() == 0) {
        if (move != "(none)")
            fault(who, FaultKind::IllegalMove, "gave " + move + " where no move is legal");
    } else if (config.baseTime && p.state == State::Thinking && !completesAnIteration(p.lastInfo))
        fault(who, FaultKind::Protocol, "played " + move + " without a completed first iteration (last info: " +
                                            (p.lastInfo.empty() ? "none" : p.lastInfo) + ")");
    else if (std::string why = replay.play(move); !why.empty())
        fault(who, FaultKind::IllegalMove, "bestmove: " + why);
    else if (!ponder.empty())
        if (std::string why = replay.play(ponder); !why.empty())
            fault(who, FaultKind::Protocol, "ponder move: " + why);
    // Set last, because the checks above depend on the state the engine was in when it answered.
    p.state = State::Idle;
    return true;
}

// Handles output from both engines until the wanted one gives its bestmove. A crash is recorded
// here, but a timeout is left to the caller, who knows whether it means a lost game or a hang.
Game::Wait Game::waitBestmove(int who, TimePoint deadline, std::string& move, std::string& ponder) {
    std::string line;
    while (true) {
        // Lines already buffered first, from either engine: the other one may be pondering.
        for (int e : {White, Black}) {
            while (players[e].process->bufferedLine(line)) {
                // Local copies, so that a bestmove from the other engine cannot overwrite the
                // caller's move.
                std::string m, pm;
                if (handle(e, line, m, pm) && e == who) {
                    move = m;
                    ponder = pm;
                    return Wait::Bestmove;
                }
            }
        }
        // Tested only after the buffered lines are used up, so a bestmove written just before the
        // output closed still counts.
        if (players[who].process->outputClosed()) {
            fault(who, FaultKind::Crash, "closed its output (crash?)");
            return Wait::Crashed;
        }
        TimePoint left = deadline - now();
        if (left <= 0)
            return Wait::Timeout;
        // A closed output is left out, since poll would report it at once each time and turn this
        // wait into a busy loop.
        pollfd fds[ColorCount];
        nfds_t count = 0;
        for (int e : {White, Black})
            if (!players[e].process->outputClosed())
                fds[count++] = {players[e].process->outputDescriptor(), POLLIN, 0};
        if (poll(fds, count, int(std::min<TimePoint>(left, 1000))) > 0)
            for (int e : {White, Black})
                players[e].process->readAvailable();
    }
}

void Game::stopPondering(int who) {
    Player& p = players[who];
    if (p.state != State::Pondering)
        return;
    // Set before any output is read, or handle() would report the coming bestmove as premature.
    // The move itself is dropped, as it answers a position that did not arise.
    p.released = true;
    std::string move, ponder;
    if (send(who, "stop") && waitBestmove(who, now() + config.hangTimeout, move, ponder) == Wait::Timeout)
        fault(who, FaultKind::Hang, "hangs: no bestmove after stop");
}

// A configured start position is used as it is, with no random plies. Otherwise the seed
// determines both the position and the opening, so the same configuration starts the same way.
void Game::chooseStart() {
    if (!config.startFen.empty()) {
        record.startFen = config.startFen;
        return;
    }
    record.startFen = config.chess960 ? randomChess960Fen(config.seed) : StartFen;
    // Created once outside the loop, so each attempt draws different plies. If all 100 attempts
    // fail, the move list stays empty and the game begins at the start position.
    RandomGenerator rng(config.seed * 0x9E3779B97F4A7C15ULL + 7);
    // Draw the opening plies again when they end the game at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        Replay replay(record.startFen, config.chess960);
        std::vector<std::string> line;
        for (int i = 0; i < config.randomPlies; ++i) {
            MoveList legal(replay.pos);
            if (legal.size() == 0)
                break;
            std::string text = moveToText(legal.begin()[rng.next() % legal.size()], config.chess960);
            replay.play(text);
            line.push_back(text);
        }
        if (MoveList(replay.pos).size() > 0) {
            moves = line;
            return;
        }
    }
}

GameRecord Game::run() {
    chooseStart();
    for (int who : {White, Black}) {
        players[who].process = std::make_unique<EngineProcess>(config.engines[who].path);
        // The fault is already in the record. Engines started so far are ended by their
        // destructors when the Game goes away.
        if (!handshake(who)) {
            record.transcript.assign(transcript.begin(), transcript.end());
            return record;
        }
    }
    clock[White] = clock[Black] = config.baseTime;

    Replay game(record.startFen, config.chess960);
    // Holds one key per position with the current one last, as adjudicate() expects; the starting
    // position counts towards a repetition too.
    std::vector<Key> keys = {game.pos.key()};
    for (const std::string& m : moves) {
        game.play(m);
        keys.push_back(game.pos.key());
    }
    record.openingFen = game.pos.toFen();

    while (record.faults.empty()) {
        record.peakHalfmoveClock = std::max(record.peakHalfmoveClock, game.pos.halfmoveClock());
        record.end = adjudicate(game.pos, keys);
        if (record.end.outcome != GameOutcome::Ongoing)
            break;
        const Color us = game.pos.sideToMove();
        Player& p = players[us];

        // The move list cannot be empty here, because a player starts pondering only after its own
        // move has been added.
        if (p.state == State::Pondering && p.expectedPonder == moves.back()) {
            p.released = true;
            // The search carries on, so its score and last info line are kept; the state changes
            // because its bestmove now counts as a real move.
            p.state = State::Thinking;  // the move it gives now is played
            send(us, "ponderhit");
        } else {
            // The old bestmove must be taken in before the new search starts, or it would be
            // mistaken for the new answer.
            stopPondering(us);
            p.state = State::Thinking;
            startSearch(us, moves, "go");
        }
        // Taken after the commands are sent, so the time spent stopping a ponder search is not
        // charged to the player.
        const TimePoint start = now();
        // With 1000 ms on the clock and a tolerance of 300, the wait lasts up to 1300 ms.
        const TimePoint limit = config.baseTime ? std::max<TimePoint>(clock[us], 0) + config.tolerance
                                                : config.hangTimeout;
        std::string move, ponder;
        Wait result = waitBestmove(us, start + limit, move, ponder);
        const TimePoint used = now() - start;
        if (result == Wait::Crashed)
            break;
        if (result == Wait::Timeout) {
            if (config.baseTime)
                fault(us, FaultKind::TimeLoss, "lost on time: no move after " + std::to_string(used) + " ms with " +
                      std::to_string(clock[us]) + " ms left");
            else
                fault(us, FaultKind::Hang, "hangs: no bestmove after " + std::to_string(used) + " ms");
            p.released = true;
            // The engine still has to answer "stop"; silence now adds a hang to the fault already
            // recorded.
            if (send(us, "stop") &&
                waitBestmove(us, now() + config.hangTimeout, move, ponder) == Wait::Timeout)
                fault(us, FaultKind::Hang, "hangs: no bestmove after stop");
            break;
        }
        // Must come before the move is played, since handle() also returns moves it found illegal.
        if (!record.faults.empty())
            break;
        if (config.baseTime) {
            // With 100 ms left, 250 used and an increment of 50, the clock falls to -150, the
            // overrun is 150, and the next turn starts with 0 + 50 = 50 ms.
            clock[us] -= used;
            record.worstOverrun = std::max(record.worstOverrun, -clock[us]);
            clock[us] = std::max<TimePoint>(clock[us], 0) + config.increment;
        }

        game.play(move);
        moves.push_back(move);
        record.played.push_back({move, p.score.empty() ? "?" : p.score});
        keys.push_back(game.pos.key());

        // No pondering once this move has ended the game; the next pass of the loop adjudicates
        // the same position and stops.
        if (config.ponder && !ponder.empty() && adjudicate(game.pos, keys).outcome == GameOutcome::Ongoing) {
            std::vector<std::string> searched = moves;
            searched.push_back(ponder);
            p.expectedPonder = ponder;
            p.released = false;
            p.state = State::Pondering;
            startSearch(us, searched, "go ponder");
        }
    }

    // Both engines are shut down however the loop ended. One that is killed by a signal or exits
    // with a nonzero status earns a fault even after a finished game.
    for (int who : {White, Black}) {
        stopPondering(who);
        send(who, "quit");
        if (std::string how = players[who].process->finish(now() + 10000); !how.empty())
            fault(who, how == EngineProcess::NoExitInTime ? FaultKind::Hang : FaultKind::Crash, "ended badly: " + how);
    }
    record.plies = int(moves.size());
    record.moves = joined(moves);
    // Copied only now, so that faults found during the shutdown bring their transcript along.
    if (!record.faults.empty())
        record.transcript.assign(transcript.begin(), transcript.end());
    return record;
}

}  // namespace

// Blocks until the game is over and both engines have ended.
GameRecord playGame(const GameConfig& config) {
    return Game(config).run();
}
