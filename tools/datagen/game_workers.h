// The workers of one process: threads with an engine each (pool, table, tablebases), which
// evaluate with the network read once by the process and play the games a source hands out.
#pragma once

#include <thread>
#include <vector>

#include "game_schedule.h"
#include "generator_settings.h"
#include "nnue/nnue.h"

// Starts settings.workers workers; each ends once the source has no game left for it.
std::vector<std::thread> startWorkers(const GeneratorSettings& settings, const Eval::NNUE::NetworkChoice& network,
                                      GameSource& source);
