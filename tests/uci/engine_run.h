// Runs the real engine binary as a child process: the given text on its standard input, then
// end of input; collects its standard output and exit status.
#pragma once

#include <string>
#include <vector>

struct EngineRun {
    std::vector<std::string> lines;  // standard output split at newlines, identification first
    int exitStatus = -1;             // -1 when the engine was killed or ended by a signal
    bool timedOut = false;

    // The lines after the identification line, joined with newlines (each line ends in one).
    std::string replies() const;
};

// The engine is killed when it has not ended `timeoutMs` after it started.
EngineRun runEngine(const std::string& input, const std::vector<std::string>& args = {}, int timeoutMs = 30000);
