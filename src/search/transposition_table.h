// The search cache shared by all search threads, without locks: a racing write can only spoil
// an entry, so everything read from it is a hint (moves are checked for pseudo-legality,
// values are used only under the search's conditions).
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/types.h"

#ifdef CORVATINE_CLUSTER
namespace ClusterSearch {
class ClusterLink;
}
#endif

// ageBound's fields: the bound in the lowest bits, then the PV flag, then the generation,
// which counts in steps that leave the other two alone.
constexpr int BoundMask = 3;
constexpr int PvFlagShift = 2;
constexpr int GenerationStep = 8;

struct TranspositionEntry {
    Move move() const { return Move(storedMove); }
    Value value() const { return Value(storedValue); }
    Value eval() const { return Value(storedEval); }
    Depth depth() const { return Depth(storedDepth) + DepthOffset; }
    Bound bound() const { return Bound(ageBound & BoundMask); }
    bool isPv() const { return (ageBound >> PvFlagShift) & 1; }

    std::uint16_t keyCheck;   // low 16 bits of the key
    std::uint8_t storedDepth; // depth - DepthOffset; 0 marks an empty entry
    std::uint8_t ageBound;    // generation (bits 3..7), PV flag (bit 2), bound (bits 0..1)
    std::uint16_t storedMove;
    std::int16_t storedValue;
    std::int16_t storedEval;
};

constexpr int ClusterSize = 3;
constexpr std::size_t ClusterBytes = 32;
constexpr int KeyBits = 64;
// The largest table a "Hash" setting asks for, MiB (32 TiB).
constexpr int MaxTableMebibytes = 33554432;

// Half a cache line.
struct TranspositionCluster {
    TranspositionEntry entries[ClusterSize];
    char padding[ClusterBytes - ClusterSize * sizeof(TranspositionEntry)];
};

static_assert(sizeof(TranspositionEntry) == 10);
static_assert(sizeof(TranspositionCluster) == ClusterBytes);

class TranspositionTable {
public:
    TranspositionTable() = default;
    TranspositionTable(const TranspositionTable&) = delete;
    TranspositionTable& operator=(const TranspositionTable&) = delete;
    ~TranspositionTable();

    // Reallocates (even at the same size) and clears; no search may run. Returns false when
    // the system refuses that much memory: the table then keeps its old size (cleared). Ends
    // the program with a message on stderr when not even the old size can be had again.
    bool resize(std::size_t mebibytes, std::size_t threadCount);

    // Zeroes the table with one worker per search thread (bound like the search threads when
    // there are more than eight), so first-touch memory lands near its users. Keeps the
    // generation.
    void clear(std::size_t threadCount);

    // The entry of this key (found), or the entry to overwrite (not found, left untouched).
    TranspositionEntry* probe(Key key, bool& found);

    void save(TranspositionEntry* entry, Key key, Value value, bool pv, Bound bound, Depth depth, Move move,
              Value eval);

    void newSearch() { currentGeneration = std::uint8_t(currentGeneration + GenerationStep); }

    // Per mille of the first 1000 clusters written or found in the current search.
    int hashfull() const;

    // The key times the cluster count, high half: a cluster chosen evenly by the key.
    TranspositionCluster* clusterFor(Key key) const {
        return &clusters[std::size_t((unsigned __int128)key * clusterCount >> KeyBits)];
    }
    void prefetch(Key key) const { __builtin_prefetch(clusterFor(key)); }

    std::uint64_t size() const { return clusterCount; }
    std::uint8_t generation() const { return currentGeneration; }

#ifdef CORVATINE_CLUSTER
    // Deep entries written from now on are offered to the other ranks through `link`.
    void shareEntriesWith(ClusterSearch::ClusterLink* link) { sharing = link; }
#endif

private:
#ifdef CORVATINE_CLUSTER
    ClusterSearch::ClusterLink* sharing = nullptr;
#endif
    std::uint64_t clusterCount = 0;
    TranspositionCluster* clusters = nullptr;
    std::uint8_t currentGeneration = 0;  // multiple of 8, lined up with ageBound's age bits
};
