// A search thread's life: creation with a large stack, sleeping, waking and ending.
#include "search/thread.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/processor_groups.h"

namespace {

// Deep searches recurse a few hundred plies with move lists and selectors on the stack.
constexpr std::size_t SearchThreadStackSize = 8 * 1024 * 1024;

}  // namespace

Thread::Thread(Engine& engine, std::size_t threadIndex, bool bindThread)
    : index(threadIndex), owner(engine), bindToNode(bindThread) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, SearchThreadStackSize);
    const int error = pthread_create(&nativeThread, &attributes, threadEntry, this);
    pthread_attr_destroy(&attributes);
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "search thread");
    waitUntilIdle();
}

Thread::~Thread() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        exitRequested = true;
    }
    wakeToSearch();
    pthread_join(nativeThread, nullptr);
}

void* Thread::threadEntry(void* self) {
    static_cast<Thread*>(self)->idleLoop();
    return nullptr;
}

void Thread::idleLoop() {
    if (bindToNode)
        bindThreadToNode(index);

    while (true) {
        std::unique_lock<std::mutex> lock(mutex);
        busy = false;
        wakeUp.notify_all();  // the thread and a waiter in waitUntilIdle share the signal
        wakeUp.wait(lock, [&] { return busy; });
        if (exitRequested)
            return;
        lock.unlock();
        search();
    }
}

void Thread::wakeToSearch() {
    std::lock_guard<std::mutex> lock(mutex);
    busy = true;
    wakeUp.notify_all();
}

void Thread::waitUntilIdle() {
    std::unique_lock<std::mutex> lock(mutex);
    wakeUp.wait(lock, [&] { return !busy; });
}

bool Thread::isBusy() {
    std::lock_guard<std::mutex> lock(mutex);
    return busy;
}
