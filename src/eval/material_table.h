// Everything the classical evaluation derives from the material configuration alone, cached
// per thread under the material key.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/endgame.h"

struct MaterialEntry {
    Key key;
    const EndgameBase<Value>* valueEvaluator;
    const EndgameBase<ScaleFactor>* scalingEvaluator[ColorCount];
    Score imbalanceScore;  // White's minus Black's, already divided by 16
    std::int16_t gamePhase;  // 0 bare endgame .. 128 full middlegame
    std::uint8_t factor[ColorCount];

    Score imbalance() const { return imbalanceScore; }
    int phase() const { return gamePhase; }
    bool hasValueEvaluator() const { return valueEvaluator != nullptr; }
    Value evaluateValue(const Position& pos) const { return valueEvaluator->evaluate(pos); }

    ScaleFactor scaleFactorFor(const Position& pos, Color c) const {
        if (scalingEvaluator[c]) {
            ScaleFactor sf = scalingEvaluator[c]->evaluate(pos);
            if (sf != ScaleNone)
                return sf;
        }
        return ScaleFactor(factor[c]);
    }
};

// Entries in every thread's material cache; the key's low bits pick the entry.
constexpr std::size_t MaterialCacheEntries = 8192;

struct MaterialTable {
    MaterialEntry entries[MaterialCacheEntries];

    MaterialEntry& entryFor(Key key) { return entries[key & (MaterialCacheEntries - 1)]; }
    // Warms the entry of a material key that an evaluation will soon read.
    void prefetch(Key key) const { __builtin_prefetch(&entries[key & (MaterialCacheEntries - 1)]); }
};

// The table's entry for the position's material, computed on a miss.
MaterialEntry& probeMaterial(const Position& pos, MaterialTable& table);
