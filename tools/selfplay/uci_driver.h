// The UCI side of a refereed game: handshake, position and go, pondering, and the checks of
// every line. Corvatine is held to its own stricter output; a foreign engine only to the protocol.
#pragma once

#include "engine_driver.h"

class UciDriver : public EngineDriver {
public:
    using EngineDriver::EngineDriver;
    bool startGame(const std::string& startFen, const std::vector<std::string>& opening) override;
    void go(const std::vector<std::string>& moves, const TimePoint clocks[ColorCount]) override;
    EngineReply handle(const std::string& line) override;
    void moved(const std::vector<std::string>& moves, const EngineReply& reply,
               const TimePoint clocks[ColorCount]) override;
    void hurry() override;
    void endGame(const std::string& result, const std::string& reason) override;

private:
    enum class State { Idle, Thinking, Pondering };

    bool handshake();
    void setOption(const std::string& name, const std::string& value);
    void startSearch(const std::vector<std::string>& searched, const std::string& go,
                     const TimePoint clocks[ColorCount]);
    void checkInfo(const std::vector<std::string>& w);
    void readMove(const std::vector<std::string>& w, const std::string& line, EngineReply& reply);
    void stopPondering();
    bool strict() const { return !setup.foreign; }

    std::string startFen;
    std::vector<std::string> listedOptions;  // as the engine named them before uciok
    State state = State::Idle;
    std::vector<std::string> searched;  // moves from the start to the position it searches
    std::string expectedPonder;
    bool released = false;    // "stop" or "ponderhit" sent for the ponder search
    std::string score;        // the current search's last reported score, as logged
    bool scoreExact = false;
    int depth = 0;
    std::string lastInfo;     // the current search's last info line with a score
};
