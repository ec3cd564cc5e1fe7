// The protocol's text of the search's reports.
#include "uci/search_report_text.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "board/move_text.h"
#include "nnue/nnue.h"
#include "platform/sync_output.h"

namespace {

constexpr int CentipawnsPerPawn = 100;

}  // namespace

// Below MateInMaxPly in size the score is scaled to hundredths of PawnValueEg; multiplying before
// dividing keeps the fraction of a pawn, and the division cuts towards zero. Past it, the distance
// from MateValue is halved into moves: MateValue - 3 gives (3 + 1) / 2 = "mate 2", -MateValue + 2
// gives "mate -1", and -MateValue itself "mate 0".
std::string scoreText(Value v) {
    std::ostringstream ss;
    if (std::abs(int(v)) < MateInMaxPly)
        ss << "cp " << int(v) * CentipawnsPerPawn / PawnValueEg;
    else
        ss << "mate " << (v > 0 ? (MateValue - v + 1) / 2 : (-MateValue - v) / 2);
    return ss.str();
}

// The leading blank lets pvLineText append this straight after the score.
std::string wdlText(const WinDrawLoss& wdl) {
    std::ostringstream ss;
    ss << " wdl " << wdl.win << " " << wdl.draw << " " << wdl.loss;
    return ss.str();
}

std::string pvLineText(const PvLine& line) {
    std::ostringstream ss;
    ss << "info depth " << line.depth << " seldepth " << line.selectiveDepth << " multipv " << line.multiPv
       << " score " << scoreText(line.score);
    if (line.wdl)
        ss << wdlText(*line.wdl);
    // An exact score adds no word here.
    ss << (line.bound == ScoreBound::Lower ? " lowerbound" : line.bound == ScoreBound::Upper ? " upperbound" : "");
    ss << " nodes " << line.nodes << " nps " << line.nodesPerSecond;
    if (line.hashfull)
        ss << " hashfull " << *line.hashfull;
    // The moves come last because their number varies: they run to the end of the line.
    ss << " tbhits " << line.tablebaseHits << " time " << line.time << " pv";
    for (Move m : line.pv)
        ss << " " << moveToText(m, line.chess960);
    return ss.str();
}

// Adds the final line end itself, so callers pass text without one. std::endl comes before Unlock
// so that the flush also happens under the lock.
void ProtocolListener::write(const std::string& text) {
    out << SyncOutput::Lock << text << std::endl << SyncOutput::Unlock;
}

// Joins the lines into one text so that a single write keeps other output from falling between
// them. Line ends go only between lines, as write supplies the last.
void ProtocolListener::onPvLines(const std::vector<PvLine>& lines) {
    std::string block;
    for (const PvLine& line : lines) {
        if (!block.empty())
            block += '\n';
        block += pvLineText(line);
    }
    write(block);
}

// A score of 0 reads "cp 0", and -MateValue, the side to move being mated already, reads "mate 0".
void ProtocolListener::onNoLegalMoves(Value score) { write("info depth 0 score " + scoreText(score)); }

void ProtocolListener::onCurrentMove(const CurrentMove& current) {
    write("info depth " + std::to_string(current.depth) + " currmove " + moveToText(current.move, current.chess960) +
          " currmovenumber " + std::to_string(current.number));
}

void ProtocolListener::onBestMove(const BestMove& best) {
    std::string text = "bestmove " + moveToText(best.best, best.chess960);
    // NoMove means there is no reply to ponder on, and the word is then left out altogether.
    if (best.ponder != NoMove)
        text += " ponder " + moveToText(best.ponder, best.chess960);
    write(text);
}

void ProtocolListener::onPerftMove(Move move, std::uint64_t count, bool chess960) {
    write(moveToText(move, chess960) + ": " + std::to_string(count));
}

// A stopped count is partial, so it is worded as an info string and cannot be taken for the full
// total.
void ProtocolListener::onPerftTotal(std::uint64_t total, bool stopped) {
    if (stopped)
        write("info string perft stopped: " + std::to_string(total) + " leaves counted below the moves listed");
    else
        write("\nNodes searched: " + std::to_string(total) + "\n");
}

void ProtocolListener::onPerftRefused(Depth depth, Depth maxDepth) {
    write("info string perft depth " + std::to_string(depth) + " refused: allowed 1 to " + std::to_string(maxDepth));
}

void ProtocolListener::onEvaluationInUse(bool network, const std::string& evalFile) {
    write(network ? "info string NNUE evaluation using " + evalFile + " enabled"
                  : "info string classical evaluation enabled");
}

// Each line repeats the prefix because the protocol is read line by line, yet all go out in one
// write and stay together. This method does not end the program itself: that is left to
// onEngineFailure, and without one it simply returns.
void ProtocolListener::onNetworkMissing(const std::string& evalFile, const std::string& why) {
    const std::string prefix = "info string ERROR: ";
    write(prefix + "If the UCI option \"Use NNUE\" is set to true, network evaluation parameters compatible with " +
          "the engine must be available.\n" + prefix + "The option is set to true, but the network file " + evalFile +
          " was not loaded: " + why + ".\n" + prefix +
          "The UCI option EvalFile might need to specify the full path, including the directory name, to the " +
          "network file.\n" + prefix + "The default network is built into the engine: set EvalFile back to " +
          Eval::NNUE::DefaultNetworkName + " to use it, or give the path of a network file.\n" + prefix +
          "The engine will be terminated now.");
    // Runs after write has flushed and released the lock, so the message is out even if the
    // callback ends the process.
    if (onEngineFailure)
        onEngineFailure();
}

void ProtocolListener::onTablebasesFound(std::size_t count) {
    write("info string Found " + std::to_string(count) + " tablebases");
}

// Takes the lock itself, since write is tied to `out` and this goes to `errors`.
void ProtocolListener::onDamagedTable(const std::string& path, Tablebases::TableDamage damage) {
    errors << SyncOutput::Lock
           << (damage == Tablebases::TableDamage::WrongSize ? "Corrupt tablebase file " : "Corrupted table in file ")
           << path << std::endl
           << SyncOutput::Unlock;
}

// The static is built on the first call. It has no failure callback, so a missing network is only
// reported through it.
ProtocolListener& standardOutputListener() {
    static ProtocolListener listener(std::cout, std::cerr);
    return listener;
}
