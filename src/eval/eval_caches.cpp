// Empty material and pawn caches.
#include "eval/eval_caches.h"

#include <cstring>

EvalCaches::EvalCaches() {
    std::memset(static_cast<void*>(&materialTable), 0, sizeof(materialTable));
    std::memset(static_cast<void*>(&pawnTable), 0, sizeof(pawnTable));
}
