// One self-play training game with the engine's own search, from a seeded random opening to
// an end by the rules, by adjudication on the search scores, by tablebases or by the ply cap.
#pragma once

#include <cstdint>

#include "game_record.h"
#include "generator_settings.h"
#include "search/search_listener.h"

// What a worker's searches and table loads report: nothing but the faults, on standard error
// (the results are read from the pool).
SearchListener& generatorListener();

class Engine;

// Needs the start-up tables and an engine with a one-thread search pool and the evaluation of
// `settings` set up (see datagen_main.cpp). The game is determined by the settings and its index.
Training::GameRecord playTrainingGame(Engine& engine, const GeneratorSettings& settings, std::int64_t gameIndex);
