// Looking up one position in its table: normalising the placement and computing its index.
#include "tablebases/probe_table.h"

#include <algorithm>

#include "tablebases/encoding_tables.h"
#include "tablebases/file_bytes.h"
#include "tablebases/registry.h"
#include "tablebases/section_decoder.h"

namespace Tablebases {

namespace {

// Turns a position into the index of its stored result and reads that result. probeTable finds and
// maps the table, views the board with the stronger side as white, puts the pieces in the
// section's order and mirrors the board until the first piece lies in a fixed region. The lead
// group's index and a combination number for each further group then add up to the index given to
// decodeSection. The order matters: the leading pawn's file selects the section, and the section's
// piece order decides which squares form the groups.
Square transposed(Square s) { return Square(((s >> 3) | (s << 3)) & 63); }

// The index of the leading group of a pawnless table, squares already normalised.
std::uint64_t leadingGroupIndex(const Square* squares, bool uniquePieces) {
    if (!uniquePieces)
        return std::uint64_t(KingPairIndex[TriangleIndex[squares[0]]][squares[1]]);
    // Each later square is lowered by one for every earlier piece on a smaller square, leaving 63
    // and then 62 choices. For b1, a1, c1 (1, 0, 2) a1 is 0 and a2 is 2, so the index is (0 * 63 +
    // 0) * 62 + 2 - 2 = 0.
    const Square s0 = squares[0], s1 = squares[1], s2 = squares[2];
    const int a1 = s1 > s0;
    const int a2 = (s2 > s0) + (s2 > s1);
    if (!isOnDiagonal(s0))
        return (std::uint64_t(TriangleIndex[s0]) * 63 + s1 - a1) * 62 + s2 - a2;
    // The four cases follow on without gaps: 6 * 63 = 378 pairs, then (378 + 4 * 28) * 62 = 30380,
    // then 30380 + 4 * 196 = 31164.
    if (!isOnDiagonal(s1))
        return (378 + std::uint64_t(rankOf(s0)) * 28 + BelowDiagonalIndex[s1]) * 62 + s2 - a2;
    if (!isOnDiagonal(s2))
        return 30380 + std::uint64_t(rankOf(s0)) * 196 + (rankOf(s1) - a1) * 28 + BelowDiagonalIndex[s2];
    return 31164 + std::uint64_t(rankOf(s0)) * 42 + (rankOf(s1) - a1) * 6 + rankOf(s2) - a2;
}

// Plies to zeroing from a stored DTZ value.
int mapDtzValue(const DtzTable& table, const TableSection& section, int value, WdlScore wdl, ProbeState* result) {
    const std::uint8_t flags = section.flags;
    if (flags & HasValueMap) {
        const int map = wdl == WdlLoss ? 1 : wdl == WdlBlessedLoss ? 3 : wdl == WdlCursedWin ? 2 : 0;
        if (value >= section.mapLength[map]) {
            *result = ProbeFailed;
            return 0;
        }
        const std::size_t entry = std::size_t(section.mapIndex[map]) + std::size_t(value);
        value = flags & WideValueMap ? readWord(table.valueMap + 2 * entry) : table.valueMap[entry];
    }
    // Without the plies flag the table counts moves.
    if ((wdl == WdlWin && !(flags & WinPlies)) || (wdl == WdlLoss && !(flags & LossPlies)) ||
        wdl == WdlCursedWin || wdl == WdlBlessedLoss)
        value *= 2;
    // A win stored as 3 without WinPlies becomes 3 * 2 + 1 = 7.
    return value + 1;
}

template <TableKind Kind>
int probeTable(Registry& registry, const Position& pos, WdlScore wdl, ProbeState* result) {
    if (pos.pieces() == pos.pieces(King))
        return 0;

    TableRecord<Kind>* table = findTable<Kind>(registry, pos.materialKey());
    if (!table || !ensureMapped(registry, *table, pos)) {
        *result = ProbeFailed;
        return 0;
    }

    // The table holds the stronger side as white; symmetric material only white to move.
    const bool symmetricBlack = table->key == table->key2 && pos.sideToMove() == Black;
    const bool blackStronger = pos.materialKey() != table->key;
    const bool flip = symmetricBlack || blackStronger;
    const int flipColour = flip ? 8 : 0;
    const int flipSquares = flip ? 56 : 0;
    // 0 when the side to move plays the table's white. Symmetric material with black to move is
    // flipped, which gives 1 ^ 1 = 0.
    const int stm = int(flip) ^ int(pos.sideToMove());

    Square squares[MaxTablePieces];
    Piece pieces[MaxTablePieces];
    int count = 0;
    int leadCount = 0;
    int file = 0;
    Bitboard leadPawns = 0;
    if (table->hasPawns) {
        const Piece leadPawn = Piece(table->sections[0][0].pieces[0] ^ flipColour);
        leadPawns = pos.pieces(colorOf(leadPawn), Pawn);
        for (Bitboard b = leadPawns; b;) {
            squares[count] = Square(takeLowestSquare(b) ^ flipSquares);
            pieces[count++] = Piece(leadPawn ^ flipColour);
        }
        leadCount = count;
        int leader = 0;
        for (int i = 1; i < leadCount; ++i)
            if (PawnSquareRank[squares[i]] > PawnSquareRank[squares[leader]])
                leader = i;
        std::swap(squares[0], squares[leader]);
        // Files e to h fold onto d to a, so a leader on g (6) uses the section of b (1); the
        // squares themselves are mirrored further down.
        file = std::min(int(fileOf(squares[0])), 7 - int(fileOf(squares[0])));
    }

    if constexpr (Kind == DtzKind) {
        const TableSection& section = table->sections[0][file];
        // A DTZ section covers one side to move. Symmetric pawnless material is exempt, since
        // flipping has already made stm 0.
        if ((section.flags & StoresSideToMove) != stm && !(table->key == table->key2 && !table->hasPawns)) {
            *result = ProbeOpponentSide;
            return 0;
        }
    }

    for (Bitboard b = pos.pieces() ^ leadPawns; b;) {
        const Square s = takeLowestSquare(b);
        squares[count] = Square(s ^ flipSquares);
        pieces[count++] = Piece(pos.pieceOn(s) ^ flipColour);
    }

    const TableSection& section = table->sections[Kind == WdlKind ? stm % TableRecord<Kind>::Sides : 0][file];

    // Line the pieces up with the section's piece order.
    for (int i = leadCount; i < count - 1; ++i)
        for (int j = i + 1; j < count; ++j)
            if (pieces[j] == section.pieces[i]) {
                std::swap(pieces[i], pieces[j]);
                std::swap(squares[i], squares[j]);
                break;
            }

    if (fileOf(squares[0]) > FileD)
        for (int i = 0; i < count; ++i)
            squares[i] = flipFile(squares[i]);

    std::uint64_t index;
    if (table->hasPawns) {
        index = LeadPawnIndex[leadCount][squares[0]];
        std::stable_sort(squares + 1, squares + leadCount,
                         [](Square a, Square b) { return PawnSquareRank[a] < PawnSquareRank[b]; });
        // Each set of pawns gets its own sum: a3 leading h3 (numbered 44) gives 47 + 44 = 91, the
        // last index before a4's 92.
        for (int i = 1; i < leadCount; ++i)
            index += BinomialTable[i][PawnSquareRank[squares[i]]];
    } else {
        // Only without pawns may the ranks be mirrored or the board transposed, as pawns move in
        // one direction.
        if (rankOf(squares[0]) > Rank4)
            for (int i = 0; i < count; ++i)
                squares[i] = flipRank(squares[i]);
        for (int i = 0; i < section.groupLength[0]; ++i) {
            if (isOnDiagonal(squares[i]))
                continue;
            // The first piece off the diagonal decides; those before it lie on the diagonal, where
            // transposing changes nothing.
            if (isAboveDiagonal(squares[i]))
                for (int j = i; j < count; ++j)
                    squares[j] = transposed(squares[j]);
            break;
        }
        index = leadingGroupIndex(squares, table->hasUniquePieces);
    }

    // Further groups: combinations of the squares left over by the earlier groups.
    index *= section.groupIndex[0];
    // Pawns never stand on the first rank, so the other colour's pawns, which can only be group 1,
    // are numbered from a2 by taking 8 off.
    bool otherPawns = table->hasPawns && table->pawnCount[1] > 0;
    int groupStart = section.groupLength[0];
    for (int g = 1; section.groupLength[g]; ++g) {
        Square* group = squares + groupStart;
        const int length = section.groupLength[g];
        std::stable_sort(group, group + length);
        std::uint64_t n = 0;
        for (int i = 0; i < length; ++i) {
            int adjust = 0;
            for (int k = 0; k < groupStart; ++k)
                adjust += squares[k] < group[i];
            // Squares taken by earlier groups are skipped. With a1 and h8 taken, a group on c1 and
            // e1 (2 and 4) becomes 1 and 3, giving C(1,1) + C(3,2) = 4.
            n += BinomialTable[i + 1][group[i] - adjust - 8 * otherPawns];
        }
        otherPawns = false;
        index += n * section.groupIndex[g];
        groupStart += length;
    }

    const int value = decodeSection(section, index);
    if constexpr (Kind == WdlKind) {
        if (value < 0 || value > 4) {
            *result = ProbeFailed;
            return 0;
        }
        return value - 2;
    } else {
        if (value < 0) {
            *result = ProbeFailed;
            return 0;
        }
        return mapDtzValue(*table, table->sections[0][file], value, wdl, result);
    }
}

}  // namespace

WdlScore probeWdlTable(Registry& registry, const Position& pos, ProbeState* result) {
    return WdlScore(probeTable<WdlKind>(registry, pos, WdlDraw, result));
}

int probeDtzTable(Registry& registry, const Position& pos, WdlScore wdl, ProbeState* result) {
    return probeTable<DtzKind>(registry, pos, wdl, result);
}

}  // namespace Tablebases
