// An engine child process driven line by line over its standard input and output (the
// self-play referee and the interactive end-to-end tests).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/clock.h"

// A started child whose standard input and output (and standard error, where asked for) are
// pipes held by the caller.
struct ChildProcess {
    pid_t pid;
    int toChild;
    int fromChild;
    int errorsFromChild;  // -1 unless asked for
};

// Runs argv[0] with those arguments; with `withErrors` its standard error comes through a pipe
// of its own, so that lines written to the two streams at once by different threads never mix.
// Throws when the pipes or the process cannot be made.
ChildProcess startChild(const std::vector<std::string>& argv, bool withErrors);

class EngineProcess {
public:
    enum class Read { Line, Timeout, Closed };

    // With `withErrors` the engine's standard error is read too: its lines come with those of
    // the output, each stream's lines whole and in order.
    explicit EngineProcess(const std::string& path, bool withErrors = false)
        : EngineProcess(std::vector<std::string>{path}, withErrors) {}
    // The program argv[0] with the arguments after it.
    explicit EngineProcess(const std::vector<std::string>& argv, bool withErrors = false);
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // False when the engine no longer reads its input.
    bool send(const std::string& line);

    // A line already received, without waiting.
    bool bufferedLine(std::string& line);
    // Reads what the engine has written so far without blocking; false once its output closed.
    bool readAvailable();
    // The next line, waiting until the deadline at most.
    Read readLine(std::string& line, TimePoint deadline);

    int outputDescriptor() const { return fromEngine; }
    bool outputClosed() const { return closed; }

    // Closes the engine's input and waits for it to end (killing it at the deadline); empty text
    // for exit status 0, else what happened: NoExitInTime, a signal or an exit status.
    std::string finish(TimePoint deadline);
    static constexpr const char* NoExitInTime = "did not exit in time";

private:
    pid_t pid = -1;
    int toEngine = -1;
    int fromEngine = -1;
    int errorsFromEngine = -1;  // -1 too once that stream has ended
    bool closed = false;
    bool reaped = false;
    std::string pending, pendingErrors;
};
