// The cluster build's side of the cluster interface and its messages, over Open MPI.
#include <mpi.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cluster.h"
#include "platform/cluster_liveness.h"
#include "platform/cluster_transport.h"
#include "platform/launcher_environment.h"

namespace Cluster {

namespace {

// A wait first looks at its messages without sleeping for this long, since most messages
// arrive within it (the next command, the results at a search's end), then sleeps this long
// between two looks: short against the time a search takes, long enough to cost no processor
// time while a rank waits for the next command.
constexpr auto SpinBeforeSleep = std::chrono::milliseconds(2);
constexpr auto PollInterval = std::chrono::microseconds(200);

int ownRank = 0;
int rankCount = 1;
bool joined = false;
// Commands, the search's rounds and the liveness watch each have their own communicator, so
// that the command loop's messages never mix with the other threads'.
MPI_Comm commandComm = MPI_COMM_NULL;
MPI_Comm searchComm = MPI_COMM_NULL;
MPI_Comm watchComm = MPI_COMM_NULL;  // the ranks' signs of life

[[noreturn]] void failRun(const char* what, int code) {
    char reason[MPI_MAX_ERROR_STRING] = "";
    int length = 0;
    MPI_Error_string(code, reason, &length);
    endRun("info string Cluster run ended: " + std::string(what) + " failed on rank " + std::to_string(ownRank) +
           " (" + reason + ")");
}

void check(int code, const char* what) {
    if (code != MPI_SUCCESS)
        failRun(what, code);
}

void waitFor(MPI_Request* requests, int count, const char* what) {
    const auto spinEnd = std::chrono::steady_clock::now() + SpinBeforeSleep;
    for (int done = 0;;) {
        check(MPI_Testall(count, requests, &done, MPI_STATUSES_IGNORE), what);
        if (done)
            return;
        if (std::chrono::steady_clock::now() < spinEnd)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(PollInterval);
    }
}

// mpirun ends every rank when one of them dies or cannot start; rank 0 then says why the
// engine is going away, in the one line a user interface reads. A termination that does not
// come from the launcher is rank 0's own.
extern "C" void endedBySignal(int, siginfo_t* info, void*) {
    constexpr char byLauncher[] =
        "info string Cluster run ended: another rank stopped unexpectedly or could not start\n";
    constexpr char ownEnd[] = "info string Cluster run ended: rank 0 was terminated (SIGTERM)\n";
    const bool fromLauncher = info && info->si_pid == getppid();
    [[maybe_unused]] auto written = fromLauncher ? write(STDOUT_FILENO, byLauncher, sizeof byLauncher - 1)
                                                 : write(STDOUT_FILENO, ownEnd, sizeof ownEnd - 1);
    std::_Exit(EXIT_FAILURE);
}

void catchTermination() {
    struct sigaction action = {};
    action.sa_sigaction = endedBySignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
}

void silenceOutput() {
    std::cout.setstate(std::ios::badbit);
    std::cerr.setstate(std::ios::badbit);
}

}  // namespace

void endRun(const std::string& line) {
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (ending.test_and_set())
        while (true)  // another thread is ending the run
            std::this_thread::sleep_for(std::chrono::seconds(1));
    // The launcher's SIGTERM to the ranks follows: its line would be a second, wrong one.
    std::signal(SIGTERM, SIG_IGN);
    // Rank 0's standard output is the one that is read; the other ranks' is silenced.
    std::FILE* out = ownRank == 0 ? stdout : stderr;
    std::fprintf(out, "%s\n", line.c_str());
    std::fflush(out);
    MPI_Abort(MPI_COMM_WORLD, EXIT_FAILURE);
    std::_Exit(EXIT_FAILURE);
}

bool start(int argc, char* argv[]) {
    if (launcherProcessCount() == 1) {
        std::cout << "info string This is a cluster build started without mpirun: it runs as one engine "
                     "(start it with mpirun -np N to search over N ranks)"
                  << std::endl;
        return true;
    }
    int provided = 0;
    if (MPI_Init_thread(&argc, &argv, MPI_THREAD_MULTIPLE, &provided) != MPI_SUCCESS) {
        std::fputs("Cluster run: MPI could not start\n", stderr);
        std::exit(EXIT_FAILURE);
    }
    joined = true;
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    check(MPI_Comm_rank(MPI_COMM_WORLD, &ownRank), "MPI_Comm_rank");
    check(MPI_Comm_size(MPI_COMM_WORLD, &rankCount), "MPI_Comm_size");
    // The command loop and the search threads call MPI at the same time.
    if (provided < MPI_THREAD_MULTIPLE)
        failRun("MPI_Init_thread with MPI_THREAD_MULTIPLE", MPI_ERR_OTHER);
    check(MPI_Comm_dup(MPI_COMM_WORLD, &commandComm), "MPI_Comm_dup");
    check(MPI_Comm_dup(MPI_COMM_WORLD, &searchComm), "MPI_Comm_dup");
    check(MPI_Comm_dup(MPI_COMM_WORLD, &watchComm), "MPI_Comm_dup");
    if (ownRank == 0)
        catchTermination();
    else
        silenceOutput();
    startLivenessWatch(watchComm);
    return true;
}

void finish() {
    if (!joined)
        return;
    stopLivenessWatch();
    MPI_Comm_free(&commandComm);
    MPI_Comm_free(&searchComm);
    MPI_Comm_free(&watchComm);
    MPI_Finalize();
    joined = false;
}

int rank() { return ownRank; }
int size() { return rankCount; }

void shareCommandLine(std::string& line) {
    unsigned long long length = line.size();
    MPI_Request request;
    check(MPI_Ibcast(&length, 1, MPI_UNSIGNED_LONG_LONG, 0, commandComm, &request), "MPI_Ibcast");
    waitFor(&request, 1, "the command broadcast");
    line.resize(length);
    check(MPI_Ibcast(line.data(), int(length), MPI_CHAR, 0, commandComm, &request), "MPI_Ibcast");
    waitFor(&request, 1, "the command broadcast");
}

struct ExchangeRound::Requests {
    MPI_Request sum = MPI_REQUEST_NULL;
    MPI_Request gather = MPI_REQUEST_NULL;
};

ExchangeRound::ExchangeRound() : requests(std::make_unique<Requests>()) {}

ExchangeRound::~ExchangeRound() {
    MPI_Request both[] = {requests->sum, requests->gather};
    waitFor(both, 2, "the search's exchange");
}

void ExchangeRound::start(const std::int64_t* counters, std::int64_t* sums, int count, const void* block,
                          void* gathered, int bytes) {
    check(MPI_Iallreduce(counters, sums, count, MPI_INT64_T, MPI_SUM, searchComm, &requests->sum),
          "MPI_Iallreduce");
    check(MPI_Iallgather(block, bytes, MPI_BYTE, gathered, bytes, MPI_BYTE, searchComm, &requests->gather),
          "MPI_Iallgather");
}

bool ExchangeRound::finished() {
    MPI_Request both[] = {requests->sum, requests->gather};
    int done = 0;
    check(MPI_Testall(2, both, &done, MPI_STATUSES_IGNORE), "the search's exchange");
    requests->sum = both[0];
    requests->gather = both[1];
    return done;
}


}  // namespace Cluster
