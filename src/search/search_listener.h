// What a search reports, as records: the lines of its iterations, the root move it is on, its
// best and ponder move, the counts of a perft, and what the evaluation and the tables it
// loads have to say. The layer that starts a search supplies the listener: the protocol writes
// the records as text, tests and tools keep or ignore them. The search calls it from its main
// thread once per report, never per node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/types.h"
#include "nnue/network_reporter.h"
#include "platform/clock.h"
#include "tablebases/tablebase_reporter.h"

// Whether a line's score is exact or only a bound left by a window that failed high or low.
enum class ScoreBound { Exact, Lower, Upper };

// Chances in per mille for the side to move at the root; the three add up to 1000.
struct WinDrawLoss {
    int win, draw, loss;
};

// One MultiPV line of an iteration. Moves are written in Chess960 form when `chess960` is set.
struct PvLine {
    Depth depth = 0;
    int selectiveDepth = 0;
    std::size_t multiPv = 1;  // 1 for the best line
    Value score = DrawValue;
    ScoreBound bound = ScoreBound::Exact;
    std::optional<WinDrawLoss> wdl;  // only when asked for
    std::uint64_t nodes = 0;
    std::uint64_t nodesPerSecond = 0;
    std::optional<int> hashfull;  // per mille, only once the search has run a while
    std::uint64_t tablebaseHits = 0;
    TimePoint time = 0;  // milliseconds since the search started
    std::vector<Move> pv;
    bool chess960 = false;
};

// The root move the main thread is on, numbered from 1 across the MultiPV lines.
struct CurrentMove {
    Depth depth = 0;
    Move move = NoMove;
    int number = 0;
    bool chess960 = false;
};

// The move the search settles on (NoMove when the root has none) and the expected reply
// (NoMove when there is none to suggest).
struct BestMove {
    Move best = NoMove;
    Move ponder = NoMove;
    bool chess960 = false;
};

class SearchListener : public Eval::NNUE::NetworkReporter, public Tablebases::TablebaseReporter {
public:
    virtual ~SearchListener() = default;

    // An iteration's lines, best first, or (in a long search) the lines after a fail high or low.
    virtual void onPvLines(const std::vector<PvLine>& lines) = 0;
    // The root has no legal move: the search reports only the mate or draw value.
    virtual void onNoLegalMoves(Value score) = 0;
    virtual void onCurrentMove(const CurrentMove& current) = 0;
    // Always the last report of a search.
    virtual void onBestMove(const BestMove& best) = 0;

    // A perft: one count per root move in generation order, then the total; `stopped` tells
    // that the count was cut short (the move being counted has no count).
    virtual void onPerftMove(Move move, std::uint64_t count, bool chess960) = 0;
    virtual void onPerftTotal(std::uint64_t total, bool stopped) = 0;
    virtual void onPerftRefused(Depth depth, Depth maxDepth) = 0;
};
