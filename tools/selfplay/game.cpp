// One refereed game between two engine processes: the start, the clocks, the rules that end it,
// and the faults of either engine; the protocol lies with each side's driver.
#include "game.h"

#include <poll.h>

#include <algorithm>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>

#include "board/move_text.h"
#include "board/movegen.h"
#include "engine_driver.h"
#include "engine_process.h"
#include "game_report.h"
#include "line_words.h"
#include "replay.h"
#include "start_positions.h"

namespace {

// Referees one game between two engine processes. run() settles the start position and the opening
// moves, starts both engines and then loops: it adjudicates the position, has the driver of the
// side to move ask for a move, waits in awaitReply, charges the clock and plays the move. Drivers
// talk to their engines through a SideLink, so the lines exchanged pass through the transcript and
// faults of both sides land in one record. A fault ends the loop, and a bad exit while the engines
// quit can still add another.
constexpr std::size_t TranscriptLines = 80;
constexpr TimePoint QuitTimeout = 10000;

class Game {
public:
    explicit Game(const GameConfig& c) : config(c) {}
    GameRecord run();

private:
    // One engine's pipes as its driver sees them.
    class SideLink : public EngineLink {
    public:
        SideLink(Game& game, Color side) : game(game), side(side) {}
        bool send(const std::string& line) override { return game.send(side, line); }
        void fault(FaultKind kind, const std::string& what) override { game.fault(side, kind, what); }
        EngineProcess::Read readLine(std::string& line, TimePoint deadline) override {
            const EngineProcess::Read r = game.players[side].process->readLine(line, deadline);
            if (r == EngineProcess::Read::Line)
                game.log(side, '>', line);
            return r;
        }
        Wait awaitReply(TimePoint deadline) override {
            EngineReply reply;
            return game.awaitReply(side, deadline, reply);
        }

    private:
        Game& game;
        Color side;
    };
    // Members are destroyed in reverse order, so the driver goes before the link it was built on,
    // and the link before the process it reads from.
    struct Player {
        std::unique_ptr<EngineProcess> process;
        std::unique_ptr<SideLink> link;
        std::unique_ptr<EngineDriver> driver;
    };
    using Wait = EngineLink::Wait;

    // "white", or "white (name)" when the engine has a name.
    std::string sideName(int who) const;
    void fault(int who, FaultKind kind, const std::string& what) {
        record.faults.push_back({Color(who), kind, sideName(who) + " engine " + what});
    }
    void log(int who, char direction, const std::string& line);
    bool send(int who, const std::string& line);
    bool startEngine(Color who);
    // Until `who` gives a move, each line of either engine handled by its driver.
    Wait awaitReply(Color who, TimePoint deadline, EngineReply& reply);
    void chooseStart();
    void finishEngines();

    const GameConfig& config;
    GameRecord record;
    Player players[ColorCount];
    std::vector<std::string> moves;
    TimePoint clock[ColorCount] = {0, 0};
    std::deque<std::string> transcript;
};

std::string Game::sideName(int who) const {
    const std::string& name = config.engines[who].name;
    return std::string(who == White ? "white" : "black") + (name.empty() ? "" : " (" + name + ")");
}

void Game::log(int who, char direction, const std::string& line) {
    std::string entry = sideName(who) + " " + direction + " " + line;
    if (config.verbose) {
        // One lock serves every Game in the program, since games may run on several threads at
        // once and their lines must not mix.
        static std::mutex outputMutex;
        std::lock_guard<std::mutex> lock(outputMutex);
        std::cerr << entry << "\n";
    }
    transcript.push_back(entry);
    if (transcript.size() > TranscriptLines)
        transcript.pop_front();
}

bool Game::send(int who, const std::string& line) {
    // Logged before the write, so the transcript also shows the line that a dead engine never
    // took.
    log(who, '<', line);
    if (players[who].process->send(line))
        return true;
    fault(who, FaultKind::Crash, "no longer reads its input");
    return false;
}

bool Game::startEngine(Color who) {
    const EngineSetup& setup = config.engines[who];
    std::vector<std::string> argv = {setup.path};
    argv.insert(argv.end(), setup.arguments.begin(), setup.arguments.end());
    Player& p = players[who];
    p.process = std::make_unique<EngineProcess>(argv);
    p.link = std::make_unique<SideLink>(*this, who);
    p.driver = makeDriver(*p.link, config, who);
    return p.driver->startGame(record.startFen, moves);
}

// Buffered lines are handled first, then a closed output is noticed, then the deadline, and only
// then does it poll. So a move that has already arrived counts even if the engine has since exited
// or its time has run out.
Game::Wait Game::awaitReply(Color who, TimePoint deadline, EngineReply& reply) {
    std::string line;
    while (true) {
        // Lines already buffered first, from either engine: the other one may be pondering.
        for (Color e : {White, Black}) {
            while (players[e].process->bufferedLine(line)) {
                log(e, '>', line);
                EngineReply r = players[e].driver->handle(line);
                // Either engine may resign, also the one not on move, but it counts only while no
                // outcome or fault is recorded.
                if (r.kind == EngineReply::Kind::Resign && record.end.outcome == GameOutcome::Ongoing &&
                    record.faults.empty()) {
                    record.end = {e == White ? GameOutcome::BlackWins : GameOutcome::WhiteWins,
                                  std::string(e == White ? "white" : "black") + " resigns"};
                    return Wait::Resigned;
                }
                if (r.kind == EngineReply::Kind::Move && e == who) {
                    reply = r;
                    return Wait::Reply;
                }
            }
        }
        if (players[who].process->outputClosed()) {
            fault(who, FaultKind::Crash, "closed its output (crash?)");
            return Wait::Crashed;
        }
        TimePoint left = deadline - now();
        if (left <= 0)
            return Wait::Timeout;
        pollfd fds[ColorCount];
        nfds_t count = 0;
        // A closed output is left out, since poll would report its hang-up at once every time and
        // the loop would spin.
        for (Color e : {White, Black})
            if (!players[e].process->outputClosed())
                fds[count++] = {players[e].process->outputDescriptor(), POLLIN, 0};
        // At most one second per poll, which also keeps the cast to int in range: with 2500 ms
        // left and nothing arriving it waits about 1000, 1000 and 500 ms.
        if (poll(fds, count, int(std::min<TimePoint>(left, 1000))) > 0)
            for (Color e : {White, Black})
                players[e].process->readAvailable();
    }
}

void Game::chooseStart() {
    if (!config.startFen.empty()) {
        record.startFen = config.startFen;
        return;
    }
    record.startFen = config.chess960 ? randomChess960Fen(config.seed) : StartFen;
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
        // Kept only if the side to move still has a legal move: f3 e5 g4 Qh4, four plies, mates
        // White and is drawn again. After 100 rejected attempts moves stays empty and the game
        // begins at startFen itself.
        if (MoveList(replay.pos).size() > 0) {
            moves = line;
            return;
        }
    }
}

// The result goes to each engine (where its protocol has a word for it), then quit.
void Game::finishEngines() {
    const GameOutcome outcome = scoredOutcome(record);
    const std::string reason = endReason(record);
    for (Color who : {White, Black}) {
        players[who].driver->endGame(outcomeText(outcome), reason);
        // A bad exit is a fault even after a properly finished game, though the outcome on the
        // board stands. An engine that crashed earlier can get a second fault here.
        if (std::string how = players[who].process->finish(now() + QuitTimeout); !how.empty())
            fault(who, how == EngineProcess::NoExitInTime ? FaultKind::Hang : FaultKind::Crash, "ended badly: " + how);
    }
}

GameRecord Game::run() {
    chooseStart();
    for (Color who : {White, Black})
        if (!startEngine(who)) {
            record.transcript.assign(transcript.begin(), transcript.end());
            return record;
        }
    clock[White] = clock[Black] = config.baseTime;

    Replay game(record.startFen, config.chess960);
    // The keys run from the start position through each opening ply, so adjudicate() gets the full
    // history and not just the engines' own moves.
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
        EngineDriver& driver = *players[us].driver;

        driver.go(moves, clock);
        const TimePoint start = now();
        // With a clock the referee waits for the remaining time plus the tolerance: 500 ms left
        // and a tolerance of 300 give 800. Without one only the hang timeout applies.
        const TimePoint limit = config.baseTime ? std::max<TimePoint>(clock[us], 0) + config.tolerance
                                                : config.hangTimeout;
        EngineReply reply;
        const Wait result = awaitReply(us, start + limit, reply);
        const TimePoint used = now() - start;
        if (result == Wait::Crashed || result == Wait::Resigned)
            break;
        if (result == Wait::Timeout) {
            if (config.baseTime)
                fault(us, FaultKind::TimeLoss, "lost on time: no move after " + std::to_string(used) + " ms with " +
                      std::to_string(clock[us]) + " ms left");
            else
                fault(us, FaultKind::Hang, "hangs: no bestmove after " + std::to_string(used) + " ms");
            driver.hurry();
            break;
        }
        // A fault reported through a link does not stop awaitReply from returning a move, so this
        // test must come before the move is played and recorded.
        if (!record.faults.empty())
            break;
        if (config.baseTime) {
            clock[us] -= used;
            // A negative clock is the overrun: 500 ms left and 620 used give -120, so 120 is
            // recorded. The clock then goes on from 0 plus the increment, and the overrun is not
            // carried into the next move.
            record.worstOverrun = std::max(record.worstOverrun, -clock[us]);
            clock[us] = std::max<TimePoint>(clock[us], 0) + config.increment;
        }

        game.play(reply.move);
        moves.push_back(reply.move);
        record.played.push_back({reply.move, reply.score, reply.depth});
        keys.push_back(game.pos.key());
        // The driver hears of its move only when the game goes on, with the move list and clock
        // already updated; otherwise the next pass of the loop records the end.
        if (adjudicate(game.pos, keys).outcome == GameOutcome::Ongoing)
            driver.moved(moves, reply, clock);
    }

    // Must come before the transcript is copied, because a bad exit adds a fault and only games
    // with faults keep a transcript.
    finishEngines();
    record.plies = int(moves.size());
    record.moves = joined(moves);
    if (!record.faults.empty())
        record.transcript.assign(transcript.begin(), transcript.end());
    return record;
}

}  // namespace

GameRecord playGame(const GameConfig& config) {
    return Game(config).run();
}

GameOutcome scoredOutcome(const GameRecord& record) {
    if (record.end.outcome != GameOutcome::Ongoing || record.faults.empty())
        return record.end.outcome;
    // Only the first fault decides: if White crashes and Black then fails to exit in time, Black
    // still wins.
    return record.faults.front().side == White ? GameOutcome::BlackWins : GameOutcome::WhiteWins;
}
