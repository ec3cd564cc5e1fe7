// Everything the classical evaluation derives from the pawns alone, cached per thread under
// the pawn key, plus each side's king shelter, cached lazily per king square and castling rights.
#pragma once

#include "board/position.h"

constexpr std::size_t PawnCacheEntries = 131072;

struct PawnEntry {
    Key key;
    Score scores[ColorCount];
    Bitboard passedPawns[ColorCount];
    Bitboard pawnAttacks[ColorCount];
    Bitboard pawnAttackSpan[ColorCount];
    Square kingSquares[ColorCount];
    Score kingSafetyScore[ColorCount];
    int castlingRights[ColorCount];
    int blockedCount;

    // Shelter and storm of Us's king, recomputed when its square or castling rights changed.
    template <Color Us>
    Score kingSafety(const Position& pos) {
        return kingSquares[Us] == pos.kingSquare(Us) && castlingRights[Us] == pos.castlingRights(Us)
                   ? kingSafetyScore[Us]
                   : computeKingSafety<Us>(pos);
    }

    // Shelter and storm of Us's king as if it stood on ksq.
    template <Color Us>
    Score evaluateShelter(const Position& pos, Square ksq) const;

private:
    template <Color Us>
    Score computeKingSafety(const Position& pos);
};

struct PawnTable {
    PawnEntry entries[PawnCacheEntries];
};

// The table's entry for the position's pawns, computed on a miss.
PawnEntry& probePawns(const Position& pos, PawnTable& table);
