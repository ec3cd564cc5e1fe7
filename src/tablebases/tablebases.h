// Syzygy endgame tablebases: registry, probing, and the settings a search probes with.
#pragma once

#include <memory>
#include <string>

#include "board/position.h"
#include "tablebases/tablebase_reporter.h"

namespace Tablebases {

enum WdlScore : int { WdlLoss = -2, WdlBlessedLoss = -1, WdlDraw = 0, WdlCursedWin = 1, WdlWin = 2 };
enum ProbeState : int { ProbeFailed = 0, ProbeOk = 1, ProbeOpponentSide = -1, ProbeZeroingBestMove = 2 };

// The tables one engine found, mapped as its searches first probe them. Probes from several
// threads may run at once; init only while none runs.
struct Registry {
    Registry();
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    int largestTableSize() const;  // pieces of the largest table found, 0 when none

    struct Tables;                  // known to registry.cpp only
    std::unique_ptr<Tables> tables;
};

// Forgets all tables and registers those found in the directories of the path list (separated by
// ";" or ":"; "<empty>" or empty text: none), reporting how many were found when there was a
// path to look in. Files are mapped on their first probe; damaged ones are reported then to
// `reporter`, which must outlive the tables.
void init(Registry& registry, const std::string& paths, TablebaseReporter& reporter);

// Both need no castling rights and at most largestTableSize pieces; the position is restored.
WdlScore probeWdl(Registry& registry, Position& pos, ProbeState* result);
int probeDtz(Registry& registry, Position& pos, ProbeState* result);

// The DTZ of a position whose best move zeroes the fifty-move counter.
constexpr int dtzBeforeZeroing(WdlScore wdl) {
    return wdl == WdlWin ? 1 : wdl == WdlCursedWin ? 101 : wdl == WdlBlessedLoss ? -101 : wdl == WdlLoss ? -1 : 0;
}

// How a search probes, as the root ranking leaves it: positions of fewer than `cardinality`
// pieces, or of exactly that many at `probeDepth` or deeper, with the fifty-move rule or not.
// `rootInTablebases` tells that the root moves were ranked by the tables.
struct ProbeSettings {
    int cardinality = 0;
    int probeDepth = 0;
    bool useRule50 = true;
    bool rootInTablebases = false;
};

// The two tablebase lines of the `d` picture, or empty text when they do not apply.
std::string tablebaseLines(Registry& registry, const Position& pos);

}  // namespace Tablebases
