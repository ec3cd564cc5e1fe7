// PLACEHOLDER: the evaluation task replaces this with the real pawn-structure cache.
#pragma once
struct PawnTable {};
