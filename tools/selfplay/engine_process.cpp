#include "engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

ChildProcess startChild(const std::vector<std::string>& argv, bool withErrors) {
    int in[2], out[2], err[2] = {-1, -1};
    // Close-on-exec: engines started at the same time by other games must not inherit these.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || (withErrors && pipe2(err, O_CLOEXEC) != 0))
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        if (withErrors)
            dup2(err[1], STDERR_FILENO);
        execv(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    if (withErrors)
        close(err[1]);
    return {pid, in[1], out[0], err[0]};
}

EngineProcess::EngineProcess(const std::vector<std::string>& argv, bool withErrors) {
    // An engine that has ended (on purpose, as after a fatal error) makes the next write fail;
    // that must show in send()'s result, not end the program that drives it.
    signal(SIGPIPE, SIG_IGN);
    const ChildProcess child = startChild(argv, withErrors);
    pid = child.pid;
    toEngine = child.toChild;
    fromEngine = child.fromChild;
    errorsFromEngine = child.errorsFromChild;
}

EngineProcess::~EngineProcess() {
    if (!reaped)
        finish(now());
}

bool EngineProcess::send(const std::string& line) {
    std::string data = line + "\n";
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(toEngine, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

namespace {

bool takeLine(std::string& from, std::string& line) {
    std::size_t end = from.find('\n');
    if (end == std::string::npos)
        return false;
    // An engine built for Windows ends its lines with CR LF.
    line = from.substr(0, end > 0 && from[end - 1] == '\r' ? end - 1 : end);
    from.erase(0, end + 1);
    return true;
}

// Appends what the descriptor holds now; false once the stream has ended.
bool readInto(int fd, std::string& to) {
    char buffer[4096];
    while (true) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0)
            return true;
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        to.append(buffer, std::size_t(n));
    }
}

}  // namespace

bool EngineProcess::bufferedLine(std::string& line) { return takeLine(pending, line) || takeLine(pendingErrors, line); }

bool EngineProcess::readAvailable() {
    if (!closed)
        closed = !readInto(fromEngine, pending);
    if (errorsFromEngine >= 0 && !readInto(errorsFromEngine, pendingErrors)) {
        close(errorsFromEngine);
        errorsFromEngine = -1;
    }
    return !closed;
}

EngineProcess::Read EngineProcess::readLine(std::string& line, TimePoint deadline) {
    while (true) {
        if (bufferedLine(line))
            return Read::Line;
        if (closed)
            return Read::Closed;
        TimePoint left = deadline - now();
        if (left <= 0)
            return Read::Timeout;
        // A descriptor of -1 (no error stream, or one that has ended) is left out by poll.
        pollfd p[2] = {{fromEngine, POLLIN, 0}, {errorsFromEngine, POLLIN, 0}};
        if (poll(p, 2, int(std::min<TimePoint>(left, 1000))) > 0)
            readAvailable();
    }
}

std::string EngineProcess::finish(TimePoint deadline) {
    if (reaped)
        return "";
    if (toEngine >= 0)
        close(toEngine);
    toEngine = -1;
    int status = 0;
    bool killed = false;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (now() >= deadline && !killed) {
            kill(pid, SIGKILL);
            killed = true;
        }
        readAvailable();  // keep its output flowing so that it can reach its exit
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    readAvailable();  // what it wrote just before it ended
    reaped = true;
    close(fromEngine);
    if (errorsFromEngine >= 0)
        close(errorsFromEngine);
    if (killed)
        return NoExitInTime;
    if (WIFSIGNALED(status))
        return std::string("killed by signal ") + strsignal(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "exit status " + std::to_string(WEXITSTATUS(status));
    return "";
}
