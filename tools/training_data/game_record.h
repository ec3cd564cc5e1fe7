// Self-play games for network training in a compact binary record: the start position, the
// result, and one move with the mover's search score per ply (about four bytes a position).
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "board/types.h"

namespace Training {

enum class GameResult : std::uint8_t { BlackWins = 0, Draw = 1, WhiteWins = 2 };

// Bits of a record's flags byte.
constexpr std::uint8_t FlagChess960 = 1;
constexpr std::uint8_t FlagContempt = 2;  // the scores carry the engine's preference for its own side

// The most a record holds: its ply count has 16 bits, its FEN length 8.
constexpr std::size_t MaxRecordPlies = 65535;
constexpr std::size_t MaxRecordFenLength = 255;

struct PlyRecord {
    Move move;
    std::int16_t score;  // the search value for the side to move, before the move
};

struct GameRecord {
    std::string startFen;
    std::uint8_t flags = 0;
    GameResult result = GameResult::Draw;
    std::vector<PlyRecord> plies;
};

// Appends the record's bytes to `out`; a record that cannot be encoded (a FEN longer than
// MaxRecordFenLength characters or more than MaxRecordPlies plies) returns false and appends nothing.
bool encodeGame(const GameRecord& game, std::string& out);

// Reads the records of one or more concatenated files in order. A damaged or torn stretch is
// skipped up to the next record that checks out, so a file cut short loses only its last game.
class GameReader {
public:
    explicit GameReader(std::istream& in) : in(in) {}
    bool next(GameRecord& game);
    std::uint64_t skippedBytes() const { return skipped; }

private:
    bool readRecordAt(GameRecord& game);

    std::istream& in;
    std::uint64_t skipped = 0;
};

}  // namespace Training
