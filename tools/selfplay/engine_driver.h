// The protocol side of one engine in a refereed game: what the referee sends it, and what its
// lines mean to the game. One driver per protocol; the game loop sees only this interface.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine_process.h"
#include "game.h"

// What an engine's line means to the game.
struct EngineReply {
    enum class Kind { Nothing, Move, Resign };
    Kind kind = Kind::Nothing;
    std::string move;    // coordinate text, legal in the position the engine was asked about
    std::string ponder;  // the reply it expects (UCI), checked; may be empty
    std::string score;   // as in PlayedMove
    int depth = 0;       // of that score; 0 when unknown
};

// The referee's end of one engine's pipes: every line is logged, faults count against this
// engine.
class EngineLink {
public:
    enum class Wait { Reply, Timeout, Crashed, Resigned };
    virtual ~EngineLink() = default;
    // False, with a crash fault, when the engine no longer reads its input.
    virtual bool send(const std::string& line) = 0;
    virtual void fault(FaultKind kind, const std::string& what) = 0;
    // The next line of this engine alone (the game has not started), logged.
    virtual EngineProcess::Read readLine(std::string& line, TimePoint deadline) = 0;
    // Until this engine's next move reply, every line of either engine handled by its driver.
    virtual Wait awaitReply(TimePoint deadline) = 0;
};

class EngineDriver {
public:
    EngineDriver(EngineLink& link, const GameConfig& config, Color side)
        : link(link), config(config), setup(config.engines[side]), side(side) {}
    virtual ~EngineDriver() = default;
    EngineDriver(const EngineDriver&) = delete;
    EngineDriver& operator=(const EngineDriver&) = delete;

    // The handshake, the options and a new game from `startFen` after the `opening` moves;
    // false after a fault.
    virtual bool startGame(const std::string& startFen, const std::vector<std::string>& opening) = 0;
    // Asks for a move after `moves` (from the start FEN, the opening first) with these clocks
    // (milliseconds, by colour).
    virtual void go(const std::vector<std::string>& moves, const TimePoint clocks[ColorCount]) = 0;
    // One line of the engine's output, already logged.
    virtual EngineReply handle(const std::string& line) = 0;
    // The move it gave is played and the game goes on after `moves`, the clocks as they are now
    // (UCI pondering starts here).
    virtual void moved(const std::vector<std::string>& moves, const EngineReply& reply,
                       const TimePoint clocks[ColorCount]) {
        static_cast<void>(moves), static_cast<void>(reply), static_cast<void>(clocks);
    }
    // After a loss on time: asks for the move at once and waits for it, a hang when none comes.
    virtual void hurry() = 0;
    // The game is over with `result` ("1-0", "0-1", "1/2-1/2") for `reason`: whatever the
    // protocol says then, and quit.
    virtual void endGame(const std::string& result, const std::string& reason) = 0;

protected:
    // Reads until a line equal to `answer`, showing each line before it to `seen`; a crash or
    // hang fault at a closed output or at the deadline.
    bool waitFor(const std::string& answer, TimePoint deadline,
                 const std::function<void(const std::string&)>& seen = {});

    EngineLink& link;
    const GameConfig& config;
    const EngineSetup& setup;
    const Color side;  // the colour it plays
};

// The driver of the protocol that `config.engines[side]` speaks.
std::unique_ptr<EngineDriver> makeDriver(EngineLink& link, const GameConfig& config, Color side);
