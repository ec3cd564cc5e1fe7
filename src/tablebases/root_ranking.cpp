// The search-wide probing settings that the root ranking writes before each search.
#include "tablebases/tablebases.h"

namespace Tablebases {

int tbCardinality = 0;
int tbProbeDepth = 0;
bool tbUseRule50 = true;
bool rootInTablebases = false;

}  // namespace Tablebases
