// The engine's named tuning parameters, decoded from a string of bit characters.
// Only "Search depth" is read (it sets the depth limit of untimed searches).
#pragma once

#include <cstdint>
#include <vector>

struct ParamSpec {
    uint32_t id;
    uint16_t bitCount;
    uint16_t defaultValue;
    uint32_t flags;
    const char* name;
};

constexpr int ParamCount = 9;
extern const ParamSpec paramSpecs[ParamCount];

enum ParamId : uint32_t {
    SearchDepthParam = 1,
    UseTacticParam = 2,
    TacticDepthParam = 3,
    TacticRefuteParam = 4,
    UseTacticCacheParam = 5,
    TacticDepthOffsetParam = 6,
    PutTTMoveParam = 7,
    GenCountMovesParam = 8,
};

extern const char* const builtinParamString;

struct ParamSet {
    std::vector<bool> bits;  // the fields side by side, each field's first character highest
    uint16_t value[ParamCount] = {};
};

// Decodes text into set. A null text changes nothing. Characters past the end of a short
// text read as '0', so no text is ever read beyond its terminating NUL.
void decodeParams(ParamSet& set, const char* text);
