// Sizing, probing and the read and write rules of the transposition table.
#include "search/tt.h"

#include <cstdint>
#include <cstdlib>

#include "platform/memory.h"

TranspositionTable transpositionTable;

// Probes land all over the block: with huge pages the address translations of a search fit
// the processor's caches, and the first touch of the block costs a few hundred faults, not
// tens of thousands.
static void* obtainZeroed(size_t bytes) {
    void* block = std::calloc(1, bytes);
    if (block) adviseHugePages(block, bytes);
    return block;
}
static void releaseBlock(void* block) { std::free(block); }

static TableAllocator tableAllocator = {obtainZeroed, releaseBlock};

// Stands in for the table when not even one cluster can be had, so that a probe always lands
// on storage the count covers.
alignas(64) static HashCluster emergencyCluster[1];

TranspositionTable::~TranspositionTable() {
    if (rawBlock) tableAllocator.release(rawBlock);
}

TableAllocator replaceTableAllocator(TableAllocator allocator) {
    TranspositionTable& tt = transpositionTable;
    if (tt.rawBlock) tableAllocator.release(tt.rawBlock);
    tt.rawBlock = nullptr;
    tt.clusters = nullptr;
    tt.clusterCount = 0;
    const TableAllocator replaced = tableAllocator;
    tableAllocator = allocator;
    return replaced;
}

uint32_t clusterCountFor(uint64_t bytes) {
    if (bytes == 0) return uint32_t(1) << 22;
    for (int k = 9; k <= 31; ++k)
        if (bytes <= (uint64_t(32) << k)) return uint32_t(1) << (k - 1);
    return uint32_t(1) << 31;
}

// A zero-filled block for count clusters plus room to round up to 64 bytes, or null.
static void* obtainBlock(uint32_t count) {
    const uint64_t bytes = uint64_t(count) * 32 + 63;
    if (bytes > uint64_t(SIZE_MAX)) return nullptr;
    return tableAllocator.obtain(size_t(bytes));
}

static void installBlock(void* block, uint32_t count) {
    TranspositionTable& tt = transpositionTable;
    if (tt.rawBlock) tableAllocator.release(tt.rawBlock);
    tt.rawBlock = block;
    tt.clusterCount = count;
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(block) + 63) & ~uintptr_t(63);
    tt.clusters = reinterpret_cast<HashCluster*>(aligned);
}

void resizeTable(uint64_t bytes) {
    TranspositionTable& tt = transpositionTable;
    uint32_t count = clusterCountFor(bytes);
    if (count == tt.clusterCount) return;

    // The new block is obtained before the old one goes, so a failure leaves the table whole.
    if (void* block = obtainBlock(count)) {
        installBlock(block, count);
        return;
    }
    if (tt.rawBlock) return;

    while (count > 1) {
        count >>= 1;
        if (void* block = obtainBlock(count)) {
            installBlock(block, count);
            return;
        }
    }
    emergencyCluster[0] = HashCluster{};
    tt.clusterCount = 1;
    tt.clusters = emergencyCluster;
}

HashEntry* probeTable(uint64_t key, bool& found) {
    TranspositionTable& tt = transpositionTable;
    HashEntry* const entries = clusterOf(key)->entry;
    const uint16_t k16 = uint16_t(key >> 48);

    for (int i = 0; i < 3; ++i) {
        HashEntry& e = entries[i];
        if (e.key16 == 0) {
            found = false;
            return &e;
        }
        if (e.key16 == k16) {
            if (generationOf(e) != tt.generation) e.genBound = uint8_t(boundOf(e) | tt.generation);
            found = true;
            return &e;
        }
    }

    // The masked term is 4 times the entry's age in generations, modulo 64 generations.
    HashEntry* victim = &entries[0];
    int32_t victimWorth = INT32_MAX;
    for (int i = 0; i < 3; ++i) {
        const HashEntry& e = entries[i];
        const int32_t age = (259 + int32_t(tt.generation) - int32_t(e.genBound)) & 252;
        const int32_t worth = int32_t(e.depth) - 2 * age;
        if (worth < victimWorth) {
            victimWorth = worth;
            victim = &entries[i];
        }
    }
    found = false;
    return victim;
}

int valueToTable(int v, int ply) {
    if (v == ScoreNone) return v;
    if (v >= ScoreMateBound) return v + ply;
    if (v <= -ScoreMateBound) return v - ply;
    return v;
}

int valueFromTable(int s, int ply) {
    if (s == ScoreNone) return s;
    if (s >= ScoreMateBound) return s - ply;
    if (s <= -ScoreMateBound) return s + ply;
    return s;
}

void writeEntry(HashEntry* entry, uint64_t key, int value, int bound, int depth, MoveWord move,
                int eval, int ply) {
    const uint16_t k16 = uint16_t(key >> 48);
    if (move != 0) entry->move = uint16_t(ttBitsOf(move));
    if (bound != BoundExact && entry->key16 == k16 && depth <= entry->depth - 4) return;
    if (move == 0 && entry->key16 != k16) entry->move = 0;
    entry->key16 = k16;
    entry->value = int16_t(valueToTable(value, ply));
    entry->eval = int16_t(eval);
    entry->genBound = uint8_t(bound | transpositionTable.generation);
    entry->depth = int8_t(depth);
}
