// An interactive engine process for the end-to-end search tests: commands go in one at a
// time while earlier searches still run, and replies are awaited with generous deadlines.
#pragma once

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine_process.h"

class SearchSession {
public:
    // With `withErrors` the engine's standard error (benchmark figures) is read too.
    explicit SearchSession(bool withErrors = false)
        : engine(std::make_unique<EngineProcess>(CORVATINE_BINARY, withErrors)) {}
    ~SearchSession() {
        engine->send("quit");
        engine->finish(now() + 20000);
    }

    void send(const std::string& line) { engine->send(line); }

    // Lines read up to and including the first that starts with `prefix`; `found` tells whether
    // it came before the deadline.
    struct Reply {
        std::vector<std::string> lines;
        bool found = false;
        TimePoint elapsed = 0;  // from `start` (the call, or the command sent) to the matching line
        const std::string& last() const { return lines.back(); }
    };
    Reply until(const std::string& prefix, TimePoint timeoutMs = 60000, TimePoint start = now()) {
        Reply r;
        std::string line;
        while (engine->readLine(line, start + timeoutMs) == EngineProcess::Read::Line) {
            r.lines.push_back(line);
            if (line.rfind(prefix, 0) == 0) {
                r.found = true;
                break;
            }
        }
        r.elapsed = now() - start;
        return r;
    }

    // Sends the command and waits for its bestmove. The clock starts before the command is
    // written: the engine may start its own while this process is still descheduled.
    Reply search(const std::string& go, TimePoint timeoutMs = 60000) {
        const TimePoint start = now();
        send(go);
        return until("bestmove", timeoutMs, start);
    }

    // Ends the engine and tells its exit: empty for status 0.
    std::string quit() {
        engine->send("quit");
        return engine->finish(now() + 20000);
    }

private:
    std::unique_ptr<EngineProcess> engine;
};

// The search's report lines, without "info string" messages.
inline std::vector<std::string> infoLines(const std::vector<std::string>& lines) {
    std::vector<std::string> result;
    for (const std::string& l : lines)
        if (l.rfind("info ", 0) == 0 && l.rfind("info string", 0) != 0)
            result.push_back(l);
    return result;
}

// The number after `word` in the line, or -1 when it is absent.
inline long long field(const std::string& line, const std::string& word) {
    std::smatch m;
    if (std::regex_search(line, m, std::regex("(?:^| )" + word + " (-?[0-9]+)")))
        return std::stoll(m[1]);
    return -1;
}

// The move after "bestmove".
inline std::string bestMoveOf(const std::string& line) {
    std::smatch m;
    return std::regex_search(line, m, std::regex("^bestmove (\\S+)")) ? std::string(m[1]) : "";
}

// The first move of a line's principal variation, or empty text when it shows none.
inline std::string firstPvMove(const std::string& line) {
    std::smatch m;
    return std::regex_search(line, m, std::regex(" pv (\\S+)")) ? std::string(m[1]) : "";
}

// The complete form of one principal-variation line.
inline const std::regex& pvLinePattern() {
    static const std::regex pattern(
        "info depth [0-9]+ seldepth [0-9]+ multipv [0-9]+ score (cp|mate) -?[0-9]+"
        "( wdl [0-9]+ [0-9]+ [0-9]+)?( lowerbound| upperbound)? nodes [0-9]+ nps [0-9]+"
        "( hashfull [0-9]+)? tbhits [0-9]+ time [0-9]+ pv( [a-h][1-8][a-h][1-8][nbrq]?)+");
    return pattern;
}
