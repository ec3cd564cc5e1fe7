// Ending the program at once, with one line on standard error for a failure.
#include "platform/fatal_error.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>

namespace {

// The new-handler runs on the thread whose allocation failed, so it reads that thread's own flag.
thread_local bool allocationsRefusable = false;

void flushStandardOutput() {
    // cout goes first because, while synchronised with stdio, it hands its text to stdout.
    std::cout.flush();
    std::fflush(stdout);
}

}  // namespace

void exitAtOnce(int status) {
    flushStandardOutput();
    std::_Exit(status);
}

void exitWithError(const char* line) {
    flushStandardOutput();
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
    std::_Exit(EXIT_FAILURE);
}

void exitWhenOutOfMemory() {
    std::set_new_handler([] {
        // If the handler returned, operator new would just try again, so it must throw or exit.
        if (allocationsRefusable)
            throw std::bad_alloc();
        exitWithError("Failed to allocate memory: the system has none left.");
    });
}

// A nested object finds the flag already set, so only the outermost one clears it.
RefusableAllocations::RefusableAllocations() : outer(!allocationsRefusable) { allocationsRefusable = true; }

RefusableAllocations::~RefusableAllocations() {
    if (outer)
        allocationsRefusable = false;
}
