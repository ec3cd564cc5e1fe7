#include "eval/eval_caches.h"

#include <cstring>

EvalCaches::EvalCaches() {
    std::memset(static_cast<void*>(&materialTable), 0, sizeof(materialTable));
    std::memset(static_cast<void*>(&pawnTable), 0, sizeof(pawnTable));
    // The board warms the material entry of a new material key as soon as a capture makes it.
    materialCacheBase = reinterpret_cast<const char*>(materialTable.entries);
    materialEntrySize = sizeof(MaterialEntry);
}
