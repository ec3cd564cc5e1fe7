// One training position in 32 bytes, with its search score and game result, and the network's
// input features and material scale computed from it.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "game_record.h"

namespace Training {

struct TrainingPosition {
    std::uint64_t occupied;
    std::uint8_t pieces[16];   // piece codes of the occupied squares from a1 up, low nibble first
    std::int16_t score;        // search value for the side to move
    std::uint8_t sideToMove;
    std::uint8_t result;       // for the side to move: 0 lost, 1 drawn, 2 won
    std::uint8_t reserved[4];
};
static_assert(sizeof(TrainingPosition) == 32);

constexpr int MaxPieces = 32;  // what the packing holds; games never have more
constexpr int MaxFeatures = MaxPieces - 2;

// False when the position has more pieces than the packing holds.
bool packPosition(const Position& pos, int score, GameResult whiteResult, TrainingPosition& packed);

// The HalfKP inputs of both perspectives: [0] the side to move's, [1] the other side's, as the
// network's input layer orders them. `mirrored` reads the board with files a and h swapped:
// the features do not see castling rights, so the mirror image is an equally good sample.
struct FeatureLists {
    std::uint16_t index[2][MaxFeatures];
    int count[2];
};
void extractFeatures(const TrainingPosition& p, FeatureLists& features, bool mirrored = false);

// The perspectives' own king squares as the features see them, side to move first: positions
// with equal keys read the same feature rows.
int kingKey(const TrainingPosition& p);

// The numerator of the factor (over 1024) by which the engine scales the network's output
// for the material on the board.
int materialScale(const TrainingPosition& p);

}  // namespace Training
