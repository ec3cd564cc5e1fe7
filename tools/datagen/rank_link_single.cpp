// The ordinary build's side of the ranks: one process, the leader. Under mpirun only the
// launcher's first process runs, so that a single file has a single writer.
#include <iostream>

#include "platform/launcher_environment.h"
#include "rank_link.h"

namespace {

// Only the signals need looking at between two records.
constexpr std::chrono::milliseconds SignalPollInterval(50);

}  // namespace

struct RankLink::State {
    bool extra = false;
};

RankLink::RankLink(int, char*[]) : state(std::make_unique<State>()) {
    const int processes = launcherProcessCount();
    if (processes == 1)
        return;
    state->extra = launcherProcessNumber() != 0;
    if (!state->extra)
        std::cerr << "datagen: this build has no cluster support (configure with -DCORVATINE_CLUSTER=ON): of the "
                  << processes << " processes mpirun started, this one runs alone and the others end\n";
}

RankLink::~RankLink() = default;

bool RankLink::extra() const { return state->extra; }
bool RankLink::isLeader() const { return true; }
int RankLink::rankCount() const { return 1; }

std::vector<RankReport> RankLink::gatherReports(const RankReport& own) { return {own}; }
bool RankLink::shareVerdict(bool start) { return start; }

std::chrono::milliseconds RankLink::pollInterval() const { return SignalPollInterval; }
StopRequest RankLink::serve(GameSchedule&) { return {}; }
std::vector<std::string> RankLink::endRun() { return {}; }

void RankLink::finish() {}
