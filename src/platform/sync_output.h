// Serialised standard output: every writer takes the lock around a whole line or block so
// that lines from the command loop and the search threads never interleave.
#pragma once

#include <iosfwd>

enum class SyncOutput { Lock, Unlock };

// `std::cout << SyncOutput::Lock << ... << std::endl << SyncOutput::Unlock;`
std::ostream& operator<<(std::ostream& os, SyncOutput marker);
