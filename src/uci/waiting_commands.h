// Commands held back while a search runs that they would cut short: they wait in order, and a
// thread of their own runs each once its turn has come, so that the command loop goes on
// reading and "stop" still acts at once.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class WaitingCommands {
public:
    using LineAction = std::function<void(const std::string&)>;

    // `waitForTurn` returns once the line may run (the search before it has ended or may be
    // ended by it); `run` runs it. Both are called on the thread of the waiting commands.
    WaitingCommands(LineAction waitForTurn, LineAction run)
        : waitForTurn(std::move(waitForTurn)), run(std::move(run)) {}
    ~WaitingCommands() { close(); }
    WaitingCommands(const WaitingCommands&) = delete;
    WaitingCommands& operator=(const WaitingCommands&) = delete;

    // No line waits or runs.
    bool empty();
    // The line waits behind those added before it.
    void add(const std::string& line);
    // Returns once every line added has run.
    void waitUntilEmpty();
    // Drops the lines still waiting; a line that already runs finishes, one whose turn comes
    // after this does not run.
    void drop();
    // Drops, then ends the thread once the line that runs has finished; lines added afterwards
    // wait for a new one.
    void close();

private:
    void serve();
    // Without a thread of their own the lines run on the caller's, one after the other.
    void serveHere();

    LineAction waitForTurn;
    LineAction run;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> lines;
    bool running = false;  // a line taken from the queue has not finished yet
    bool closing = false;
    std::thread server;
};
