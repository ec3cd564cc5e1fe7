// The messages between the ranks of a cluster run (cluster build only). Every call is
// non-blocking underneath: a wait polls and sleeps between polls, so a waiting rank leaves its
// core to the search. An MPI failure ends the run with one line from the rank that saw it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Cluster {

// Rank 0 sends `line` to every rank; every other rank waits for rank 0's next line and gets it
// in `line`. Lines arrive in the order rank 0 sent them.
void shareCommandLine(std::string& line);

// One round of the search's exchange, started on every rank: the sums of a few counters and
// every rank's block of bytes gathered on every rank. Rounds on one rank follow each other;
// every rank runs the same number of them.
class ExchangeRound {
public:
    ExchangeRound();
    ~ExchangeRound();
    ExchangeRound(const ExchangeRound&) = delete;
    ExchangeRound& operator=(const ExchangeRound&) = delete;

    // `sums` gets the sums of `counters` over the ranks, `gathered` (size() * bytes) every
    // rank's `block` in rank order. All four buffers must stay until the round is finished.
    void start(const std::int64_t* counters, std::int64_t* sums, int count, const void* block, void* gathered,
               int bytes);
    // Whether the round started last has finished (true when none is running).
    bool finished();

private:
    struct Requests;
    std::unique_ptr<Requests> requests;
};

}  // namespace Cluster
