// The usable processors on Linux: the calling thread's affinity mask, which every thread the
// process starts afterwards inherits (taskset and cpusets set it for the whole process).
#include "platform/usable_processors.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace {

// The mask's size is grown up to this many processors before giving up on it.
constexpr int MaxMaskProcessors = 1 << 16;

}  // namespace

int usableProcessorCount() {
    // A kernel built for more processors than cpu_set_t holds refuses a small mask (EINVAL).
    for (int processors = CPU_SETSIZE; processors <= MaxMaskProcessors; processors *= 2) {
        cpu_set_t* mask = CPU_ALLOC(processors);
        if (!mask)
            break;
        const std::size_t bytes = CPU_ALLOC_SIZE(processors);
        const bool read = sched_getaffinity(0, bytes, mask) == 0;
        const bool maskTooSmall = !read && errno == EINVAL;
        const int count = read ? CPU_COUNT_S(bytes, mask) : 0;
        CPU_FREE(mask);
        if (count > 0)
            return count;
        if (!maskTooSmall)
            break;
    }
    return int(std::max(1u, std::thread::hardware_concurrency()));
}
