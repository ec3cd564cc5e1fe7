// The stop request of SIGINT and SIGTERM.
#include "stop_signal.h"

#include <signal.h>

#include <csignal>
#include <cstring>

namespace StopSignal {

namespace {

// The handler may interrupt received() at any point, hence a volatile sig_atomic_t. A second
// signal overwrites the first, so the latest one is reported.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void noteStop(int signal) { stopSignal = signal; }

}  // namespace

void install() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = noteStop;
    sigemptyset(&action.sa_mask);
    // Lets system calls such as a blocking read resume after the handler instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int received() { return stopSignal; }

std::string name(int signal) {
    const char* abbreviation = sigabbrev_np(signal);
    return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

}  // namespace StopSignal
