// SIGINT and SIGTERM ask a run to stop: the handler only notes the signal, and the run looks
// at the note between two records, so that it ends with a whole prefix of its games written.
#pragma once

#include <string>

namespace StopSignal {

void install();
// The signal that asked the run to stop, 0 while none has.
int received();
// "SIGINT", "SIGTERM".
std::string name(int signal);
// The exit status of a run that a signal stopped, as a shell reports one killed by it.
inline int exitStatus(int signal) { return 128 + signal; }

}  // namespace StopSignal
