// The ranks of a run that mpirun started (cluster build): rank 0, the leader, hands out the
// game indices, gathers the finished records and alone writes the file; every rank plays games
// with workers of its own. Without mpirun, or in the ordinary build, the process is the leader
// and the only rank, and every call below is trivial.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "game_schedule.h"
#include "generator_settings.h"
#include "nnue/nnue.h"

// What one rank brings to a run, told to the leader before anything is written.
struct RankReport {
    std::string host;
    int workers = 0;
    std::string problem;  // what keeps the rank from playing; empty when nothing does
    std::string setup;    // what its games depend on besides the settings (see run_setup.h)
};

// The signal that stopped a run and the rank it reached.
struct StopRequest {
    int signal = 0;  // 0: none
    int rank = 0;
};

class RankLink {
public:
    // Joins the other ranks when mpirun started this process. In the ordinary build under
    // mpirun the launcher's first process says that it runs alone and the others are `extra`.
    RankLink(int argc, char* argv[]);
    ~RankLink();
    RankLink(const RankLink&) = delete;
    RankLink& operator=(const RankLink&) = delete;

    bool extra() const;
    bool isLeader() const;
    int rankCount() const;

    // Every rank's report with its host, in rank order, on the leader; nothing on the others.
    std::vector<RankReport> gatherReports(const RankReport& own);
    // The leader's verdict on the start, given to every rank.
    bool shareVerdict(bool start);

    // How long the leader waits for the next record before it looks at the other ranks again.
    std::chrono::milliseconds pollInterval() const;
    // The leader, between two records: takes the games the other ranks finished into the
    // schedule and hands out the games they asked for.
    StopRequest serve(GameSchedule& schedule);
    // The leader, once the run is over (complete or stopped): tells the other ranks to end and
    // waits a moment for their answers. The ranks that gave none ended unexpectedly: "rank N on HOST".
    std::vector<std::string> endRun();

#ifdef CORVATINE_CLUSTER
    // A rank other than the leader (cluster build only): plays the games the leader hands out
    // until it ends the run; the rank's exit status.
    int follow(const GeneratorSettings& settings, const Eval::NNUE::NetworkChoice& network);
#endif

    // Leaves the ranks after an orderly end.
    void finish();

private:
    struct State;
    std::unique_ptr<State> state;
};
