// One self-play training game with the engine's own search, from a seeded random opening to
// an end by the rules, by adjudication on the search scores, by tablebases or by the ply cap.
#pragma once

#include <cstdint>

#include "game_record.h"
#include "generator_settings.h"

// Needs the engine's tables and a one-thread search pool with the evaluation of `settings` set
// up (see datagen_main.cpp). The game is determined by the settings and its index.
Training::GameRecord playTrainingGame(const GeneratorSettings& settings, std::int64_t gameIndex);
