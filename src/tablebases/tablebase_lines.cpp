// The tablebase result lines of the `d` board picture.
#include <iomanip>
#include <sstream>

#include "tablebases/tablebases.h"

namespace Tablebases {

namespace {

// Probes a copy of the position for its win/draw/loss score and its DTZ, then prints each result
// beside the state its probe returned. The two helpers turn those numbers into words, with "None"
// for a number they do not know.
const char* wdlWord(int wdl) {
    switch (wdl) {
    case WdlLoss: return "Loss";
    case WdlBlessedLoss: return "Blessed loss";
    case WdlDraw: return "Draw";
    case WdlCursedWin: return "Cursed win";
    case WdlWin: return "Win";
    default: return "None";
    }
}

const char* stateWord(int state) {
    switch (state) {
    case ProbeFailed: return "Failed";
    case ProbeOk: return "Success";
    case ProbeOpponentSide: return "Probed opponent side";
    case ProbeZeroingBestMove: return "Best move zeroes DTZ";
    default: return "None";
    }
}

}  // namespace

std::string tablebaseLines(Registry& registry, const Position& pos) {
    // With no tables found the largest size is 0, so a board with pieces on it gives empty text.
    if (pos.countAll() > registry.largestTableSize() || pos.canCastle(AnyCastling))
        return {};

    // Probing makes moves, so it works on a copy set up from the FEN.
    PositionState st;
    Position copy;
    copy.setFromFen(pos.toFen(), pos.chess960(), &st, pos.owner());
    ProbeState wdlState, dtzState;
    const WdlScore wdl = probeWdl(registry, copy, &wdlState);
    const int dtz = probeDtz(registry, copy, &dtzState);

    // The width of 4 only pads: "Win" gains one space, "Blessed loss" is printed whole.
    std::ostringstream lines;
    lines << "\nTablebases WDL: " << std::setw(4) << wdlWord(wdl) << " (" << stateWord(wdlState) << ")"
          << "\nTablebases DTZ: " << std::setw(4) << dtz << " (" << stateWord(dtzState) << ")";
    return lines.str();
}

}  // namespace Tablebases
