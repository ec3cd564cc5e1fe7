// A fixed set of threads that run one task together and wait for each other: the trainer's
// phases within a batch are separated by these joins.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Training {

class WorkerPool {
public:
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int size() const { return threadCount; }
    // Runs task(t) for t = 0 .. size() - 1, one per thread (task 0 on the caller), and returns
    // when all are done.
    void run(const std::function<void(int)>& task);

private:
    void loop(int index);

    int threadCount;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake, done;
    const std::function<void(int)>* current = nullptr;
    std::uint64_t generation = 0;
    int running = 0;
    bool exiting = false;
};

}  // namespace Training
