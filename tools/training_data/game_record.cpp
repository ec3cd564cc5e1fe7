// Encoding and checked decoding of the training game record (layout in docs/training.md).
#include "game_record.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace Training {

namespace {

constexpr char Magic[4] = {'C', 'V', 'G', '1'};
constexpr std::size_t HeaderSize = 8;     // magic, body size
constexpr std::size_t FixedBodySize = 5;  // flags, result, ply count, FEN length
constexpr std::size_t PlySize = 4;
constexpr std::uint32_t MaxBodySize = FixedBodySize + MaxRecordFenLength + PlySize * MaxRecordPlies;

std::uint32_t fnv1a(const char* bytes, std::size_t size) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ std::uint8_t(bytes[i])) * 16777619u;
    return h;
}

void putLittleEndian(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

// Goes from the last byte down, so the bytes 34 12 (hex) give 0x1234 on any host.
std::uint32_t getLittleEndian(const char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | std::uint8_t(p[i]);
    return v;
}

// Moves the stream to the first magic at or after `from`, or to its end; returns the bytes
// passed over. A record can start only at a magic, so the offsets between are not tried one by
// one: a damaged stretch is crossed at the speed of reading.
std::uint64_t seekMagic(std::istream& in, std::streampos from) {
    constexpr std::size_t BlockSize = 1 << 16;
    constexpr std::size_t Overlap = sizeof Magic - 1;  // a magic may straddle two blocks
    const std::string_view magic(Magic, sizeof Magic);
    std::vector<char> block(Overlap + BlockSize);
    in.clear();
    in.seekg(from);
    std::uint64_t passed = 0;
    std::size_t kept = 0;  // the previous block's last bytes, at the front
    for (;;) {
        in.read(block.data() + kept, BlockSize);
        const std::size_t size = kept + std::size_t(in.gcount());
        const std::size_t found = std::string_view(block.data(), size).find(magic);
        if (found != std::string_view::npos) {
            in.clear();
            in.seekg(from + std::streamoff(passed + found));
            return passed + found;
        }
        if (!in)
            return passed + size;  // the end, left in the stream's end-of-file state
        kept = std::min(size, Overlap);
        std::memmove(block.data(), block.data() + size - kept, kept);
        passed += size - kept;
    }
}

}  // namespace

bool encodeGame(const GameRecord& game, std::string& out) {
    if (game.startFen.size() > MaxRecordFenLength || game.plies.size() > MaxRecordPlies)
        return false;
    std::string record(Magic, sizeof Magic);
    putLittleEndian(record, std::uint32_t(FixedBodySize + game.startFen.size() + PlySize * game.plies.size()), 4);
    record += char(game.flags);
    record += char(game.result);
    putLittleEndian(record, std::uint32_t(game.plies.size()), 2);
    record += char(game.startFen.size());
    record += game.startFen;
    for (const PlyRecord& ply : game.plies) {
        putLittleEndian(record, std::uint16_t(ply.move), 2);
        putLittleEndian(record, std::uint16_t(ply.score), 2);
    }
    putLittleEndian(record, fnv1a(record.data(), record.size()), 4);
    out += record;
    return true;
}

// One record at the stream's position; on failure the stream is left at the next magic after
// that position.
bool GameReader::readRecordAt(GameRecord& game) {
    const std::streampos start = in.tellg();
    auto resyncFromNextByte = [&] {
        skipped += 1 + seekMagic(in, start + std::streamoff(1));
        return false;
    };

    char header[HeaderSize];
    if (!in.read(header, HeaderSize) || std::memcmp(header, Magic, sizeof Magic) != 0)
        return resyncFromNextByte();
    const std::uint32_t bodySize = getLittleEndian(header + 4, 4);
    if (bodySize < FixedBodySize || bodySize > MaxBodySize)
        return resyncFromNextByte();

    std::string record(header, HeaderSize);
    record.resize(HeaderSize + bodySize + 4);
    if (!in.read(record.data() + HeaderSize, bodySize + 4))
        return resyncFromNextByte();
    const char* body = record.data() + HeaderSize;
    const std::uint32_t plyCount = getLittleEndian(body + 2, 2);
    const std::uint32_t fenLength = std::uint8_t(body[4]);
    const bool sizesAgree = bodySize == FixedBodySize + fenLength + PlySize * plyCount;
    if (!sizesAgree || std::uint8_t(body[1]) > std::uint8_t(GameResult::WhiteWins) ||
        getLittleEndian(body + bodySize, 4) != fnv1a(record.data(), HeaderSize + bodySize))
        return resyncFromNextByte();

    game.flags = std::uint8_t(body[0]);
    game.result = GameResult(body[1]);
    game.startFen.assign(body + FixedBodySize, fenLength);
    game.plies.resize(plyCount);
    const char* p = body + FixedBodySize + fenLength;
    for (PlyRecord& ply : game.plies) {
        ply.move = Move(getLittleEndian(p, 2));
        ply.score = std::int16_t(std::uint16_t(getLittleEndian(p + 2, 2)));
        p += PlySize;
    }
    return true;
}

bool GameReader::next(GameRecord& game) {
    // Ends because each failed attempt moves the stream one byte on.
    while (in.peek() != std::char_traits<char>::eof())
        if (readRecordAt(game))
            return true;
    return false;
}

}  // namespace Training
