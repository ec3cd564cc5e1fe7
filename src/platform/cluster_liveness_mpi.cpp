// The watch over the ranks of a cluster run: the other ranks' signs of life and rank 0's check.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/cluster.h"
#include "platform/cluster_liveness.h"

namespace Cluster {

namespace {

using Clock = std::chrono::steady_clock;

// Every rank but 0 says it is alive this often, from a thread of its own, so that a rank busy
// with a long command still answers. A rank silent for LostRankSilence is taken as lost: far
// longer than a loaded machine keeps a thread waiting, short against a user interface's
// patience. Rank 0 looks this often; a look that comes much later than that means rank 0
// itself was held up, and the silence it sees is its own.
constexpr auto AliveInterval = std::chrono::milliseconds(100);
constexpr auto LostRankSilence = std::chrono::seconds(3);
constexpr auto LookInterval = std::chrono::milliseconds(20);
constexpr auto OwnDelayLimit = std::chrono::seconds(1);

enum Sign : int { Alive, Leaving };

MPI_Comm watchComm = MPI_COMM_NULL;
std::thread watcher;
// Wakes the watching thread at once when the watch ends.
std::mutex endingMutex;
std::condition_variable endingSignal;
bool watchEnding = false;

// Waits for `interval` or the watch's end; true once it has ended.
bool pauseOrEnd(std::chrono::milliseconds interval) {
    std::unique_lock<std::mutex> lock(endingMutex);
    return endingSignal.wait_for(lock, interval, [] { return watchEnding; });
}

void sayAlive() {
    for (bool leaving = false; !leaving;) {
        leaving = pauseOrEnd(AliveInterval);
        int sign = leaving ? Leaving : Alive;
        if (MPI_Send(&sign, 1, MPI_INT, 0, 0, watchComm) != MPI_SUCCESS)
            return;
    }
}

// "rank 2" or "ranks 1, 3".
std::string rankNames(const std::vector<int>& ranks) {
    std::string names = ranks.size() == 1 ? "rank " : "ranks ";
    for (std::size_t i = 0; i < ranks.size(); ++i)
        names += (i ? ", " : "") + std::to_string(ranks[i]);
    return names;
}

void watchRanks() {
    std::vector<Clock::time_point> lastHeard(std::size_t(size()), Clock::now());
    std::vector<bool> left(std::size_t(size()), false);
    int sign = Alive;
    MPI_Request request;
    MPI_Status status;
    if (MPI_Irecv(&sign, 1, MPI_INT, MPI_ANY_SOURCE, 0, watchComm, &request) != MPI_SUCCESS)
        return;
    for (auto lastLook = Clock::now(); !pauseOrEnd(LookInterval);) {
        // Every sign that has arrived first, then the verdict.
        for (int arrived = 1; arrived;) {
            if (MPI_Test(&request, &arrived, &status) != MPI_SUCCESS)
                return;  // the run is ending anyway
            if (arrived) {
                lastHeard[std::size_t(status.MPI_SOURCE)] = Clock::now();
                left[std::size_t(status.MPI_SOURCE)] = sign == Leaving;
                if (MPI_Irecv(&sign, 1, MPI_INT, MPI_ANY_SOURCE, 0, watchComm, &request) != MPI_SUCCESS)
                    return;
            }
        }
        const auto now = Clock::now();
        if (now - lastLook > OwnDelayLimit)
            std::fill(lastHeard.begin(), lastHeard.end(), now);
        lastLook = now;
        std::vector<int> silent;
        for (int r = 1; r < size(); ++r)
            if (!left[std::size_t(r)] && now - lastHeard[std::size_t(r)] > LostRankSilence)
                silent.push_back(r);
        if (!silent.empty())
            endRun("info string Cluster run ended: " + rankNames(silent) + " did not answer for " +
                   std::to_string(std::chrono::seconds(LostRankSilence).count()) + " seconds");
    }
    MPI_Cancel(&request);
    MPI_Wait(&request, MPI_STATUS_IGNORE);
}

}  // namespace

void startLivenessWatch(MPI_Comm comm) {
    watchComm = comm;
    watcher = std::thread(isLeader() ? watchRanks : sayAlive);
}

void stopLivenessWatch() {
    if (!watcher.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(endingMutex);
        watchEnding = true;
    }
    endingSignal.notify_all();
    watcher.join();
}

}  // namespace Cluster
