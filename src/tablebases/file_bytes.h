// Integers as the tablebase files store them, read byte by byte from any address: headers,
// indexes and value maps are little-endian, the compressed blocks big-endian.
#pragma once

#include <cstdint>

namespace Tablebases {

inline std::uint16_t readWord(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

inline std::uint32_t readLong(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

inline std::uint32_t readBigLong(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

inline std::uint64_t readBigQuad(const std::uint8_t* p) {
    return std::uint64_t(readBigLong(p)) << 32 | readBigLong(p + 4);
}

}  // namespace Tablebases
