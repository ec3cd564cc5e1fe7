// Decoding one value from a table section's compressed blocks.
#include "tablebases/section_decoder.h"

#include "tablebases/file_bytes.h"

namespace Tablebases {

int decodeSection(const TableSection& section, std::uint64_t index) {
    if (section.flags & SingleValue)
        return section.minSymbolLength;

    // The sparse index entry nearest the index, then a walk over the block lengths.
    const std::uint64_t entry = index / section.span;
    if (entry >= section.sparseIndexCount)
        return -1;
    const std::uint8_t* sparse = section.sparseIndex + 6 * entry;
    std::int64_t block = readLong(sparse);
    std::int64_t offset = std::int64_t(readWord(sparse + 4)) + std::int64_t(index % section.span) -
                          std::int64_t(section.span / 2);
    const std::int64_t lengthCount = section.blockLengthCount;
    if (block >= lengthCount)
        return -1;
    while (offset < 0) {
        if (--block < 0)
            return -1;
        offset += readWord(section.blockLengths + 2 * block) + 1;
    }
    while (offset > readWord(section.blockLengths + 2 * block)) {
        offset -= readWord(section.blockLengths + 2 * block) + 1;
        if (++block >= lengthCount)
            return -1;
    }
    if (block >= std::int64_t(section.blockCount))
        return -1;

    // Canonical Huffman codes, most significant bit first.
    const std::uint8_t* next = section.data + std::uint64_t(block) * section.blockSize;
    if (section.fileEnd - next < 8)
        return -1;
    std::uint64_t buffer = readBigQuad(next);
    next += 8;
    int valid = 64;
    const int minLength = section.minSymbolLength;
    const int symbolCount = int(section.symbolLength.size());
    int sym;
    for (;;) {
        int length = 0;  // the last code base is zero, so this stops inside the table
        while (buffer < section.codeBase[length])
            ++length;
        const std::uint64_t symbol = ((buffer - section.codeBase[length]) >> (64 - length - minLength)) +
                                     readWord(section.lowestSymbols + 2 * length);
        if (symbol >= std::uint64_t(symbolCount))
            return -1;
        sym = int(symbol);
        if (offset < section.symbolLength[sym] + 1)
            break;
        offset -= section.symbolLength[sym] + 1;
        length += minLength;
        buffer <<= length;
        valid -= length;
        if (valid <= 32) {
            valid += 32;
            // Past the end of the file only a damaged block reads on; it gets zero bits.
            if (section.fileEnd - next >= 4) {
                buffer |= std::uint64_t(readBigLong(next)) << (64 - valid);
                next += 4;
            }
        }
    }

    // Expand the symbol's pair tree down to the literal holding the offset.
    while (section.symbolLength[sym]) {
        const int left = section.leftSymbol(sym);
        if (offset < section.symbolLength[left] + 1)
            sym = left;
        else {
            offset -= section.symbolLength[left] + 1;
            sym = section.rightSymbol(sym);
        }
    }
    return section.leftSymbol(sym);
}

}  // namespace Tablebases
