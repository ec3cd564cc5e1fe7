// The protocol's text of the search's reports: `info` lines, `bestmove`, perft counts, the
// messages of the evaluation and of the tables.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "search/search_listener.h"

// "cp N" for ordinary values, "mate N" (moves, negative when being mated) near mate.
std::string scoreText(Value v);

// " wdl W D L".
std::string wdlText(const WinDrawLoss& wdl);

// One `info depth ... pv ...` line, without its newline.
std::string pvLineText(const PvLine& line);

// Writes each report as protocol text, a whole report at a time under the output lock, and
// flushes it: the other side waits for these lines. Damaged tables are told on `errors`.
class ProtocolListener final : public SearchListener {
public:
    // `onEngineFailure` runs once a failure that leaves the engine unable to search (a needed
    // network missing) has been written: its owner decides what follows.
    ProtocolListener(std::ostream& out, std::ostream& errors, std::function<void()> onEngineFailure = nullptr)
        : out(out), errors(errors), onEngineFailure(std::move(onEngineFailure)) {}

    void onPvLines(const std::vector<PvLine>& lines) override;
    void onNoLegalMoves(Value score) override;
    void onCurrentMove(const CurrentMove& current) override;
    void onBestMove(const BestMove& best) override;
    void onPerftMove(Move move, std::uint64_t count, bool chess960) override;
    void onPerftTotal(std::uint64_t total, bool stopped) override;
    void onPerftRefused(Depth depth, Depth maxDepth) override;
    void onEvaluationInUse(bool network, const std::string& evalFile) override;
    void onNetworkMissing(const std::string& evalFile, const std::string& why) override;
    void onTablebasesFound(std::size_t count) override;
    void onDamagedTable(const std::string& path, Tablebases::TableDamage damage) override;

private:
    void write(const std::string& text);

    std::ostream& out;
    std::ostream& errors;
    std::function<void()> onEngineFailure;
};

// The listener of the engine's table loads: the protocol on standard output, damaged tables on
// standard error. (Searches report to their command loop's own listener.)
ProtocolListener& standardOutputListener();
