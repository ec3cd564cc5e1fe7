// Rank 0's watch over the other ranks of a cluster run (cluster build only): a rank that stops
// answering, stopped by a signal or stuck, ends the run as a rank that dies does.
#pragma once

#include <mpi.h>

#include <string>

namespace Cluster {

// Starts this rank's side of the watch on a communicator of its own: every rank but 0 says
// that it is alive several times a second, and rank 0 ends the run, naming the rank, when one
// has been silent for a few seconds.
void startLivenessWatch(MPI_Comm comm);
// Ends this rank's side; the other ranks' silence after they said they leave is no loss.
void stopLivenessWatch();

// Ends the run once, whichever thread asks first: `line` on rank 0's standard output (standard
// error on the others, whose output is silenced), then every rank is ended.
[[noreturn]] void endRun(const std::string& line);

}  // namespace Cluster
