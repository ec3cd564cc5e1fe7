// Whole games refereed against a scripted engine (fake_engine.sh) over xboard and UCI: each
// must end in the right result, scored against the engine at fault, with the right fault.
#include <gtest/gtest.h>

#include "game.h"
#include "game_report.h"

// Fault kinds by name in failure messages.
void PrintTo(FaultKind kind, std::ostream* os) {
    static const char* const names[FaultKindCount] = {"IllegalMove", "Protocol", "TimeLoss", "Crash", "Hang"};
    *os << names[int(kind)];
}

namespace {

struct ScriptedGame {
    const char* protocol;   // the script's first argument
    const char* behaviour;  // its second: what white does at its second move
    bool foreign;
    const char* result;     // as scored
    const char* reason;     // the end on the board, empty for a fault
    std::vector<FaultKind> whiteFaults;  // their kinds in turn, each once; black has none
};

GameConfig scriptedConfig(const ScriptedGame& g) {
    GameConfig config;
    config.baseTime = 2000;
    config.tolerance = 300;
    config.hangTimeout = 500;  // the silent engine's "?" goes unanswered this long
    config.randomPlies = 0;
    for (Color c : {White, Black}) {
        EngineSetup& e = config.engines[c];
        e.path = CORVATINE_FAKE_ENGINE;
        e.arguments = {g.protocol, g.behaviour};
        e.protocol = std::string(g.protocol) == "xboard" ? Protocol::Xboard : Protocol::Uci;
        e.foreign = g.foreign;
    }
    return config;
}

TEST(ProtocolDriver, ScriptedGamesEndAsTheRulesAndFaultsSay) {
    using enum FaultKind;
    const ScriptedGame games[] = {
        {"xboard", "normal", true, "0-1", "checkmate", {}},
        {"xboard", "san", true, "0-1", "checkmate", {}},
        {"xboard", "protover1", true, "0-1", "checkmate", {}},
        {"xboard", "resign", true, "0-1", "white resigns", {}},
        {"xboard", "illegal", true, "0-1", "", {IllegalMove}},
        {"xboard", "crash", true, "0-1", "", {Crash}},
        {"xboard", "silent", true, "0-1", "", {TimeLoss, Hang}},
        // A foreign UCI engine's banner, its info lines that break Corvatine's checks and its other
        // lines pass.
        {"uci", "normal", true, "0-1", "checkmate", {}},
        {"uci", "illegal", true, "0-1", "", {IllegalMove}},
        // Not marked foreign, it is held to Corvatine's checks, and refused by its name.
        {"uci", "normal", false, "0-1", "", {Protocol}},
    };
    for (const ScriptedGame& g : games) {
        SCOPED_TRACE(std::string(g.protocol) + " " + g.behaviour + (g.foreign ? " foreign" : ""));
        const GameRecord r = playGame(scriptedConfig(g));
        EXPECT_STREQ(outcomeText(scoredOutcome(r)), g.result);
        EXPECT_EQ(r.end.reason, g.reason);
        std::vector<FaultKind> white;
        for (const Fault& f : r.faults) {
            EXPECT_EQ(f.side, White) << f.text;
            if (white.empty() || white.back() != f.kind)
                white.push_back(f.kind);
        }
        EXPECT_EQ(white, g.whiteFaults);
        if (!g.whiteFaults.empty() && g.whiteFaults.front() == Protocol) {
            EXPECT_NE(r.faults.front().text.find("calls itself \"Fake 1.0\""), std::string::npos)
                << r.faults.front().text;
        }
    }
}

}  // namespace
