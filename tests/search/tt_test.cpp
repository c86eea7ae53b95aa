// The transposition table: sizing and allocation failures, probing and replacement, and the
// rules by which searches read and write entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "search/tt.h"

namespace {

// Installs a test allocator for one test; the table is emptied on both sides, as before its
// first sizing.
class AllocatorScope {
public:
    // replaceTableAllocator hands back the allocator it replaces, and the destructor puts that one
    // back.
    explicit AllocatorScope(TableAllocator allocator) : saved(replaceTableAllocator(allocator)) {}
    ~AllocatorScope() { replaceTableAllocator(saved); }

private:
    TableAllocator saved;
};

// Every size the table asks for is logged; any request above grantLimit gets nullptr.
std::vector<uint64_t> requests;
uint64_t grantLimit = 0;

void* grantUpToLimit(size_t bytes) {
    requests.push_back(bytes);
    return bytes <= grantLimit ? std::calloc(1, bytes) : nullptr;
}
void releaseGranted(void* block) { std::free(block); }

// Hands out blocks that start `offset` bytes past a malloc boundary.
size_t offset = 0;
// Over-allocates by offset and returns the shifted pointer; releaseOffset shifts back before
// freeing. The offset is set before each scope is built, so each block is freed with the offset it
// was made with.
void* obtainOffset(size_t bytes) { return static_cast<char*>(std::calloc(1, bytes + offset)) + offset; }
void releaseOffset(void* block) { std::free(static_cast<char*>(block) - offset); }

// key16 lands in bits 48-63 and the cluster index in the low bits, which is how these tests pick
// the cluster a probe looks at.
uint64_t keyFor(uint16_t key16, uint32_t cluster) { return uint64_t(key16) << 48 | cluster; }

// An occupied entry with the given depth and generation.
HashEntry occupied(uint16_t key16, int depth, uint8_t generation) {
    // Move, value and eval are fixed, so cases differ only in key, depth and generation;
    // BoundLower is ORed into genBound.
    HashEntry e{};
    e.key16 = key16;
    e.move = 0x4a5;
    e.value = 123;
    e.eval = -45;
    e.genBound = uint8_t(generation | BoundLower);
    e.depth = int8_t(depth);
    return e;
}

// Compares field by field, so padding bytes never affect the result.
bool sameEntry(const HashEntry& a, const HashEntry& b) {
    return a.key16 == b.key16 && a.move == b.move && a.value == b.value && a.eval == b.eval &&
           a.genBound == b.genBound && a.depth == b.depth;
}

}  // namespace

// Expected counts follow the largest power of two whose count*32 bytes is still below the request,
// at least 2^8 and at most 2^31, with 0 giving 2^22. For example 16384 gives 256 clusters because
// 512*32 equals it, while 16385 gives 512.
TEST(TranspositionTable, SizingRuleGivesThePowerOfTwoBelowTheRequest) {
    struct Case {
        uint64_t bytes;
        uint32_t clusters;
    };
    const Case cases[] = {
        {0, 1u << 22},
        {1, 1u << 8},
        {16384, 1u << 8},
        {16385, 1u << 9},
        {32768, 1u << 9},
        {268435456, 1u << 22},
        {268435457, 1u << 23},
        {367001600, 1u << 23},
        {1000000000, 1u << 24},
        {4294967295u, 1u << 26},
        {uint64_t(1) << 36, 1u << 30},
        {(uint64_t(1) << 36) + 1, 1u << 31},
        {UINT64_MAX, 1u << 31},
    };
    for (const Case& c : cases) EXPECT_EQ(clusterCountFor(c.bytes), c.clusters) << "request " << c.bytes;
}

TEST(TranspositionTable, ResizeObtainsAnAlignedZeroedBlockForEachCount) {
    struct Case {
        uint64_t bytes;
        uint32_t clusters;
    };
    // In descending order, so that each step changes the count and allocates anew.
    const Case cases[] = {
        {1000000000, 1u << 24}, {367001600, 1u << 23}, {268435457, 1u << 23}, {268435456, 1u << 22},
        {0, 1u << 22},          {32768, 1u << 9},      {16385, 1u << 9},      {16384, 1u << 8},
        {1, 1u << 8},
    };
    for (const Case& c : cases) {
        resizeTable(c.bytes);
        const TranspositionTable& tt = transpositionTable;
        ASSERT_EQ(tt.clusterCount, c.clusters) << "request " << c.bytes;
        const uintptr_t raw = reinterpret_cast<uintptr_t>(tt.rawBlock);
        const uintptr_t first = reinterpret_cast<uintptr_t>(tt.clusters);
        EXPECT_EQ(first % 64, 0u);
        EXPECT_GE(first, raw);
        EXPECT_LT(first - raw, 64u);
        // Each cluster holds three entries; the last entry of the last cluster lies at the far end
        // of the block.
        const HashEntry& last = tt.clusters[tt.clusterCount - 1].entry[2];
        EXPECT_EQ(last.key16 | last.move | last.genBound, 0) << "storage is zero-filled";
    }
}

// 4294967295 bytes asks for 2^26 clusters of 32 bytes (2 GiB), so the outcome depends on the
// machine and both results are accepted.
TEST(TranspositionTable, LargestMemoryRequestIsHonouredOrLeavesThePreviousTable) {
    resizeTable(16384);
    bool found = false;
    writeEntry(probeTable(keyFor(7, 3), found), keyFor(7, 3), 50, BoundExact, 4, 0, 0, 1);
    resizeTable(4294967295u);
    const TranspositionTable& tt = transpositionTable;
    if (tt.clusterCount == (1u << 26)) {
        // The block covers every cluster: the last one can be written.
        tt.clusters[tt.clusterCount - 1].entry[2].depth = 1;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(tt.clusters) % 64, 0u);
    } else {
        // Where 2 GiB cannot be had (the 32-bit program, a small commit limit) the old table stays.
        EXPECT_EQ(tt.clusterCount, 256u);
        probeTable(keyFor(7, 3), found);
        EXPECT_TRUE(found);
    }
    // Returns to a small table so later tests do not keep 2 GiB.
    resizeTable(16384);
}

TEST(TranspositionTable, ResizeToTheSameCountKeepsEntriesAndAnotherCountEmptiesTheTable) {
    resizeTable(16384);
    const uint64_t key = keyFor(0x1234, 77);
    bool found = false;
    writeEntry(probeTable(key, found), key, 99, BoundExact, 9, 0x456, 11, 1);
    void* const block = transpositionTable.rawBlock;

    // The sizing rule also gives 256 clusters for 1 byte, so the block and its entries are
    // expected to stay.
    resizeTable(1);  // also 256 clusters
    EXPECT_EQ(transpositionTable.rawBlock, block);
    const HashEntry* e = probeTable(key, found);
    ASSERT_TRUE(found);
    EXPECT_EQ(e->value, 99);
    EXPECT_EQ(e->move, 0x456);

    // 512 clusters is a new count, so a new zeroed block is expected and the key written earlier
    // is gone.
    resizeTable(32768);
    EXPECT_EQ(transpositionTable.clusterCount, 512u);
    probeTable(key, found);
    EXPECT_FALSE(found);
}

TEST(TranspositionTable, ClustersStartOnA64ByteBoundaryWhateverTheAllocatorReturns) {
    // Several offsets put the raw block at different positions relative to a 64-byte boundary.
    for (size_t o : {size_t(1), size_t(17), size_t(63), size_t(64), size_t(100)}) {
        offset = o;
        AllocatorScope scope({obtainOffset, releaseOffset});
        resizeTable(16384);
        const uintptr_t raw = reinterpret_cast<uintptr_t>(transpositionTable.rawBlock);
        const uintptr_t first = reinterpret_cast<uintptr_t>(transpositionTable.clusters);
        EXPECT_EQ(first % 64, 0u) << "offset " << o;
        EXPECT_GE(first, raw);
        // The block holds count * 32 + 63 bytes, so the clusters end inside it.
        EXPECT_LE(first + 256 * 32, raw + 256 * 32 + 63);
    }
}

// 16384 bytes needs 256*32+63 = 8255 bytes, within the 1 MiB grant; 1000000000 needs 2^24 clusters
// and is refused, so block, clusters and entries must all stay as they were.
TEST(TranspositionTable, FailedAllocationKeepsThePreviousTableUnchanged) {
    grantLimit = 1 << 20;
    AllocatorScope scope({grantUpToLimit, releaseGranted});
    resizeTable(16384);
    const uint64_t key = keyFor(0x77, 5);
    bool found = false;
    writeEntry(probeTable(key, found), key, -300, BoundUpper, 3, 0x8ff, 20, 2);
    void* const block = transpositionTable.rawBlock;
    HashCluster* const clusters = transpositionTable.clusters;

    resizeTable(1000000000);
    EXPECT_EQ(transpositionTable.clusterCount, 256u);
    EXPECT_EQ(transpositionTable.rawBlock, block);
    EXPECT_EQ(transpositionTable.clusters, clusters);
    const HashEntry* e = probeTable(key, found);
    ASSERT_TRUE(found);
    EXPECT_EQ(e->value, -300);
}

TEST(TranspositionTable, FirstSizingHalvesUntilABlockCanBeHad) {
    grantLimit = 1 << 20;
    AllocatorScope scope({grantUpToLimit, releaseGranted});
    requests.clear();
    resizeTable(uint64_t(1) << 40);
    // 16384 clusters take 524,351 bytes; 32768 would need more than the 1 MiB granted.
    EXPECT_EQ(transpositionTable.clusterCount, 16384u);
    ASSERT_FALSE(requests.empty());
    // A size beyond the address space is refused before the allocator sees it, never truncated.
    const uint64_t firstAsked = sizeof(size_t) == 8 ? (uint64_t(1) << 36) + 63 : (uint64_t(1) << 31) + 63;
    EXPECT_EQ(requests.front(), firstAsked);
    // Every request is a cluster count times 32 plus 63, the slack that lets the clusters be
    // aligned to 64 bytes.
    for (uint64_t r : requests) EXPECT_EQ((r - 63) % 32, 0u) << r;
}

// With every request refused, the table is still expected to have one cluster whose storage can be
// written and probed.
TEST(TranspositionTable, NoStorageAtAllStillLeavesAUsableTable) {
    grantLimit = 0;
    AllocatorScope scope({grantUpToLimit, releaseGranted});
    resizeTable(367001600);
    ASSERT_EQ(transpositionTable.clusterCount, 1u);
    ASSERT_NE(transpositionTable.clusters, nullptr);
    const uint64_t key = keyFor(0x99, 12345);
    // Starts true so the probe is seen to set it false.
    bool found = true;
    writeEntry(probeTable(key, found), key, 10, BoundExact, 2, 0, 0, 1);
    EXPECT_FALSE(found);
    probeTable(key, found);
    EXPECT_TRUE(found);
}

// The probe scans a cluster's entries in order and stops at the first key match or the first empty
// entry; generation 8 matches the entries.
TEST(TranspositionTable, ProbeReturnsTheFirstEmptyEntryOrTheHit) {
    resizeTable(16384);
    transpositionTable.generation = 8;
    const uint32_t cluster = 40;
    HashEntry* entries = transpositionTable.clusters[cluster].entry;
    entries[0] = occupied(0x111, 5, 8);
    entries[1] = HashEntry{};
    entries[2] = occupied(0x333, 5, 8);

    bool found = true;
    EXPECT_EQ(probeTable(keyFor(0x444, cluster), found), &entries[1]);
    EXPECT_FALSE(found);
    EXPECT_EQ(probeTable(keyFor(0x111, cluster), found), &entries[0]);
    EXPECT_TRUE(found);
    // Entries after an empty one are not looked at: the empty entry comes first.
    EXPECT_EQ(probeTable(keyFor(0x333, cluster), found), &entries[1]);
    EXPECT_FALSE(found);
    // Bits 48-63 of zero read as an empty entry's mark, never as a hit.
    entries[1] = occupied(0x222, 5, 8);
    probeTable(keyFor(0, cluster), found);
    EXPECT_FALSE(found);
    // The generation is global, so it is reset for the other tests.
    transpositionTable.generation = 0;
}

// A hit rewrites the generation bits to the current one and keeps the bound bits and every other
// field; here 12 | BoundUpper becomes 20 | BoundUpper.
TEST(TranspositionTable, HitRefreshesOnlyTheGeneration) {
    resizeTable(16384);
    const uint32_t cluster = 9;
    HashEntry* entries = transpositionTable.clusters[cluster].entry;
    entries[0] = occupied(0x500, 7, 12);
    entries[0].genBound = uint8_t(12 | BoundUpper);
    transpositionTable.generation = 20;
    const HashEntry before = entries[0];

    bool found = false;
    HashEntry* e = probeTable(keyFor(0x500, cluster), found);
    ASSERT_TRUE(found);
    EXPECT_EQ(e->genBound, 20 | BoundUpper);
    HashEntry expected = before;
    expected.genBound = e->genBound;
    EXPECT_TRUE(sameEntry(*e, expected));
    transpositionTable.generation = 0;
}

// Worth, as the case names give it, is depth less 8 per generation of age; generations move in
// steps of 4 in the byte and age is taken modulo 256. The entry of least worth is replaced, the
// earliest one on ties. For example, at generation 0 an entry written at 252 is 4 steps, one
// generation, old, so depth 10 gives 2.
TEST(TranspositionTable, FullClusterReplacesTheEntryOfLeastWorth) {
    struct Slot {
        int depth;
        uint8_t generation;
    };
    struct Case {
        const char* what;
        uint8_t generation;
        Slot slots[3];
        int victim;
    };
    const Case cases[] = {
        {"equal worth picks the first", 40, {{5, 40}, {5, 40}, {5, 40}}, 0},
        {"equal worth later in the cluster picks the earlier", 40, {{9, 40}, {3, 40}, {3, 40}}, 1},
        {"two generations old at depth 20 (worth 4) before current depth 5", 40, {{5, 40}, {20, 32}, {6, 40}}, 1},
        {"negative depths are worth less", 40, {{0, 40}, {1, 40}, {-2, 40}}, 2},
        // Written at 252, now 0: one generation old (worth 2), not 63 (worth -494).
        {"age wraps with the generation byte", 0, {{10, 252}, {1, 0}, {3, 0}}, 1},
        {"an entry from a wrapped generation still ages", 4, {{20, 252}, {9, 4}, {9, 4}}, 0},
    };
    resizeTable(16384);
    for (const Case& c : cases) {
        const uint32_t cluster = 100;
        HashEntry* entries = transpositionTable.clusters[cluster].entry;
        for (int i = 0; i < 3; ++i)
            entries[i] = occupied(uint16_t(0x600 + i), c.slots[i].depth, c.slots[i].generation);
        transpositionTable.generation = c.generation;
        bool found = true;
        // Key 0x700 is in none of the entries, so the probe must return the chosen victim and
        // report a miss.
        EXPECT_EQ(probeTable(keyFor(0x700, cluster), found), &entries[c.victim]) << c.what;
        EXPECT_FALSE(found) << c.what;
    }
    transpositionTable.generation = 0;
}

// A mate score is stored with the writing ply added and read with the reading ply taken off:
// ScoreMate-10 at ply 5 is stored as ScoreMate-5 and read at ply 7 as ScoreMate-12. Values inside
// ScoreMateBound, and ScoreNone, pass through unchanged.
TEST(TranspositionTable, MateValuesAreStoredRelativeToTheNode) {
    struct Case {
        int value;
        int writePly;
        int stored;
        int readPly;
        int read;
    };
    const Case cases[] = {
        {ScoreMate - 10, 5, ScoreMate - 5, 7, ScoreMate - 12},
        {-(ScoreMate - 10), 5, -(ScoreMate - 5), 7, -(ScoreMate - 12)},
        {ScoreMateBound, 3, ScoreMateBound + 3, 3, ScoreMateBound},
        {ScoreMateBound - 1, 3, ScoreMateBound - 1, 9, ScoreMateBound - 1},
        {-ScoreMateBound, 3, -ScoreMateBound - 3, 3, -ScoreMateBound},
        {-ScoreMateBound + 1, 3, -ScoreMateBound + 1, 9, -ScoreMateBound + 1},
        {0, 40, 0, 1, 0},
        {ScoreNone, 12, ScoreNone, 30, ScoreNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(valueToTable(c.value, c.writePly), c.stored) << c.value;
        EXPECT_EQ(valueFromTable(c.stored, c.readPly), c.read) << c.value;
    }
}

TEST(TranspositionTable, WriteRuleKeepsDeeperResultsOfTheSameKey) {
    const uint64_t key = keyFor(0xabc, 21);
    const uint64_t otherKey = keyFor(0xdef, 21);
    struct Case {
        const char* what;
        HashEntry before;
        uint64_t key;
        int value, bound, depth;
        MoveWord move;
        int eval;
        HashEntry after;
    };
    // Generation 8; the entry before holds key 0xabc, move 0x123, depth 10 unless said otherwise.
    auto entry = [](uint16_t k16, uint16_t move, int16_t value, int16_t eval, uint8_t genBound, int8_t depth) {
        return HashEntry{k16, move, value, eval, genBound, depth};
    };
    const HashEntry deep = entry(0xabc, 0x123, 77, 5, 4 | BoundExact, 10);
    // Moves keep only their low 12 bits (0x2c45 becomes 0xc45). Depth 7 replaces the stored depth
    // 10 while depth 6 only updates the move. An evaluation-only write replaces a depth -3 entry
    // but not a depth -2 one.
    const Case cases[] = {
        {"a shallower bound only updates the move", deep, key, 200, BoundLower, 6, 0x2c45, 9,
         entry(0xabc, 0xc45, 77, 5, 4 | BoundExact, 10)},
        {"a shallower bound without a move changes nothing", deep, key, 200, BoundUpper, 6, 0, 9, deep},
        {"one ply deeper overwrites and keeps the move", deep, key, 200, BoundLower, 7, 0, 9,
         entry(0xabc, 0x123, 200, 9, 8 | BoundLower, 7)},
        {"an exact result overwrites at any depth", deep, key, -150, BoundExact, 1, 0, 9,
         entry(0xabc, 0x123, -150, 9, 8 | BoundExact, 1)},
        {"another key without a move clears the move", deep, otherKey, 30, BoundUpper, 0, 0, 2,
         entry(0xdef, 0, 30, 2, 8 | BoundUpper, 0)},
        {"another key with a move keeps its low 12 bits", deep, otherKey, 30, BoundUpper, 0, 0x3e1f4c1, 2,
         entry(0xdef, 0x4c1, 30, 2, 8 | BoundUpper, 0)},
        {"evaluation only over depth -2 changes nothing", entry(0xabc, 0x123, 77, 5, BoundUpper, -2), key,
         ScoreNone, BoundNone, DepthNone, 0, 40, entry(0xabc, 0x123, 77, 5, BoundUpper, -2)},
        {"evaluation only over depth -3 rewrites but keeps the move", entry(0xabc, 0x123, 77, 5, BoundUpper, -3),
         key, ScoreNone, BoundNone, DepthNone, 0, 40, entry(0xabc, 0x123, ScoreNone, 40, 8 | BoundNone, DepthNone)},
        {"mate values are stored relative to the node", HashEntry{}, key, ScoreMate - 10, BoundExact, 4, 0, 0,
         entry(0xabc, 0, ScoreMate - 5, 0, 8 | BoundExact, 4)},
    };
    transpositionTable.generation = 8;
    for (const Case& c : cases) {
        HashEntry e = c.before;
        // The last argument, 5, is the ply used for mate adjustment, so ScoreMate-10 is stored as
        // ScoreMate-5 in the final case.
        writeEntry(&e, c.key, c.value, c.bound, c.depth, c.move, c.eval, 5);
        EXPECT_TRUE(sameEntry(e, c.after)) << c.what << ": key16 " << e.key16 << " move " << e.move << " value "
                                           << e.value << " eval " << e.eval << " genBound " << int(e.genBound)
                                           << " depth " << int(e.depth);
    }
    transpositionTable.generation = 0;
}
