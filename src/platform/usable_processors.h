// How many processors this process may run on: its affinity (taskset, a cpuset, a job's
// processor mask), not the machine's count, so that a tool started on some cores defaults to
// one worker per core it was given.
#pragma once

// At least 1; the machine's count when the system cannot tell the process's share.
int usableProcessorCount();
