// Bringing the accumulator up to date, incrementally or from scratch.
#include "nnue/accumulator.h"

#include <algorithm>

#include "nnue/features.h"
#include "nnue/network_parameters.h"
#include "nnue/refresh_cache.h"
#include "nnue/simd_vector.h"

namespace Eval::NNUE {

namespace {

// One tile is held in vector registers while every needed weight row is folded in: sixteen
// of them, or fewer where those already hold the whole accumulator.
constexpr int TileRegisters = std::min(16, HalfDimensions * int(sizeof(std::int16_t)) / VectorBytes);
constexpr int TileSize = TileRegisters * VectorBytes / int(sizeof(std::int16_t));
static_assert(HalfDimensions % TileSize == 0);

struct Tile {
    Vector regs[TileRegisters];

    void load(const std::int16_t* values) {
        for (int i = 0; i < TileRegisters; ++i)
            regs[i] = Simd::load(values + i * Simd::SumsPerVector);
    }
    void store(std::int16_t* values) const {
        for (int i = 0; i < TileRegisters; ++i)
            Simd::store(values + i * Simd::SumsPerVector, regs[i]);
    }
    void apply(const FeatureTransformer& ft, int offset, const FeatureIndexList& removed,
               const FeatureIndexList& added) {
        for (std::uint32_t f : removed) {
            const std::int16_t* row = &ft.weights[f * HalfDimensions + offset];
            for (int i = 0; i < TileRegisters; ++i)
                regs[i] = Simd::subInt16(regs[i], Simd::load(row + i * Simd::SumsPerVector));
        }
        for (std::uint32_t f : added) {
            const std::int16_t* row = &ft.weights[f * HalfDimensions + offset];
            for (int i = 0; i < TileRegisters; ++i)
                regs[i] = Simd::addInt16(regs[i], Simd::load(row + i * Simd::SumsPerVector));
        }
    }
};

// Brings the cache entry for the perspective's king square up to the board, then copies it.
void refresh(const Position& pos, Color perspective, PositionState& st, const FeatureTransformer& ft,
             RefreshCache& cache) {
    const Square king = pos.kingSquare(perspective);
    RefreshCache::Entry& entry = cache.entry(perspective, king);
    FeatureIndexList removed, added;
    for (Color c : {White, Black})
        for (PieceType pt = Pawn; pt < King; pt = PieceType(pt + 1)) {
            const Piece pc = makePiece(c, pt);
            const Bitboard now = pos.pieces(c, pt);
            for (Bitboard gone = entry.pieces[c][pt] & ~now; gone;)
                removed.push(featureIndex(perspective, takeLowestSquare(gone), pc, king));
            for (Bitboard came = now & ~entry.pieces[c][pt]; came;)
                added.push(featureIndex(perspective, takeLowestSquare(came), pc, king));
            entry.pieces[c][pt] = now;
        }
    markComputed(st, perspective);
    for (int offset = 0; offset < HalfDimensions; offset += TileSize) {
        Tile tile;
        tile.load(&entry.values[offset]);
        tile.apply(ft, offset, removed, added);
        tile.store(&entry.values[offset]);
        tile.store(&accumulatorOf(st).values[perspective][offset]);
    }
}

}  // namespace

void updateAccumulator(const Position& pos, Color perspective, RefreshCache& cache) {
    PositionState* current = pos.currentState();
    if (isComputed(*current, perspective))
        return;
    const FeatureTransformer& ft = *network.featureTransformer;

    // Walk back while an update from an earlier state stays cheaper than a refresh.
    const Piece ownKing = makePiece(perspective, King);
    int gain = countBits(pos.pieces()) - 2;
    PositionState* computed = current;
    PositionState* next = nullptr;
    while (!isComputed(*computed, perspective) && computed->previous) {  // a set-up state ends the walk
        const ChangedPieces& changed = computed->changedPieces;
        if (changed.piece[0] == ownKing)  // every feature index moved with the king
            break;
        gain -= changed.count + 1;
        if (gain < 0)
            break;
        next = computed;
        computed = computed->previous;
    }
    if (!isComputed(*computed, perspective)) {
        refresh(pos, perspective, *current, ft, cache);
        return;
    }

    // Two steps: the state just after the computed one, then the current state, so that a
    // later walk can stop at `next`.
    FeatureIndexList removed[2], added[2];
    changedFeatures(next->changedPieces, pos, perspective, removed[0], added[0]);
    for (PositionState* st = current; st != next; st = st->previous)
        changedFeatures(st->changedPieces, pos, perspective, removed[1], added[1]);
    markComputed(*next, perspective);
    markComputed(*current, perspective);

    for (int offset = 0; offset < HalfDimensions; offset += TileSize) {
        Tile tile;
        tile.load(&accumulatorOf(*computed).values[perspective][offset]);
        tile.apply(ft, offset, removed[0], added[0]);
        tile.store(&accumulatorOf(*next).values[perspective][offset]);
        if (next != current) {
            tile.apply(ft, offset, removed[1], added[1]);
            tile.store(&accumulatorOf(*current).values[perspective][offset]);
        }
    }
}

void RefreshCache::reset() {
    for (auto& perspectiveEntries : entries)
        for (Entry& e : perspectiveEntries) {
            std::copy(std::begin(network.featureTransformer->biases), std::end(network.featureTransformer->biases),
                      e.values);
            for (auto& byType : e.pieces)
                std::fill(std::begin(byType), std::end(byType), Bitboard(0));
        }
    networkId = network.id;
}

}  // namespace Eval::NNUE
