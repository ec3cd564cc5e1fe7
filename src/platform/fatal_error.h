// Ending the program on a failure it cannot go on from.
#pragma once

// Writes out what standard output holds, then the line and a newline to standard error, and
// ends the program with exit status 1 at once: it may be called from any thread, so nothing
// is destroyed. Allocates nothing.
[[noreturn]] void exitWithError(const char* line);

// Makes a refused allocation anywhere end the program through exitWithError instead of
// throwing. Called once at start-up.
void exitWhenOutOfMemory();
