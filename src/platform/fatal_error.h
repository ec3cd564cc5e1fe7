// Ending the program on a failure it cannot go on from.
#pragma once

// Writes out what standard output holds and ends the program with `status` at once: it may be
// called from any thread, so nothing is destroyed. Allocates nothing.
[[noreturn]] void exitAtOnce(int status);

// Writes out what standard output holds, then the line and a newline to standard error, and
// ends the program with exit status 1 at once, as exitAtOnce does.
[[noreturn]] void exitWithError(const char* line);

// Makes a refused allocation anywhere end the program through exitWithError instead of
// throwing. Called once at start-up.
void exitWhenOutOfMemory();

// While one is alive on a thread, a refused allocation on that thread throws std::bad_alloc
// instead of ending the program: for work that can be refused and undone (more search threads).
class RefusableAllocations {
public:
    RefusableAllocations();
    ~RefusableAllocations();
    RefusableAllocations(const RefusableAllocations&) = delete;
    RefusableAllocations& operator=(const RefusableAllocations&) = delete;

private:
    bool outer;
};
