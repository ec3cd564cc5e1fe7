// The registry's record of one tablebase file and the decoding records of its sections.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "board/types.h"
#include "tablebases/encoding_tables.h"
#include "tablebases/table_file.h"

namespace Tablebases {

enum TableKind : int { WdlKind, DtzKind };

// The letters of table codes such as "KRPvKR", by piece type.
constexpr char KindLetters[] = " PNBRQK";

enum SectionFlags : std::uint8_t {
    StoresSideToMove = 1,
    HasValueMap = 2,
    WinPlies = 4,
    LossPlies = 8,
    WideValueMap = 16,
    SingleValue = 128,
};

struct TableSection {
    std::uint8_t flags = 0;
    std::uint8_t maxSymbolLength = 0;
    std::uint8_t minSymbolLength = 0;  // the value itself in a single-value section
    std::uint32_t blockCount = 0;
    std::uint64_t blockSize = 0;
    std::uint64_t span = 0;
    const std::uint8_t* lowestSymbols = nullptr;
    const std::uint8_t* pairs = nullptr;
    const std::uint8_t* blockLengths = nullptr;
    std::uint32_t blockLengthCount = 0;
    const std::uint8_t* sparseIndex = nullptr;
    std::uint64_t sparseIndexCount = 0;
    const std::uint8_t* data = nullptr;
    std::vector<std::uint64_t> codeBase;
    std::vector<std::uint8_t> symbolLength;

    Piece pieces[MaxTablePieces] = {};
    std::uint64_t groupIndex[MaxTablePieces + 1] = {};
    int groupLength[MaxTablePieces + 1] = {};
    std::uint16_t mapIndex[4] = {};
    std::uint16_t mapLength[4] = {};  // entries of each value map, so damaged values stay inside it

    const std::uint8_t* fileEnd = nullptr;  // decoding never reads at or past it

    // The two halves of a symbol's pair, 12 bits each; a right half of 0xFFF marks a literal.
    int leftSymbol(int sym) const { return pairs[3 * sym] | (pairs[3 * sym + 1] & 15) << 8; }
    int rightSymbol(int sym) const { return pairs[3 * sym + 1] >> 4 | pairs[3 * sym + 2] << 4; }
};

// What the material alone says about a table; its WDL and DTZ files share it.
struct TableShape {
    Key key = 0;   // the stronger side as white
    Key key2 = 0;  // colours exchanged
    int pieceCount = 0;
    bool hasPawns = false;
    bool hasUniquePieces = false;
    std::uint8_t pawnCount[2] = {};  // leading colour, other colour
};

template <TableKind Kind>
struct TableRecord : TableShape {
    static constexpr int Sides = Kind == WdlKind ? 2 : 1;

    std::atomic<bool> ready{false};
    const std::uint8_t* baseAddress = nullptr;  // null while unmapped, missing or rejected
    const std::uint8_t* valueMap = nullptr;
    MappedFile mapping;

    TableSection sections[Sides][4];
};

using WdlTable = TableRecord<WdlKind>;
using DtzTable = TableRecord<DtzKind>;

}  // namespace Tablebases
