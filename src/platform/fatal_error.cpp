// Ending the program with one line on standard error and exit status 1.
#include "platform/fatal_error.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>

void exitWithError(const char* line) {
    std::cout.flush();
    std::fflush(stdout);
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
    std::_Exit(EXIT_FAILURE);
}

void exitWhenOutOfMemory() {
    std::set_new_handler([] { exitWithError("Failed to allocate memory: the system has none left."); });
}
