#include "search/info_output.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "board/move_text.h"
#include "search/thread.h"
#include "search/time_manager.h"
#include "search/transposition_table.h"
#include "tablebases/tablebases.h"

std::string scoreText(Value v) {
    std::ostringstream ss;
    if (std::abs(int(v)) < MateInMaxPly)
        ss << "cp " << int(v) * 100 / PawnValueEg;
    else
        ss << "mate " << (v > 0 ? (MateValue - v + 1) / 2 : (-MateValue - v) / 2);
    return ss.str();
}

int winRate(Value v, int ply) {
    // A logistic curve whose centre (the value of even chances) and width are cubics in the
    // game's progress, so the same value means different chances early and late.
    double m = std::min(ply, 240) / 64.0;
    double a = ((-8.24404295 * m + 64.23892342) * m - 95.73056462) * m + 153.86478679;
    double b = ((-3.37154371 * m + 28.44489198) * m - 56.67657741) * m + 72.05858751;
    double x = std::clamp(double(int(v) * 100) / int(PawnValueEg), -1000.0, 1000.0);  // centipawns
    return int(0.5 + 1000 / (1 + std::exp((a - x) / b)));
}

std::string wdlText(Value v, int ply) {
    int win = winRate(v, ply);
    int loss = winRate(-v, ply);
    std::ostringstream ss;
    ss << " wdl " << win << " " << 1000 - win - loss << " " << loss;
    return ss.str();
}

std::string pvLines(const Thread& thread, Depth depth, Value alpha, Value beta) {
    const Position& rootPos = thread.rootPosition;
    const RootMoves& rootMoves = thread.rootMoves;
    const std::uint64_t nodes = Threads.totalNodes();
    const TimePoint elapsed = Time.elapsed(nodes) + 1;  // never zero: it divides below
    const std::size_t lines = std::min(std::size_t(Threads.options().multiPv), rootMoves.size());
    const std::uint64_t tbHits =
        Threads.totalTablebaseHits() + (Threads.tablebases.rootInTablebases ? rootMoves.size() : 0);

    std::ostringstream ss;
    for (std::size_t i = 0; i < lines; ++i) {
        const RootMove& rm = rootMoves[i];
        const bool updated = rm.score != -InfiniteValue;
        // A move not reached yet at depth 1 has nothing to show.
        if (depth == 1 && !updated && i > 0)
            continue;

        const Depth d = updated ? depth : std::max(1, depth - 1);
        Value v = updated ? rm.score : rm.previousScore;
        if (v == -InfiniteValue)
            v = DrawValue;
        const bool tb = Threads.tablebases.rootInTablebases && std::abs(int(v)) < MateInMaxPly;
        if (tb)
            v = rm.tbScore;

        if (ss.tellp() > 0)
            ss << "\n";
        ss << "info depth " << d << " seldepth " << rm.selectiveDepth << " multipv " << i + 1 << " score "
           << scoreText(v);
        if (Threads.options().showWdl)
            ss << wdlText(v, rootPos.gamePly());
        if (!tb && i == thread.multiPvIndex)
            ss << (v >= beta ? " lowerbound" : v <= alpha ? " upperbound" : "");
        ss << " nodes " << nodes << " nps " << nodes * 1000 / elapsed;
        if (elapsed > 1000)
            ss << " hashfull " << TT.hashfull();
        ss << " tbhits " << tbHits << " time " << elapsed << " pv";
        for (Move m : rm.pv)
            ss << " " << moveToText(m, rootPos.chess960());
    }
    return ss.str();
}
