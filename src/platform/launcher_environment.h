// What an MPI launcher (mpirun) tells the processes it starts through their environment.
#pragma once

// The number of processes the launcher started together and this one's number among them:
// 1 and 0 for a process that no launcher started.
int launcherProcessCount();
int launcherProcessNumber();
