/*
 * Runs the engine as a child process and returns what it wrote and how it ended. One poll loop
 * both feeds the input and gathers the output; then the child is reaped and the text cut into
 * lines. A single deadline, fixed just after the start, spans the loop and the reaping.
 */
#include "uci/engine_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "engine_process.h"

std::string EngineRun::replies() const {
    std::string text;
    // Starting at 1 also makes output of no lines or one line give an empty string.
    for (std::size_t i = 1; i < lines.size(); ++i)
        text += lines[i] + "\n";
    return text;
}

EngineRun runEngine(const std::string& input, const std::vector<std::string>& args, int timeoutMs) {
    std::vector<std::string> argv = {CORVATINE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    const ChildProcess child = startChild(argv, false);
    signal(SIGPIPE, SIG_IGN);  // an engine that stops reading must not end the test program

    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    EngineRun run;
    std::string output;
    std::size_t written = 0;
    int toEngine = child.toChild;
    if (input.empty()) {
        close(toEngine);
        toEngine = -1;
    }
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Must come before poll, which takes a negative timeout as no limit.
        if (left.count() <= 0) {
            kill(child.pid, SIGKILL);
            run.timedOut = true;
            break;
        }
        pollfd fds[2] = {{child.fromChild, POLLIN, 0}, {toEngine, POLLOUT, 0}};
        if (poll(fds, toEngine >= 0 ? 2 : 1, int(left.count())) < 0 && errno != EINTR)
            break;
        // Any event counts, since a hang-up can arrive without POLLIN and read then reports the
        // end.
        if (fds[0].revents) {
            char buffer[65536];
            ssize_t n = read(child.fromChild, buffer, sizeof buffer);
            if (n <= 0)
                break;  // the engine closed its output
            output.append(buffer, std::size_t(n));
        }
        if (toEngine >= 0 && fds[1].revents) {
            ssize_t n = write(toEngine, input.data() + written, input.size() - written);
            if (n > 0)
                written += std::size_t(n);
            // A failed write gives up on the input only; the output is still read to its end.
            if (n < 0 || written == input.size()) {
                close(toEngine);
                toEngine = -1;
            }
        }
    }
    if (toEngine >= 0)
        close(toEngine);
    close(child.fromChild);

    int status = 0;
    while (waitpid(child.pid, &status, WNOHANG) == 0) {
        // A closed output does not mean an ended process, so the deadline still holds here;
        // timedOut keeps the kill from being repeated.
        if (std::chrono::steady_clock::now() > deadline && !run.timedOut) {
            kill(child.pid, SIGKILL);
            run.timedOut = true;
        }
        usleep(1000);
    }
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

    std::size_t start = 0;
    // "a\nb" gives two lines and "a\n" only one, as an empty remainder is not added.
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        run.lines.push_back(output.substr(start, end - start));
    if (start < output.size())
        run.lines.push_back(output.substr(start));
    return run;
}
