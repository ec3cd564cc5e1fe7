#include "nnue/accumulator.h"

#include "nnue/features.h"
#include "nnue/network_parameters.h"
#include "nnue/simd_vector.h"

namespace Eval::NNUE {

namespace {

#if defined(__AVX2__)
inline Vector vectorAdd(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
inline Vector vectorSub(Vector a, Vector b) { return _mm256_sub_epi16(a, b); }
#else
inline Vector vectorAdd(Vector a, Vector b) { return _mm_add_epi16(a, b); }
inline Vector vectorSub(Vector a, Vector b) { return _mm_sub_epi16(a, b); }
#endif

// One tile is held in sixteen vector registers while every needed weight row is folded in.
constexpr int TileRegisters = 16;
constexpr int TileSize = TileRegisters * VectorBytes / int(sizeof(std::int16_t));
static_assert(HalfDimensions % TileSize == 0);

struct Tile {
    Vector regs[TileRegisters];

    void load(const std::int16_t* values) {
        for (int i = 0; i < TileRegisters; ++i)
            regs[i] = reinterpret_cast<const Vector*>(values)[i];
    }
    void store(std::int16_t* values) const {
        for (int i = 0; i < TileRegisters; ++i)
            reinterpret_cast<Vector*>(values)[i] = regs[i];
    }
    void apply(const FeatureTransformer& ft, int offset, const FeatureIndexList& removed,
               const FeatureIndexList& added) {
        for (std::uint32_t f : removed) {
            auto row = reinterpret_cast<const Vector*>(&ft.weights[f * HalfDimensions + offset]);
            for (int i = 0; i < TileRegisters; ++i)
                regs[i] = vectorSub(regs[i], row[i]);
        }
        for (std::uint32_t f : added) {
            auto row = reinterpret_cast<const Vector*>(&ft.weights[f * HalfDimensions + offset]);
            for (int i = 0; i < TileRegisters; ++i)
                regs[i] = vectorAdd(regs[i], row[i]);
        }
    }
};

void refresh(const Position& pos, Color perspective, PositionState& st, const FeatureTransformer& ft) {
    FeatureIndexList active, none;
    activeFeatures(pos, perspective, active);
    markComputed(st, perspective);
    for (int offset = 0; offset < HalfDimensions; offset += TileSize) {
        Tile tile;
        tile.load(&ft.biases[offset]);
        tile.apply(ft, offset, none, active);
        tile.store(&accumulatorOf(st).values[perspective][offset]);
    }
}

}  // namespace

void updateAccumulator(const Position& pos, Color perspective) {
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
        refresh(pos, perspective, *current, ft);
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

}  // namespace Eval::NNUE
