// The static evaluation of the search: the choice between the classical evaluation and the
// network, damping by the fifty-move counter, and the `eval` breakdown.
#include "eval/evaluate.h"

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <utility>

#include "eval/eval_caches.h"
#include "eval/eval_trace.h"
#include "eval/piece_square_table.h"
#include "eval/square_geometry.h"
#include "nnue/nnue.h"

Value Eval::evaluate(const Position& pos, EvalCaches& caches) {
    Value v;

    if (!caches.network)
        v = classicalValue(pos, caches);
    else {
        // Past a hundred plies the value below is a draw whatever is chosen; the cap keeps the
        // products in range however far a long move list has pushed the counter.
        int r50 = 16 + std::min(pos.halfmoveClock(), 100);
        int npm = pos.nonPawnMaterial();
        int pawns = pos.count(White, Pawn) + pos.count(Black, Pawn);
        int psqEg = std::abs(egValue(psq(pos, caches.placementSums)));
        int classicalThreshold = (682 + npm / 64) * r50;
        bool sampled = (pos.owner()->nodes.load(std::memory_order_relaxed) & 11) == 0;

        auto networkValue = [&] {
            const Value raw = NNUE::evaluate(*caches.network, pos, caches.accumulators, caches.refreshCache);
            return Value(raw * networkMaterialScale(npm, pawns) / 1024 + Tempo);
        };

        if ((npm <= 2551 && pawns <= 1) || pos.hasInsufficientMaterial())
            v = classicalValue(pos, caches);  // endgame knowledge decides these, and dead draws
        else if (psqEg * 16 > classicalThreshold) {
            v = classicalValue(pos, caches);
            // A classical verdict close to balance is left to the network.
            if (std::abs(v) * 16 < 176 * r50 ||
                (oppositeBishops(pos) && std::abs(v) * 16 < classicalThreshold && sampled))
                v = networkValue();
        } else if (psqEg > 31 && sampled)
            v = classicalValue(pos, caches);
        else
            v = networkValue();
    }

    // Past a hundred plies the counter would flip the sign; the value is a draw there.
    v = Value(v * std::max(100 - pos.halfmoveClock(), 0) / 100);
    return std::clamp(v, -EvalLimit, EvalLimit);
}

namespace {

double inPawns(int v) { return double(v) / double(PawnValueEg); }

std::string scoreCell(Score s) {
    std::ostringstream os;
    // The width lapses after one output and is set again for the second number; fixed and
    // precision persist.
    os << std::fixed << std::setprecision(2) << std::setw(5) << inPawns(mgValue(s)) << " " << std::setw(5)
       << inPawns(egValue(s));
    return os.str();
}

std::string termRow(const Eval::EvalTrace& trace, const char* label, int term) {
    const Score* scores = trace.scores[term];
    bool wholePosition = term == Eval::TraceMaterial || term == Eval::TraceImbalance ||
                         term == Eval::TraceWinnable || term == Eval::TraceTotal;
    std::string row = label;
    // The dashes are eleven characters wide, like a scoreCell of two five-wide numbers, which
    // keeps the columns aligned.
    row += wholePosition ? " ----  ----" : scoreCell(scores[White]);
    row += " | ";
    row += wholePosition ? " ----  ----" : scoreCell(scores[Black]);
    row += " | " + scoreCell(scores[White] - scores[Black]) + "\n";
    return row;
}

std::string whiteSideLine(const char* label, const Position& pos, Value v) {
    std::ostringstream os;
    os << label << std::fixed << std::setprecision(2) << inPawns(pos.sideToMove() == White ? v : -v)
       << " (white side)\n";
    return os.str();
}

}  // namespace

std::string Eval::traceEvaluation(const Position& pos, EvalCaches& caches) {
    if (pos.checkers())
        return "Final evaluation: none (in check)";

    // Must precede the evaluations below, which all read these caches.
    caches.contempt = ScoreZero;
    caches.startLine(pos);
    EvalTrace trace{};
    Value v = tracedClassicalValue(pos, caches, trace);

    const char* Rule = " ------------+-------------+-------------+------------\n";
    std::string text = "     Term    |    White    |    Black    |    Total   \n";
    text += "             |   MG    EG  |   MG    EG  |   MG    EG \n";
    text += Rule;
    static constexpr std::pair<const char*, int> Rows[] = {
        {"    Material | ", TraceMaterial}, {"   Imbalance | ", TraceImbalance}, {"       Pawns | ", Pawn},
        {"     Knights | ", Knight},        {"     Bishops | ", Bishop},        {"       Rooks | ", Rook},
        {"      Queens | ", Queen},         {"    Mobility | ", TraceMobility}, {" King safety | ", King},
        {"     Threats | ", TraceThreats},  {"      Passed | ", TracePassed},   {"       Space | ", TraceSpace},
        {"    Winnable | ", TraceWinnable}};
    for (const auto& [label, term] : Rows)
        text += termRow(trace, label, term);
    text += Rule;
    text += termRow(trace, "       Total | ", TraceTotal);

    text += whiteSideLine("\nClassical evaluation: ", pos, v);
    // This is the network's raw output, without the material scale, tempo or fifty-move damping
    // that evaluate applies.
    if (caches.network)
        text += whiteSideLine("\nNNUE evaluation:      ", pos,
                              NNUE::evaluate(*caches.network, pos, caches.accumulators, caches.refreshCache));
    text += whiteSideLine("\nFinal evaluation:     ", pos, evaluate(pos, caches));
    return text;
}
