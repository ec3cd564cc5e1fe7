// A single lookup of a position in its table, without the capture search around it.
#pragma once

#include "board/position.h"
#include "tablebases/tablebases.h"

namespace Tablebases {

// The stored WDL result; state failed (result draw) when the table is missing or damaged.
WdlScore probeWdlTable(Registry& registry, const Position& pos, ProbeState* result);

// The stored DTZ distance (plies, unsigned) for a position of the given WDL result; state
// opponent side (result 0) when the table holds only the other side to move.
int probeDtzTable(Registry& registry, const Position& pos, WdlScore wdl, ProbeState* result);

}  // namespace Tablebases
