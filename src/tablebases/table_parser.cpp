// Parsing a mapped table file's header, pieces and sections.
#include "tablebases/table_parser.h"

#include <algorithm>
#include <cstring>

#include "tablebases/file_bytes.h"

namespace Tablebases {

namespace {

// Turns a mapped table file into sections that decodeSection can read, checking sizes and
// cross-references on the way. The sections keep pointers into the file's bytes, so the mapping
// must outlive them. One cursor runs through the file in its stored order, and each stage needs
// the one before: the piece lists give the groups, the groups give the table size, and that size
// tells how many sparse index entries to step over. The first failed check ends the parse and
// leaves the sections partly filled.
constexpr std::uint8_t WdlMagic[4] = {0x71, 0xE8, 0x23, 0x5D};
constexpr std::uint8_t DtzMagic[4] = {0xD7, 0x66, 0x0C, 0xA5};

// A cursor over the file that turns every read past its end into a failure.
class FileReader {
public:
    FileReader(const std::uint8_t* file, std::size_t size) : base(file), length(size) {}

    bool ok() const { return good; }
    std::size_t offset() const { return at; }
    const std::uint8_t* here() const { return base + at; }
    const std::uint8_t* end() const { return base + length; }

    // Compares with the bytes left instead of adding to the offset, so a huge count cannot
    // overflow; `at` never passes `length`, so the subtraction cannot wrap. A failure sticks:
    // later calls return false even for counts that would fit.
    bool has(std::uint64_t bytes) {
        if (bytes > length - at)
            good = false;
        return good;
    }
    void skip(std::uint64_t bytes) {
        if (has(bytes))
            at += std::size_t(bytes);
    }
    // Rounds the offset from the file's start, not the address: with a boundary of 64, 70 becomes
    // 128 and 64 stays.
    void align(std::size_t boundary) {
        std::size_t next = (at + boundary - 1) / boundary * boundary;
        if (next > length)
            good = false;
        else
            at = next;
    }
    // Gives zero after a failure, so a caller may read several fields and test ok() once.
    std::uint8_t byte() {
        if (!has(1))
            return 0;
        return base[at++];
    }
    std::uint16_t word() {
        if (!has(2))
            return 0;
        std::uint16_t v = readWord(here());
        at += 2;
        return v;
    }

private:
    const std::uint8_t* base;
    std::size_t length;
    std::size_t at = 0;
    bool good = true;
};

// The material of the table with the stronger side as white, for checking a section's pieces.
struct TableMaterial {
    int counts[PieceCount] = {};
    // The colour whose pawns come first in the piece lists; stays White without pawns.
    Color leadingColour = White;
};

// Letters before the "v" count as white, those after it as black: "KRPvKR" gives white a king,
// rook and pawn, black a king and rook.
TableMaterial materialOf(const std::string& code) {
    TableMaterial material;
    Color c = White;
    for (char letter : code) {
        if (letter == 'v') {
            c = Black;
            continue;
        }
        // The search skips the first entry but the distance is taken from the array's start, so it
        // equals the piece type.
        if (const char* found = std::strchr(KindLetters + 1, letter))
            material.counts[makePiece(c, PieceType(found - KindLetters))]++;
    }
    const int whitePawns = material.counts[WhitePawn], blackPawns = material.counts[BlackPawn];
    // The side with fewer pawns leads, provided it has any; a tie leaves White. KPPvKP is led by
    // black, KPPvK by white.
    if (blackPawns && (!whitePawns || blackPawns < whitePawns))
        material.leadingColour = Black;
    return material;
}

// Groups of equal pieces and their multipliers; false if the order numbers do not fit them.
template <TableKind Kind>
bool computeGroups(const TableRecord<Kind>& table, TableSection& section, const int order[2], File file) {
    // Without pawns the first three pieces, or two when none is unique, form one group even if
    // they differ. K, K, Q, Q, R, R with no unique piece gives lengths 2, 2, 2.
    int first = table.hasPawns ? 0 : table.hasUniquePieces ? 3 : 2;
    int n = 0;
    section.groupLength[0] = 1;
    for (int i = 1; i < table.pieceCount; ++i) {
        if (--first > 0 || section.pieces[i] == section.pieces[i - 1])
            section.groupLength[n]++;
        else
            section.groupLength[++n] = 1;
    }
    // The zero ends the list; readSectionSizes searches for it to find the table size.
    section.groupLength[n + 1] = 0;
    const int groups = n + 1;

    const bool pp = table.hasPawns && table.pawnCount[1] > 0;
    // Distinct order numbers below the group count give each group exactly one slot in the loop
    // below. A larger number would end the loop before its group got a multiplier; 15 stands for
    // no second pawn group.
    if (order[0] >= groups || (pp ? order[1] >= groups || order[1] == order[0] : order[1] != 15))
        return false;
    // Keeps the lengths inside the lookup tables. A pawnless leading group is exempt because it
    // uses a fixed count.
    for (int g = 0; g < groups; ++g)
        if (section.groupLength[g] > MaxGroupPieces && !(g == 0 && !table.hasPawns))
            return false;

    int next = pp ? 2 : 1;
    int free = 64 - section.groupLength[0] - (pp ? section.groupLength[1] : 0);
    std::uint64_t m = 1;
    // Slot k goes to the group whose order number is k, else to the next remaining one. With
    // groups of 3 and 1 and order[0] = 0, the multipliers are 1 and UniqueTripleCount; with
    // order[0] = 1 the single piece gets 1 and the triple 61, the squares left free.
    for (int k = 0; next < groups || k == order[0] || k == order[1]; ++k) {
        if (k == order[0]) {
            section.groupIndex[0] = m;
            m *= table.hasPawns            ? LeadPawnGroupSize[section.groupLength[0]][file]
                 : table.hasUniquePieces ? UniqueTripleCount
                                         : KingPairCount;
        } else if (k == order[1]) {
            section.groupIndex[1] = m;
            // Pawns have 48 squares, less those the leading pawns occupy.
            m *= BinomialTable[section.groupLength[1]][48 - section.groupLength[0]];
        } else {
            section.groupIndex[next] = m;
            m *= BinomialTable[section.groupLength[next]][free];
            free -= section.groupLength[next];
            ++next;
        }
    }
    // The product over all groups is the number of indexes in the table.
    section.groupIndex[groups] = m;
    return true;
}

// The section's pieces are the table's material, led by the leading colour's pawns and then
// the other colour's, if any.
template <TableKind Kind>
bool piecesMatch(const TableRecord<Kind>& table, const TableSection& section, const TableMaterial& material) {
    int counts[PieceCount] = {};
    for (int i = 0; i < table.pieceCount; ++i) {
        const int pc = section.pieces[i];
        // Four bits can also hold codes that name no piece; they are refused before being counted.
        if (pc < WhitePawn || pc > BlackKing || typeOf(Piece(pc)) == NoPieceType || typeOf(Piece(pc)) > King)
            return false;
        counts[pc]++;
    }
    if (!std::equal(counts, counts + PieceCount, material.counts))
        return false;
    // computeGroups takes groups 0 and 1 to be the pawns, which holds only in this order.
    if (table.hasPawns) {
        const Piece lead = makePiece(material.leadingColour, Pawn);
        for (int i = 0; i < table.pawnCount[0] + table.pawnCount[1]; ++i)
            if (section.pieces[i] != (i < table.pawnCount[0] ? lead : swapColor(lead)))
                return false;
    }
    return true;
}

// Symbol lengths by pair expansion; false when a pair names a missing symbol or the lengths do
// not shrink along every pair (which keeps decoding finite and inside the block).
bool computeSymbolLengths(TableSection& section, std::uint32_t symbolCount) {
    // A length is the number of values a symbol expands to, less one: a literal has 0, a pair of
    // literals 1.
    section.symbolLength.assign(symbolCount, 0);
    std::vector<bool> visited(symbolCount, false);
    bool good = true;
    auto length = [&](auto&& self, std::uint32_t s) -> void {
        // Marked before the children are visited, so a symbol that contains itself cannot recurse
        // forever.
        visited[s] = true;
        const int left = section.leftSymbol(int(s)), right = section.rightSymbol(int(s));
        if (right == 0xFFF)
            return;
        if (std::uint32_t(left) >= symbolCount || std::uint32_t(right) >= symbolCount) {
            good = false;
            return;
        }
        if (!visited[left])
            self(self, left);
        if (!visited[right])
            self(self, right);
        section.symbolLength[s] = std::uint8_t(section.symbolLength[left] + section.symbolLength[right] + 1);
    };
    for (std::uint32_t s = 0; s < symbolCount && good; ++s)
        if (!visited[s])
            length(length, s);
    // A cycle used a length not yet set, and a sum above 255 was cut to eight bits; both show up
    // here as a mismatch. Lengths 200 and 100 need 301 but store 45.
    for (std::uint32_t s = 0; s < symbolCount && good; ++s) {
        const int left = section.leftSymbol(int(s)), right = section.rightSymbol(int(s));
        if (right != 0xFFF &&
            int(section.symbolLength[s]) != section.symbolLength[left] + section.symbolLength[right] + 1)
            good = false;
    }
    return good;
}

// Sizes, symbol tables and code bases of one section.
bool readSectionSizes(FileReader& in, TableSection& section) {
    if (!in.has(2))
        return false;
    const std::uint8_t* p = in.here();
    section.flags = p[0];
    // The second byte is the value itself, kept in minSymbolLength, where decodeSection looks for
    // it. The block and index counts keep their reset values.
    if (section.flags & SingleValue) {
        section.minSymbolLength = p[1];
        in.skip(2);
        return true;
    }
    // The bounds keep both shifts below valid, and the span small enough for decodeSection's
    // signed arithmetic.
    if (!in.has(10) || p[1] > 31 || p[2] > 62)
        return false;
    const std::uint64_t tableSize = section.groupIndex[std::find(section.groupLength,
                                                                 section.groupLength + MaxTablePieces, 0) -
                                                       section.groupLength];
    section.blockSize = std::uint64_t(1) << p[1];
    section.span = std::uint64_t(1) << p[2];
    // Rounds up without a sum that could overflow: 1000 indexes with a span of 256 need 4 entries.
    section.sparseIndexCount = tableSize / section.span + (tableSize % section.span != 0);
    section.blockCount = readLong(p + 4);
    // There can be more lengths than blocks, by p[3]; added in 64 bits so that the limit test sees
    // the true sum.
    const std::uint64_t lengthCount = std::uint64_t(section.blockCount) + p[3];
    if (lengthCount > 0xFFFFFFFFu)
        return false;
    section.blockLengthCount = std::uint32_t(lengthCount);
    section.maxSymbolLength = p[8];
    section.minSymbolLength = p[9];
    // decodeSection keeps at least 33 bits in its buffer between symbols, so a code of up to 32
    // bits is always complete.
    if (section.minSymbolLength < 1 || section.maxSymbolLength < section.minSymbolLength ||
        section.maxSymbolLength > 32)
        return false;
    in.skip(10);

    const int lengths = section.maxSymbolLength - section.minSymbolLength + 1;
    if (!in.has(std::uint64_t(lengths) * 2))
        return false;
    section.lowestSymbols = in.here();
    in.skip(std::uint64_t(lengths) * 2);
    section.codeBase.assign(lengths, 0);
    // Works back from the longest codes, whose base is zero. With lengths 1 and 2 and lowest
    // symbols 2 and 0, the bases are (0 + 2 - 0) / 2 = 1 and 0: the codes 00 and 01 mean symbols 0
    // and 1, and 1 means symbol 2.
    for (int i = lengths - 2; i >= 0; --i)
        section.codeBase[i] = (section.codeBase[i + 1] + readWord(section.lowestSymbols + 2 * i) -
                               readWord(section.lowestSymbols + 2 * (i + 1))) /
                              2;
    // Left-aligned bases can be compared with the whole 64-bit buffer, before the code's length is
    // known.
    for (int i = 0; i < lengths; ++i)
        section.codeBase[i] <<= 64 - i - section.minSymbolLength;

    const std::uint32_t symbolCount = in.word();
    // Three bytes a symbol, plus one of padding after an odd count: 5 symbols take 16 bytes.
    const std::uint64_t pairBytes = std::uint64_t(symbolCount) * 3 + (symbolCount & 1);
    if (!in.ok() || symbolCount == 0 || !in.has(pairBytes))
        return false;
    section.pairs = in.here();
    in.skip(pairBytes);
    return computeSymbolLengths(section, symbolCount);
}

// Four value maps per file whose sections pass their values through one.
bool readValueMaps(FileReader& in, DtzTable& table, int files) {
    table.valueMap = in.here();
    const std::size_t start = in.offset();
    for (int f = 0; f < files; ++f) {
        TableSection& section = table.sections[0][f];
        if (!(section.flags & HasValueMap))
            continue;
        const bool wide = section.flags & WideValueMap;
        if (wide)
            in.align(2);
        for (int i = 0; i < 4; ++i) {
            const std::size_t unit = wide ? 2 : 1;
            // Counted in the map's own units from the start of all maps, with one added to step
            // over the count. A first byte map of 3 values gets index 1, the next one index 5.
            const std::size_t index = (in.offset() - start) / unit + 1;
            const std::uint16_t count = wide ? in.word() : in.byte();
            if (!in.ok() || index > 0xFFFF)
                return false;
            section.mapIndex[i] = std::uint16_t(index);
            section.mapLength[i] = count;
            in.skip(std::uint64_t(count) * unit);
        }
    }
    in.align(2);
    return in.ok();
}

}  // namespace

template <TableKind Kind>
bool parseTable(TableRecord<Kind>& table, const std::string& code, const std::uint8_t* file, std::size_t size) {
    const std::uint8_t* magic = Kind == WdlKind ? WdlMagic : DtzMagic;
    // The size test comes first so that the comparison stays inside the file.
    if (size < 5 || std::memcmp(file, magic, 4) != 0)
        return false;

    const TableMaterial material = materialOf(code);

    FileReader in(file, size);
    in.skip(5);  // magic and file flags
    // Only a WDL table whose two keys differ stores a section for each side to move.
    const int sides = Kind == WdlKind && table.key != table.key2 ? 2 : 1;
    const int files = table.hasPawns ? 4 : 1;
    const bool pp = table.hasPawns && table.pawnCount[1] > 0;

    for (int f = 0; f < files; ++f) {
        for (int side = 0; side < TableRecord<Kind>::Sides; ++side)
            table.sections[side][f] = TableSection();
        const std::uint8_t b0 = in.byte();
        const std::uint8_t b1 = pp ? in.byte() : 0xFF;
        // Low halves belong to side 0, high halves to side 1: 0x21 gives them 1 and 2.
        const int order[2][2] = {{b0 & 15, pp ? b1 & 15 : 15}, {b0 >> 4, pp ? b1 >> 4 : 15}};
        for (int k = 0; k < table.pieceCount; ++k) {
            const std::uint8_t pieceByte = in.byte();
            for (int side = 0; side < sides; ++side)
                table.sections[side][f].pieces[k] = Piece(side == 0 ? pieceByte & 15 : pieceByte >> 4);
        }
        if (!in.ok())
            return false;
        for (int side = 0; side < sides; ++side) {
            TableSection& section = table.sections[side][f];
            // piecesMatch must run first, as computeGroups relies on the pawn order it checks.
            if (!piecesMatch(table, section, material) || !computeGroups(table, section, order[side], File(f)))
                return false;
        }
    }
    in.align(2);

    for (int f = 0; f < files; ++f)
        for (int side = 0; side < sides; ++side)
            if (!readSectionSizes(in, table.sections[side][f]))
                return false;

    if constexpr (Kind == DtzKind)
        if (!readValueMaps(in, table, files))
            return false;

    for (int f = 0; f < files; ++f)
        for (int side = 0; side < sides; ++side) {
            TableSection& section = table.sections[side][f];
            section.sparseIndex = in.here();
            // Divides the bytes left, since multiplying a damaged count by 6 could overflow. An
            // entry is a four-byte block number and a two-byte offset.
            if (section.sparseIndexCount > (size - in.offset()) / 6)
                return false;
            in.skip(section.sparseIndexCount * 6);
        }
    for (int f = 0; f < files; ++f)
        for (int side = 0; side < sides; ++side) {
            TableSection& section = table.sections[side][f];
            section.blockLengths = in.here();
            in.skip(std::uint64_t(section.blockLengthCount) * 2);
        }
    for (int f = 0; f < files; ++f)
        for (int side = 0; side < sides; ++side) {
            TableSection& section = table.sections[side][f];
            in.align(64);
            section.data = in.here();
            // A single-value section has no block size, and the first test keeps it from dividing
            // by zero.
            if (section.blockSize && section.blockCount > (size - in.offset()) / section.blockSize)
                return false;
            in.skip(section.blockCount * section.blockSize);
            // The end of the whole file, not of this section; decodeSection tests its reads
            // against it.
            section.fileEnd = in.end();
        }
    // Catches the skips and alignments above that ran past the end without being tested at once.
    return in.ok();
}

// The template's body is visible only here, so both kinds are instantiated for callers elsewhere.
template bool parseTable<WdlKind>(WdlTable&, const std::string&, const std::uint8_t*, std::size_t);
template bool parseTable<DtzKind>(DtzTable&, const std::string&, const std::uint8_t*, std::size_t);

}  // namespace Tablebases
