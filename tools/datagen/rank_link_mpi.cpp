// The cluster build's side of the ranks, over Open MPI. Only each rank's main thread calls
// MPI; its workers meet it through the schedule (leader) or the assigned games (other ranks).
//
// The messages: a rank asks the leader for a number of games and gets their indices, sends
// each finished game's index and record, and a stop when a signal reached it; the leader ends
// the run with an end message, which every rank answers with a last message before it leaves.
// A rank that gives no answer within a moment ended unexpectedly (mpirun then sends the others
// SIGTERM, and SIGKILL a second later).
#include <mpi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <thread>

#include "assigned_games.h"
#include "game_workers.h"
#include "platform/launcher_environment.h"
#include "rank_link.h"
#include "stop_signal.h"

namespace {

// How long a rank's main thread waits for its workers before it looks at its messages again:
// short against a game, long enough to cost no processor time.
constexpr std::chrono::milliseconds MessagePollInterval(2);
// How long the leader waits for the answers to its end message. mpirun kills the ranks one
// second after its SIGTERM, so the leader must have written its last line by then.
constexpr std::chrono::milliseconds EndAnswerWait(500);
// A rank keeps this many games per worker handed out to it, waiting or being played, so that
// a worker finds its next game at hand.
constexpr std::int64_t GamesHeldPerWorker = 2;

enum Tag : int { AskTag, GamesTag, RecordTag, StopTag, EndTag, LastTag };

[[noreturn]] void failRun(int rank, const char* what, int code) {
    char reason[MPI_MAX_ERROR_STRING] = "";
    int length = 0;
    MPI_Error_string(code, reason, &length);
    std::fprintf(stderr, "datagen: %s failed on rank %d (%s)\n", what, rank, reason);
    MPI_Abort(MPI_COMM_WORLD, EXIT_FAILURE);
    std::_Exit(EXIT_FAILURE);
}

// A rank that a signal stopped and that the leader does not answer: mpirun is ending the run
// because the leader died. Rank 1 alone says so, in one line; leaving the cluster would wait
// for the leader.
[[noreturn]] void leaderLost(int rank) {
    if (rank == 1)
        std::fputs("datagen: rank 0, which writes the file, ended unexpectedly; the file holds whole records in "
                   "order up to the last one it wrote\n",
                   stderr);
    std::_Exit(EXIT_FAILURE);
}

template <typename T>
std::string bytesOf(const T* values, std::size_t count) {
    return std::string(reinterpret_cast<const char*>(values), count * sizeof(T));
}

// The value at the start of a message.
template <typename T>
T leadingValue(const std::string& bytes) {
    T value{};
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

struct Message {
    int source = 0, tag = 0;
    std::string bytes;
};

}  // namespace

struct RankLink::State {
    bool joined = false, extra = false;
    // Set while the leader ends the run: a rank that died may make calls fail, which is what
    // the end looks for, not a fault.
    bool ending = false;
    int rank = 0, size = 1;
    MPI_Comm comm = MPI_COMM_NULL;
    std::vector<std::string> hosts;          // the leader's: every rank's
    std::vector<std::int64_t> asked;         // the leader's: games each rank asked for and has not had
    struct Sending {
        MPI_Request request;
        std::string bytes;
    };
    std::list<Sending> sending;  // a list keeps each buffer in place until its send is done
    // A follower's games: kept with the link, since workers cut short by a stop are left to
    // run until the process ends.
    AssignedGames games;

    bool check(int code, const char* what) const {
        if (code != MPI_SUCCESS && !ending)
            failRun(rank, what, code);
        return code == MPI_SUCCESS;
    }
    void send(int to, int tag, std::string bytes) {
        Sending& s = sending.emplace_back(Sending{MPI_REQUEST_NULL, std::move(bytes)});
        if (!check(MPI_Isend(s.bytes.data(), int(s.bytes.size()), MPI_BYTE, to, tag, comm, &s.request), "MPI_Isend"))
            sending.pop_back();
    }
    // Forgets the sends that are done (or failed while ending).
    void pollSends() {
        for (auto s = sending.begin(); s != sending.end();) {
            int done = 0;
            const bool tested = check(MPI_Test(&s->request, &done, MPI_STATUS_IGNORE), "MPI_Test");
            s = done || !tested ? sending.erase(s) : std::next(s);
        }
    }
    void finishSends() {
        for (Sending& s : sending)
            check(MPI_Wait(&s.request, MPI_STATUS_IGNORE), "MPI_Wait");
        sending.clear();
    }
    // The next message waiting from `from` (or any rank), without waiting for one.
    bool receive(int from, Message& m) const {
        int found = 0;
        MPI_Status status;
        if (!check(MPI_Iprobe(from, MPI_ANY_TAG, comm, &found, &status), "MPI_Iprobe") || !found)
            return false;
        int bytes = 0;
        check(MPI_Get_count(&status, MPI_BYTE, &bytes), "MPI_Get_count");
        m.source = status.MPI_SOURCE;
        m.tag = status.MPI_TAG;
        m.bytes.resize(std::size_t(bytes));
        return check(MPI_Recv(m.bytes.data(), bytes, MPI_BYTE, m.source, m.tag, comm, MPI_STATUS_IGNORE), "MPI_Recv");
    }
    // Every rank's text, in rank order, on the leader.
    std::vector<std::string> gather(const std::string& own) const {
        const int length = int(own.size());
        const std::size_t ranks = std::size_t(size);
        std::vector<int> lengths(ranks), offsets(ranks);
        check(MPI_Gather(&length, 1, MPI_INT, lengths.data(), 1, MPI_INT, 0, comm), "MPI_Gather");
        std::string all;
        for (std::size_t r = 0; r < ranks; ++r) {
            offsets[r] = int(all.size());
            all.resize(all.size() + std::size_t(lengths[r]));
        }
        check(MPI_Gatherv(own.data(), length, MPI_CHAR, all.data(), lengths.data(), offsets.data(), MPI_CHAR, 0, comm),
              "MPI_Gatherv");
        std::vector<std::string> texts;
        for (std::size_t r = 0; rank == 0 && r < ranks; ++r)
            texts.push_back(all.substr(std::size_t(offsets[r]), std::size_t(lengths[r])));
        return texts;
    }
};

RankLink::RankLink(int argc, char* argv[]) : state(std::make_unique<State>()) {
    if (launcherProcessCount() == 1)
        return;
    int provided = 0;
    if (MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided) != MPI_SUCCESS) {
        std::fputs("datagen: MPI could not start\n", stderr);
        std::exit(EXIT_FAILURE);
    }
    State& s = *state;
    s.joined = true;
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    s.check(MPI_Comm_dup(MPI_COMM_WORLD, &s.comm), "MPI_Comm_dup");
    s.check(MPI_Comm_rank(s.comm, &s.rank), "MPI_Comm_rank");
    s.check(MPI_Comm_size(s.comm, &s.size), "MPI_Comm_size");
    s.asked.assign(std::size_t(s.size), 0);
}

RankLink::~RankLink() = default;

bool RankLink::extra() const { return state->extra; }
bool RankLink::isLeader() const { return state->rank == 0; }
int RankLink::rankCount() const { return state->size; }

std::vector<RankReport> RankLink::gatherReports(const RankReport& own) {
    State& s = *state;
    if (s.size == 1)
        return {own};
    char host[MPI_MAX_PROCESSOR_NAME] = "";
    int hostLength = 0;
    s.check(MPI_Get_processor_name(host, &hostLength), "MPI_Get_processor_name");
    // One line per field; none holds a line break.
    const std::string text = std::string(host, std::size_t(hostLength)) + "\n" + std::to_string(own.workers) + "\n" +
                             own.problem + "\n" + own.setup;
    std::vector<RankReport> reports;
    for (const std::string& t : s.gather(text)) {
        RankReport& r = reports.emplace_back();
        const std::size_t first = t.find('\n'), second = t.find('\n', first + 1), third = t.find('\n', second + 1);
        r.host = t.substr(0, first);
        r.workers = std::atoi(t.substr(first + 1, second - first - 1).c_str());
        r.problem = t.substr(second + 1, third - second - 1);
        r.setup = t.substr(third + 1);
        s.hosts.push_back(r.host);
    }
    return reports;
}

bool RankLink::shareVerdict(bool start) {
    State& s = *state;
    int verdict = start;
    if (s.size > 1)
        s.check(MPI_Bcast(&verdict, 1, MPI_INT, 0, s.comm), "MPI_Bcast");
    return verdict != 0;
}

std::chrono::milliseconds RankLink::pollInterval() const { return MessagePollInterval; }

StopRequest RankLink::serve(GameSchedule& schedule) {
    State& s = *state;
    StopRequest stop;
    if (s.size == 1)
        return stop;
    for (Message m; s.receive(MPI_ANY_SOURCE, m);) {
        if (m.tag == RecordTag)
            schedule.finished(leadingValue<std::int64_t>(m.bytes), m.bytes.substr(sizeof(std::int64_t)));
        else if (m.tag == AskTag)
            s.asked[std::size_t(m.source)] += leadingValue<std::int64_t>(m.bytes);
        else if (m.tag == StopTag)
            stop = {leadingValue<int>(m.bytes), m.source};
    }
    for (int r = 1; r < s.size; ++r)
        if (std::int64_t& asked = s.asked[std::size_t(r)]; asked > 0)
            if (const std::vector<std::int64_t> games = schedule.claimNow(asked); !games.empty()) {
                asked -= std::int64_t(games.size());
                s.send(r, GamesTag, bytesOf(games.data(), games.size()));
            }
    s.pollSends();
    return stop;
}

std::vector<std::string> RankLink::endRun() {
    State& s = *state;
    if (s.size == 1)
        return {};
    s.ending = true;
    for (int r = 1; r < s.size; ++r)
        s.send(r, EndTag, "");
    // Records and requests still on their way are taken and dropped, so that every send ends.
    std::vector<bool> answered(std::size_t(s.size), false);
    int answers = 1;
    const auto deadline = std::chrono::steady_clock::now() + EndAnswerWait;
    while (answers < s.size && std::chrono::steady_clock::now() < deadline) {
        for (Message m; s.receive(MPI_ANY_SOURCE, m);)
            if (m.tag == LastTag && !answered[std::size_t(m.source)]) {
                answered[std::size_t(m.source)] = true;
                ++answers;
            }
        std::this_thread::sleep_for(MessagePollInterval);
    }
    std::vector<std::string> lost;
    for (int r = 1; r < s.size; ++r)
        if (!answered[std::size_t(r)])
            lost.push_back("rank " + std::to_string(r) + " on " + s.hosts[std::size_t(r)]);
    if (lost.empty()) {
        s.ending = false;
        s.finishSends();
    }
    return lost;
}

int RankLink::follow(const GeneratorSettings& settings, const Eval::NNUE::NetworkChoice& network) {
    State& s = *state;
    AssignedGames& games = s.games;
    std::vector<std::thread> workers = startWorkers(settings, network, games);
    const std::int64_t toHold = GamesHeldPerWorker * settings.workers;
    std::int64_t asked = 0;  // asked for and not yet handed out
    int stopSignal = 0;
    std::chrono::steady_clock::time_point leaderDeadline;  // for the end message, once stopped
    for (bool ended = false; !ended;) {
        for (auto& [game, record] : games.takeFinished(MessagePollInterval))
            s.send(0, RecordTag, bytesOf(&game, 1) + record);
        if (const std::int64_t more = toHold - games.held() - asked; more > 0) {
            s.send(0, AskTag, bytesOf(&more, 1));
            asked += more;
        }
        for (Message m; !ended && s.receive(0, m);) {
            if (m.tag == GamesTag) {
                std::vector<std::int64_t> handed(m.bytes.size() / sizeof(std::int64_t));
                std::memcpy(handed.data(), m.bytes.data(), m.bytes.size());
                asked -= std::int64_t(handed.size());
                games.assign(handed);
            }
            ended = m.tag == EndTag;
        }
        if (const int signal = StopSignal::received(); signal && !stopSignal) {
            stopSignal = signal;
            s.send(0, StopTag, bytesOf(&signal, 1));
            leaderDeadline = std::chrono::steady_clock::now() + EndAnswerWait;
        }
        if (stopSignal && std::chrono::steady_clock::now() > leaderDeadline)
            leaderLost(s.rank);
        s.pollSends();
    }
    // After a complete run the workers wait for games that will not come; after a stop they
    // may be in the middle of one, which is dropped.
    const bool idle = games.held() == 0;
    games.stop();
    for (std::thread& worker : workers)
        idle ? worker.join() : worker.detach();
    s.send(0, LastTag, "");
    s.finishSends();
    return stopSignal ? StopSignal::exitStatus(stopSignal) : 0;
}

void RankLink::finish() {
    State& s = *state;
    if (!s.joined)
        return;
    MPI_Comm_free(&s.comm);
    MPI_Finalize();
    s.joined = false;
}
