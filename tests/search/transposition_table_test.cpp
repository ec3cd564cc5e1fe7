/*
 * Checks the hash table that keeps search results by position key, from cluster indexing to ageing
 * and clearing. A key selects a cluster of three entries; probe returns the matching entry, or
 * else the one to fill or replace, and save then decides which fields to overwrite. keyFor builds
 * keys that aim at a chosen cluster and check, and some tests write to an entry directly to bypass
 * probe's choice. newSearch advances a generation that ages what was stored before, and both
 * replacement and hashfull depend on it.
 */
#include "search/transposition_table.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// With 1 MiB (2^15 clusters) the cluster is the key's top 15 bits and the check its low 16.
Key keyFor(std::uint64_t cluster, std::uint16_t check) { return (cluster << 49) | check; }

class TranspositionTableTest : public ::testing::Test {
protected:
    // keyFor holds only for this size: 2^15 clusters leave 64 - 15 = 49 bits below the cluster
    // number.
    void SetUp() override { table.resize(1, 2); }

    // Probes first and saves into the entry that probe returned. The pointer refers into the table
    // itself, so it must not be used after a resize.
    TranspositionEntry* saveAt(Key key, Depth depth, Value value = Value(100), Move move = NoMove,
                               Bound bound = BoundLower) {
        bool found;
        TranspositionEntry* entry = table.probe(key, found);
        table.save(entry, key, value, false, bound, depth, move, Value(7));
        return entry;
    }

    TranspositionTable table;
};

TEST_F(TranspositionTableTest, ClusterCountFollowsTheSizeAndIndexIsTheHighProductHalf) {
    struct Case {
        std::size_t mebibytes;
        Key key;
        std::uint64_t clusters, index;
    };
    // The index is the key's fraction of 2^64 times the cluster count, rounded down. With 3 MiB,
    // Key(1) << 63 is one half, 98304 / 2 = 49152, and Key(3) << 62 is three quarters, 73728. The
    // highest key still stays below the count.
    const Case cases[] = {
        {1, 0, 32768, 0},
        {1, ~Key(0), 32768, 32767},
        {16, Key(1) << 63, 524288, 262144},
        {3, Key(1) << 63, 98304, 49152},   // not a power of two
        {3, Key(3) << 62, 98304, 73728},
    };
    for (const Case& c : cases) {
        table.resize(c.mebibytes, 1);
        EXPECT_EQ(table.size(), c.clusters) << c.mebibytes;
        EXPECT_EQ(std::uint64_t(table.clusterFor(c.key) - table.clusterFor(0)), c.index) << c.mebibytes;
    }
}

TEST_F(TranspositionTableTest, EmptyEntryIsReturnedAndAnEvaluationOnlySaveIsFound) {
    const Key key = keyFor(5, 0x1234);
    // Starts as true so that probe has to write false on a miss.
    bool found = true;
    TranspositionEntry* entry = table.probe(key, found);
    EXPECT_FALSE(found);
    EXPECT_EQ(entry, &table.clusterFor(key)->entries[0]);

    // Even with no depth, bound, value or move the entry must count as occupied, or the stored
    // evaluation could not be found again.
    table.save(entry, key, NoneValue, true, BoundNone, DepthNone, NoMove, Value(-42));
    EXPECT_EQ(table.probe(key, found), entry);
    EXPECT_TRUE(found);
    EXPECT_EQ(entry->depth(), DepthNone);
    EXPECT_EQ(entry->bound(), BoundNone);
    EXPECT_TRUE(entry->isPv());
    EXPECT_EQ(entry->value(), NoneValue);
    EXPECT_EQ(entry->eval(), Value(-42));
    EXPECT_EQ(entry->move(), NoMove);
}

TEST_F(TranspositionTableTest, FieldsRoundTripAtTheirLimits) {
    const Key key = keyFor(9, 0xFFFF);
    const Move promotion = makeMove<Promotion>(SqA7, SqB8, Queen);
    TranspositionEntry* entry = saveAt(key, MaxPly - 1, Value(-MateInMaxPly), promotion, BoundExact);
    EXPECT_EQ(entry->depth(), MaxPly - 1);
    EXPECT_EQ(entry->value(), Value(-MateInMaxPly));
    EXPECT_EQ(entry->move(), promotion);
    EXPECT_EQ(entry->bound(), BoundExact);
    EXPECT_FALSE(entry->isPv());
}

TEST_F(TranspositionTableTest, ShallowerSavesOverwriteOnlyWhenCloseOrExact) {
    const Move oldMove = makeMove(SqE2, SqE4), newMove = makeMove(SqD2, SqD4);
    struct Case {
        Depth newDepth;
        Bound newBound;
        Move newMove;
        bool sameKey;
        Depth depth;
        Value value;
        Move move;
    };
    // The old entry has depth 10. For the same key, depth 7 overwrites it and depth 6 does not,
    // unless the bound is exact. An old move survives a save without a move only while the key is
    // the same.
    const Case cases[] = {
        {6, BoundLower, newMove, true, 10, Value(100), newMove},  // too shallow: only the move
        {6, BoundLower, NoMove, true, 10, Value(100), oldMove},
        {7, BoundLower, NoMove, true, 7, Value(200), oldMove},    // within three plies
        {2, BoundExact, NoMove, true, 2, Value(200), oldMove},
        {2, BoundUpper, NoMove, false, 2, Value(200), NoMove},    // other position: all fields
        {12, BoundUpper, newMove, true, 12, Value(200), newMove},
    };
    for (const Case& c : cases) {
        table.clear(1);
        const Key key = keyFor(77, 0xABCD);
        saveAt(key, 10, Value(100), oldMove);
        // Flipping the lowest bit changes the check but not the cluster, so the save meets an
        // entry of another position.
        const Key saveKey = c.sameKey ? key : key ^ 1;
        // Taken directly, because probing with the other key would return an empty entry of the
        // cluster instead of the filled one.
        TranspositionEntry* entry = &table.clusterFor(key)->entries[0];
        table.save(entry, saveKey, Value(200), false, c.newBound, c.newDepth, c.newMove, Value(7));
        EXPECT_EQ(entry->depth(), c.depth) << c.newDepth << " " << c.newBound;
        EXPECT_EQ(entry->value(), c.value) << c.newDepth << " " << c.newBound;
        EXPECT_EQ(entry->move(), c.move) << c.newDepth << " " << c.newBound;
    }
}

TEST_F(TranspositionTableTest, ReplacesTheLeastWorthEntryEarliestFirst) {
    struct Case {
        Depth depths[3];
        int searchesAgo[3];  // how many searches before the probe each entry was written
        int replaced;
    };
    // An entry is worth its depth less 8 for each search since it was written, and the first of
    // the lowest is replaced. In the fourth case 10 - 16 = -6 is below 5 and 9. In the fifth the
    // worths are 3, -5 and -5, so entry 1 goes. In the last 20 - 8 = 12 still beats 8.
    const Case cases[] = {
        {{10, 5, 8}, {0, 0, 0}, 1},
        {{5, 5, 5}, {0, 0, 0}, 0},
        {{9, 4, 9}, {0, 0, 0}, 1},
        {{10, 5, 9}, {2, 0, 0}, 0},   // two searches old: 16 points less than its depth
        {{3, 3, 3}, {0, 1, 1}, 1},
        {{20, 8, 8}, {1, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        table.clear(1);
        // Runs from the oldest age to the newest, with a new search after ages 2 and 1, so that
        // each entry ends up exactly as old as its case says.
        for (int age = 2; age >= 0; --age) {
            for (int i = 0; i < 3; ++i)
                if (c.searchesAgo[i] == age) {
                    // Fill entry i directly so the others stay as they are.
                    TranspositionEntry* entry = &table.clusterFor(keyFor(3, 0))->entries[i];
                    table.save(entry, keyFor(3, std::uint16_t(100 + i)), Value(0), false, BoundLower, c.depths[i],
                               NoMove, Value(0));
                }
            if (age > 0)
                table.newSearch();
        }
        bool found = true;
        // Check 999 matches none of the stored 100 to 102 and the cluster is full, so probe has to
        // choose a victim.
        TranspositionEntry* entry = table.probe(keyFor(3, 999), found);
        EXPECT_FALSE(found);
        EXPECT_EQ(entry - table.clusterFor(keyFor(3, 0))->entries, c.replaced) << c.depths[0] << c.depths[1];
        EXPECT_EQ(entry->keyCheck, 100 + c.replaced);  // chosen, not yet touched
    }
}

TEST_F(TranspositionTableTest, HashfullCountsTheCurrentGenerationInTheSample) {
    EXPECT_EQ(table.hashfull(), 0);
    for (std::uint64_t cluster = 0; cluster < 1000; ++cluster)
        for (std::uint16_t check = 1; check <= 3; ++check)
            saveAt(keyFor(cluster, check), 1);
    saveAt(keyFor(1000, 1), 1);  // outside the sample
    // The result is in thousandths: the sample is the first 1000 clusters, and all its 3000
    // entries are current.
    EXPECT_EQ(table.hashfull(), 1000);

    table.newSearch();
    EXPECT_EQ(table.hashfull(), 0);
    bool found;
    for (std::uint64_t cluster = 0; cluster < 500; ++cluster)
        for (std::uint16_t check = 1; check <= 3; ++check)
            table.probe(keyFor(cluster, check), found);  // a probe that finds refreshes the age
    // 500 clusters of 3 entries were refreshed: 1500 of 3000 is 500 thousandths.
    EXPECT_EQ(table.hashfull(), 500);
}

TEST_F(TranspositionTableTest, GenerationWrapsAfterThirtyTwoSearches) {
    const std::uint8_t start = table.generation();
    for (std::uint16_t check = 1; check <= 3; ++check)
        saveAt(keyFor(0, check), 1);
    for (int i = 1; i <= 32; ++i) {
        table.newSearch();
        EXPECT_EQ(table.generation() % 8, 0);
        // The generation is a byte that grows by 8 for each search, so it returns to its start
        // after 256 / 8 = 32 and not before. Entries from 32 searches ago then count as current
        // again, as the next check shows.
        EXPECT_EQ(table.generation() == start, i == 32);
        EXPECT_EQ(table.hashfull(), i == 32 ? 1 : 0);  // 3 of 3000 entries
    }
    // A 31-search-old entry of the greatest depth is worth less than fresh depth-0 entries:
    // 248 points of age.
    table.clear(1);
    TranspositionEntry* cluster = table.clusterFor(keyFor(4, 0))->entries;
    table.save(&cluster[0], keyFor(4, 1), Value(0), false, BoundLower, MaxPly - 1, NoMove, Value(0));
    // 31 searches is the greatest age that can be told apart before the generation wraps: 31 * 8 =
    // 248.
    for (int i = 0; i < 31; ++i)
        table.newSearch();
    table.save(&cluster[1], keyFor(4, 2), Value(0), false, BoundLower, 0, NoMove, Value(0));
    table.save(&cluster[2], keyFor(4, 3), Value(0), false, BoundLower, 0, NoMove, Value(0));
    bool found;
    EXPECT_EQ(table.probe(keyFor(4, 4), found), &cluster[0]);
}

TEST_F(TranspositionTableTest, ClearEmptiesEveryShareAndKeepsTheGeneration) {
    // Moves the generation on from its starting value, so that a clear which reset it would be
    // noticed.
    table.newSearch();
    const std::uint8_t generation = table.generation();
    for (std::size_t threads : {1, 3, 9}) {
        // The first, middle and last clusters. Neither 3 nor 9 divides 32768: nine shares of 3640
        // cover 32760 clusters, so the last key falls into the remaining 8 and shows whether they
        // are cleared too.
        const Key keys[] = {keyFor(0, 1), keyFor(16384, 2), keyFor(32767, 3)};
        for (Key key : keys)
            saveAt(key, 5);
        table.clear(threads);
        for (Key key : keys) {
            bool found = true;
            table.probe(key, found);
            EXPECT_FALSE(found) << threads;
        }
        EXPECT_EQ(table.generation(), generation);
    }
}

}  // namespace
