// The hash keys of stones: one fixed 64-bit key per cell and colour, generated at compile time
// by SplitMix64 so that every build and word size hashes a position alike.
#include <array>
#include <cstdint>

#include "board/position.h"

namespace {

constexpr int KeyCount = 2048;

// Key k (counted from 1) is SplitMix64's output for the seed 0x243f6a8885a308d3. The output
// is a bijection of its input, so the keys are pairwise distinct.
constexpr uint64_t splitMix64(uint64_t k) {
    uint64_t z = 0x243f6a8885a308d3ULL + k * 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

constexpr std::array<uint64_t, KeyCount> generateKeys() {
    std::array<uint64_t, KeyCount> keys{};
    for (int k = 0; k < KeyCount; ++k) keys[k] = splitMix64(uint64_t(k) + 1);
    return keys;
}

// Each key goes into an open-addressed set on its low bits (0 marks a free slot): a key already
// there is a repeat. Cheap for the compiler, unlike comparing every pair.
constexpr bool distinctAndNonZero(const std::array<uint64_t, KeyCount>& keys) {
    constexpr int SetSize = 2 * KeyCount;
    uint64_t seen[SetSize] = {};
    for (const uint64_t key : keys) {
        if (key == 0) return false;
        int slot = int(key % SetSize);
        for (; seen[slot] != 0; slot = (slot + 1) % SetSize)
            if (seen[slot] == key) return false;
        seen[slot] = key;
    }
    return true;
}

}  // namespace

// Entries 0-1023 are the keys of O stones on cells 0-1023, entries 1024-2047 those of X stones
// (index = word & 0x7ff).
constexpr std::array<uint64_t, KeyCount> zobristKeys = generateKeys();
static_assert(distinctAndNonZero(zobristKeys), "the stone keys are pairwise distinct and none is 0");
