// What a process's games depend on besides the settings and the seed: the network file and the
// tablebases it finds. Checked before a run starts, on every rank of a cluster run, since each
// machine reads its own copies: ranks that found other files would play other games.
#pragma once

#include <string>

#include "generator_settings.h"

// Why this process cannot play the run's games; empty when it can.
std::string setupProblem(const GeneratorSettings& settings);
// The network's size and checksum and the tablebases found, to be compared between ranks.
// Needs the start-up tables.
std::string setupSummary(const GeneratorSettings& settings);
