// The trainer's thread pool: a generation counter wakes the workers for each task.
#include "worker_pool.h"

namespace Training {

// Starts one thread fewer than the count, since the caller of run does share 0 itself. run
// publishes a task under the mutex, raises the generation and waits until running is back at 0.
// The task is held by pointer, which is valid because run returns only after the last worker.
WorkerPool::WorkerPool(int count) : threadCount(count < 1 ? 1 : count) {
    for (int i = 1; i < threadCount; ++i)
        threads.emplace_back(&WorkerPool::loop, this, i);
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex);
        exiting = true;
    }
    wake.notify_all();
    for (auto& t : threads)
        t.join();
}

void WorkerPool::run(const std::function<void(int)>& task) {
    {
        std::lock_guard lock(mutex);
        current = &task;
        running = threadCount - 1;
        ++generation;
    }
    wake.notify_all();
    task(0);
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return running == 0; });
    current = nullptr;
}

void WorkerPool::loop(int index) {
    std::uint64_t seen = 0;
    for (;;) {
        const std::function<void(int)>* task;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return exiting || generation != seen; });
            if (exiting)
                return;
            // Remembering the generation keeps a worker from running the same task twice.
            seen = generation;
            task = current;
        }
        (*task)(index);
        std::lock_guard lock(mutex);
        if (--running == 0)
            done.notify_one();
    }
}

}  // namespace Training
