// This process's place among the ranks of a cluster run: the cluster build searches over all
// ranks that mpirun started, the ordinary build runs as one engine.
#pragma once

namespace Cluster {

// Called first thing in main, before anything is printed. Joins the other ranks in the
// cluster build and silences standard output and error on every rank but rank 0. Where the
// run cannot be what it was started as (a cluster build without mpirun, an ordinary build
// under mpirun) rank 0 says so in one line on standard output and runs as one engine.
// Returns false for a process that is to end at once: a second process of an ordinary build.
bool start(int argc, char* argv[]);
// After the last search: leaves the cluster.
void finish();

int rank();
int size();
inline bool isLeader() { return rank() == 0; }

}  // namespace Cluster
