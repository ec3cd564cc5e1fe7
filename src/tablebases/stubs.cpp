// TEMPORARY stand-ins so that other subsystems link before the tablebase code exists.
// The tablebase work deletes this file.
#include "tablebases/tablebases.h"

namespace Tablebases {
int largestTableSize = 0;
int tbCardinality = 0;
int tbProbeDepth = 0;
bool tbUseRule50 = true;
bool rootInTablebases = false;
void init(const std::string&) {}
WdlScore probeWdl(Position&, ProbeState* result) { *result = ProbeFailed; return WdlDraw; }
int probeDtz(Position&, ProbeState* result) { *result = ProbeFailed; return 0; }
std::string tablebaseLines(const Position&) { return {}; }
}  // namespace Tablebases
