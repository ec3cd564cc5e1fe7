// The queue of commands that wait for a search, and the thread that runs them.
#include "uci/waiting_commands.h"

#include <system_error>

// Both parts are needed: a line being run has already left the queue.
bool WaitingCommands::empty() {
    std::lock_guard<std::mutex> lock(mutex);
    return lines.empty() && !running;
}

void WaitingCommands::add(const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
        // After a close, a flag left set would make the new thread return at once.
        closing = false;
    }
    // The server thread and callers of waitUntilEmpty share this condition variable, so waking
    // just one could wake the wrong one.
    changed.notify_all();
    if (server.joinable())
        return;
    try {
        server = std::thread(&WaitingCommands::serve, this);
    } catch (const std::system_error&) {
        serveHere();
    }
}

// Must not be called from `run`: running stays true until that call returns.
void WaitingCommands::waitUntilEmpty() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return lines.empty() && !running; });
}

void WaitingCommands::drop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        closing = true;
        lines.clear();
    }
    changed.notify_all();
}

// The drop comes first, as an idle thread leaves its wait only for a line or for closing.
void WaitingCommands::close() {
    drop();
    if (server.joinable())
        server.join();
}

void WaitingCommands::serve() {
    std::unique_lock<std::mutex> lock(mutex);
    while (true) {
        changed.wait(lock, [&] { return closing || !lines.empty(); });
        if (closing)
            return;
        const std::string line = std::move(lines.front());
        lines.pop_front();
        // Set under the same lock as the removal, so empty never sees the line in neither place.
        running = true;
        // Unlocked while waiting and running, so that add and drop are not held up.
        lock.unlock();
        waitForTurn(line);
        lock.lock();
        // A line whose turn came after a close is dropped with the others.
        if (!closing) {
            lock.unlock();
            run(line);
            lock.lock();
        }
        running = false;
        changed.notify_all();
    }
}

void WaitingCommands::serveHere() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!lines.empty()) {
        const std::string line = std::move(lines.front());
        lines.pop_front();
        lock.unlock();
        waitForTurn(line);
        run(line);
        lock.lock();
    }
}
