// The ordinary build's side of the cluster interface: always one rank. Under mpirun it says
// that it has no cluster support, and only the launcher's first process runs.
#include <iostream>

#include "platform/cluster.h"
#include "platform/launcher_environment.h"

namespace Cluster {

bool start(int, char*[]) {
    const int processes = launcherProcessCount();
    if (processes == 1)
        return true;
    if (launcherProcessNumber() != 0)
        return false;
    std::cout << "info string This build has no cluster support (configure with -DCORVATINE_CLUSTER=ON): of the "
              << processes << " processes mpirun started, this one runs as one engine and the others end"
              << std::endl;
    return true;
}

void finish() {}

int rank() { return 0; }
int size() { return 1; }

}  // namespace Cluster
