// The protocol's text of the search's reports: `info` lines, `bestmove`, perft counts.
#pragma once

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
// flushes it: the other side waits for these lines.
class ProtocolListener final : public SearchListener {
public:
    explicit ProtocolListener(std::ostream& out) : out(out) {}

    void onPvLines(const std::vector<PvLine>& lines) override;
    void onNoLegalMoves(Value score) override;
    void onCurrentMove(const CurrentMove& current) override;
    void onBestMove(const BestMove& best) override;
    void onPerftMove(Move move, std::uint64_t count, bool chess960) override;
    void onPerftTotal(std::uint64_t total, bool stopped) override;
    void onPerftRefused(Depth depth, Depth maxDepth) override;

private:
    void write(const std::string& text);

    std::ostream& out;
};

// The listener of the engine's searches: the protocol on standard output.
ProtocolListener& standardOutputListener();
