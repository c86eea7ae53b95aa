// The transposition table: one process-wide array of 32-byte clusters of three entries,
// addressed by the low bits of a position's key, with the rules every search reads and writes it by.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/move.h"

// Bound bits of an entry: bit 0 says the true value is at most `value`, bit 1 at least.
constexpr int BoundNone = 0;
constexpr int BoundUpper = 1;
constexpr int BoundLower = 2;
constexpr int BoundExact = 3;

struct HashEntry {
    uint16_t key16;    // bits 48-63 of the key; 0 marks an empty entry
    uint16_t move;     // cell and owner bits of the best move, 0 for none
    int16_t value;     // mate scores relative to the node, ScoreNone for evaluation only
    int16_t eval;
    uint8_t genBound;  // generation in bits 2-7, bound in bits 0-1
    int8_t depth;
};
static_assert(sizeof(HashEntry) == 10, "three entries and two spare bytes make a cluster");

inline int boundOf(const HashEntry& e) { return e.genBound & 3; }
inline int generationOf(const HashEntry& e) { return e.genBound & 0xfc; }

struct HashCluster {
    HashEntry entry[3];
    uint8_t spare[2];
};
static_assert(sizeof(HashCluster) == 32, "two clusters share a 64-byte block");

struct TranspositionTable {
    uint32_t clusterCount = 0;           // a power of two once sized
    HashCluster* clusters = nullptr;     // first 64-byte boundary inside rawBlock
    void* rawBlock = nullptr;            // what the allocator gave; null before the first sizing
    uint8_t generation = 0;              // a multiple of 4, advanced by 4 per search

    ~TranspositionTable();
};

extern TranspositionTable transpositionTable;

// Test seam: replaces the pair of functions that resizeTable obtains its zero-filled blocks from
// and releases them with (calloc and free by default), so that tests see allocation failures
// and unaligned blocks, and returns the pair it replaced. The table is emptied first, so that
// no block is ever released by a function that did not give it.
struct TableAllocator {
    void* (*obtain)(size_t bytes);
    void (*release)(void* block);
};
TableAllocator replaceTableAllocator(TableAllocator allocator);

// The cluster count that a request of `bytes` asks for (the sizing rule alone, no allocation).
uint32_t clusterCountFor(uint64_t bytes);

// Sizes the table for a request in bytes. A block that cannot be had leaves the previous table
// as it was; with no previous table the count halves until a block can be had.
void resizeTable(uint64_t bytes);

// The entry of the key's cluster that holds the key (found true, generation refreshed) or that
// a store for the key should overwrite (found false).
HashEntry* probeTable(uint64_t key, bool& found);

inline HashCluster* clusterOf(uint64_t key) {
    return transpositionTable.clusters + (key & (transpositionTable.clusterCount - 1));
}

inline void prefetchCluster(uint64_t key) { __builtin_prefetch(clusterOf(key)); }

// Mate scores are kept relative to the node that stores them, so that a transposition at another
// distance from the root reads the right distance to mate. ScoreNone passes unchanged.
int valueToTable(int v, int ply);
int valueFromTable(int s, int ply);

// Fills the entry a probe returned: the move first (when not 0), then the rest unless a
// shallower non-exact result would overwrite a deeper one of the same key. `value` is the
// search value, stored through valueToTable with `ply`.
void writeEntry(HashEntry* entry, uint64_t key, int value, int bound, int depth, MoveWord move,
                int eval, int ply);
