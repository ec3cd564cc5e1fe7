// The lock that serialises standard output.
#include "platform/sync_output.h"

#include <mutex>
#include <ostream>

std::ostream& operator<<(std::ostream& os, SyncOutput marker) {
    static std::mutex mutex;
    if (marker == SyncOutput::Lock)
        mutex.lock();
    else
        mutex.unlock();
    return os;
}
