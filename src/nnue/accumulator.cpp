// Bringing the accumulator up to date, incrementally or from scratch.
#include "nnue/accumulator.h"

#include <algorithm>
#include <cassert>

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
void refresh(const Network& network, const Position& pos, Color perspective, AccumulatorRecord& record,
             RefreshCache& cache) {
    const FeatureTransformer& ft = *network.featureTransformer;
    const Square king = pos.kingSquare(perspective);
    RefreshCache::Entry& entry = cache.entry(network, perspective, king);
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
    record.markComputed(perspective);
    for (int offset = 0; offset < HalfDimensions; offset += TileSize) {
        Tile tile;
        tile.load(&entry.values[offset]);
        tile.apply(ft, offset, removed, added);
        tile.store(&entry.values[offset]);
        tile.store(&record.accumulator.values[perspective][offset]);
    }
}

}  // namespace

void updateAccumulator(const Network& network, const Position& pos, AccumulatorStack& stack, Color perspective,
                       RefreshCache& cache) {
    const int current = stack.current(pos);
    if (stack[current].isComputed(perspective))
        return;
    assert(network.featureTransformer);
    const FeatureTransformer& ft = *network.featureTransformer;

    // Walk back while an update from an earlier record stays cheaper than a refresh.
    const Piece ownKing = makePiece(perspective, King);
    int gain = countBits(pos.pieces()) - 2;
    int computed = current;
    int next = -1;
    while (!stack[computed].isComputed(perspective) && computed > 0) {  // the line's start ends the walk
        const ChangedPieces& changed = stack.changedPieces(computed);
        if (changed.piece[0] == ownKing)  // every feature index moved with the king
            break;
        gain -= changed.count + 1;
        if (gain < 0)
            break;
        next = computed;
        --computed;
    }
    if (!stack[computed].isComputed(perspective)) {
        refresh(network, pos, perspective, stack[current], cache);
        return;
    }

    // Two steps: the record just after the computed one, then the current record, so that a
    // later walk can stop at `next`.
    assert(computed < next && next <= current);
    FeatureIndexList removed[2], added[2];
    changedFeatures(stack.changedPieces(next), pos, perspective, removed[0], added[0]);
    for (int i = current; i != next; --i)
        changedFeatures(stack.changedPieces(i), pos, perspective, removed[1], added[1]);
    stack[next].markComputed(perspective);
    stack[current].markComputed(perspective);

    const std::int16_t* from = stack[computed].accumulator.values[perspective];
    std::int16_t* nextValues = stack[next].accumulator.values[perspective];
    std::int16_t* currentValues = stack[current].accumulator.values[perspective];
    for (int offset = 0; offset < HalfDimensions; offset += TileSize) {
        Tile tile;
        tile.load(&from[offset]);
        tile.apply(ft, offset, removed[0], added[0]);
        tile.store(&nextValues[offset]);
        if (next != current) {
            tile.apply(ft, offset, removed[1], added[1]);
            tile.store(&currentValues[offset]);
        }
    }
}

void RefreshCache::reset(const Network& network) {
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
