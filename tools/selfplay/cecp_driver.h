// The xboard (CECP) side of a refereed game: features, the clock as `level` with `time` and
// `otim`, the position by setboard, by moves or by edit mode, and the engine's moves, thinking
// lines, claims and resignations. Every xboard engine is held only to what the protocol promises.
#pragma once

#include <map>

#include "engine_driver.h"

class CecpDriver : public EngineDriver {
public:
    using EngineDriver::EngineDriver;
    bool startGame(const std::string& startFen, const std::vector<std::string>& opening) override;
    void go(const std::vector<std::string>& moves, const TimePoint clocks[ColorCount]) override;
    EngineReply handle(const std::string& line) override;
    void hurry() override;
    void endGame(const std::string& result, const std::string& reason) override;

private:
    bool readFeatures();
    void answerFeatures(const std::string& line);
    bool offers(const std::string& feature) const;  // it said feature=1 (or the default is 1)
    void editPosition();
    void sendMove(const std::string& move);
    EngineReply readMove(const std::string& text);
    void readThinking(const std::vector<std::string>& w);

    std::map<std::string, std::string> features;  // as the engine set them
    std::string startFen;
    std::vector<std::string> known;  // the moves from startFen it has been given or has played
    bool thinking = false;           // "go" sent, no move yet
    std::string score;               // of its last thinking line in this search, as logged
    int depth = 0;
};
