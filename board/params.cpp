// Decoding of the tuning-parameter string: fixed fields, one separator character after each.
#include "board/params.h"

const ParamSpec paramSpecs[ParamCount] = {
    {0, 0, 0, 0, ""},
    {1, 5, 8, 0x100, "Search depth"},
    {2, 1, 1, 0x100, "Use tactic"},
    {3, 4, 5, 0x100, "Tactic depth"},
    {4, 4, 4, 0x100, "Tactic refute"},
    {5, 1, 1, 0x100, "Use tactic cache"},
    {6, 2, 0, 0x100, "Tactic depth offset"},
    {7, 1, 1, 0x100, "Put TT move"},
    {8, 6, 20, 0x100, "Gen count moves"},
};

const char* const builtinParamString = "01111 0 0101 0100 1 00 1 010100 ";

void decodeParams(ParamSet& set, const char* text) {
    if (text == nullptr) return;

    unsigned totalBits = 0;
    for (const ParamSpec& spec : paramSpecs) totalBits += spec.bitCount;
    set.bits.assign(totalBits, false);

    // The fields end at index 30; a shorter text reads as '0' past its NUL, never beyond it.
    constexpr unsigned LastPlace = 30;
    unsigned length = 0;
    while (length <= LastPlace && text[length] != '\0') ++length;
    auto charAt = [&](unsigned i) { return i < length ? text[i] : '0'; };

    unsigned i = 0, p = 0;
    for (const ParamSpec& spec : paramSpecs) {
        const unsigned w = spec.bitCount;
        if (w == 0) continue;
        uint32_t value = 0;
        for (unsigned j = 0; j < w; ++j) {
            const bool one = charAt(i + j) == '1';
            set.bits[p + w - 1 - j] = one;
            value = (value << 1) | (one ? 1u : 0u);
        }
        set.value[spec.id] = uint16_t(value);
        p += w;
        i += w + 1;
    }
}
