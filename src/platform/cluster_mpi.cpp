// The cluster build's side of the cluster interface and its messages, over Open MPI.
#include <mpi.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

#include "platform/cluster.h"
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
// Commands and the search's rounds each have their own communicator, so that the command
// loop's messages never mix with the search threads'.
MPI_Comm commandComm = MPI_COMM_NULL;
MPI_Comm searchComm = MPI_COMM_NULL;

[[noreturn]] void failRun(const char* what, int code) {
    char reason[MPI_MAX_ERROR_STRING] = "";
    int length = 0;
    MPI_Error_string(code, reason, &length);
    // Rank 0's standard output is the one that is read; the other ranks' is silenced.
    std::FILE* out = ownRank == 0 ? stdout : stderr;
    std::fprintf(out, "info string Cluster run ended: %s failed on rank %d (%s)\n", what, ownRank, reason);
    std::fflush(out);
    MPI_Abort(MPI_COMM_WORLD, EXIT_FAILURE);
    std::_Exit(EXIT_FAILURE);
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
// engine is going away, in the one line a user interface reads.
extern "C" void endedByLauncher(int) {
    constexpr char line[] =
        "info string Cluster run ended: another rank stopped unexpectedly or could not start\n";
    [[maybe_unused]] auto written = write(STDOUT_FILENO, line, sizeof line - 1);
    std::_Exit(EXIT_FAILURE);
}

void silenceOutput() {
    std::cout.setstate(std::ios::badbit);
    std::cerr.setstate(std::ios::badbit);
}

}  // namespace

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
    if (ownRank == 0)
        std::signal(SIGTERM, endedByLauncher);
    else
        silenceOutput();
    return true;
}

void finish() {
    if (!joined)
        return;
    MPI_Comm_free(&commandComm);
    MPI_Comm_free(&searchComm);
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
