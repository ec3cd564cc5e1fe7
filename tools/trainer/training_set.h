// The positions a training run learns from: read from record files, replayed with every move
// checked, filtered, and split by game into training and validation positions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "training_position.h"

namespace Training {

struct PositionFilters {
    bool skipInCheck = true;         // the score of a position in check is the evasion's
    bool skipCaptures = true;        // a capture or promotion as best move: the score is tactics
    int maxScore = 3000;             // |search value| above this (mates, decided games) is left out
    int skipPlies = 0;               // the first plies of each record
    bool useContemptGames = true;    // records flagged as made with contempt
    int contemptCorrection = 24;     // subtracted from the mover's score in such records
};

struct TrainingSet {
    std::vector<TrainingPosition> training, validation;
    std::int64_t games = 0, refusedGames = 0, skippedBytes = 0, filteredPositions = 0;
};

// One game in `validationEvery` goes to the validation set (0: none). Reading stops once
// `maxPositions` positions are kept (0: no limit).
TrainingSet loadTrainingSet(const std::vector<std::string>& files, const PositionFilters& filters,
                            int validationEvery, int threads, std::int64_t maxPositions);

}  // namespace Training
