// The start-up tables of the node searches: late-move reductions and move-count limits.
#include <cmath>

#include "search/search.h"

int32_t reductionTable[2][2][64][64];
int32_t moveCountLimits[2][16];

void buildReductionTable() {
    for (int i = 0; i < 2; ++i)
        for (int d = 1; d < 64; ++d)
            for (int m = 1; m < 64; ++m) {
                // std::round rounds halves away from zero; no product lies near a half.
                const int r = int(std::round(std::log(double(m)) * (1.3 * std::log(double(d)))));
                reductionTable[0][i][d][m] = (i == 0 && r > 1) ? r + 1 : r;
                reductionTable[1][i][d][m] = r - 1 > 0 ? r - 1 : 0;
            }
}

void buildMoveCountLimits() {
    for (int d = 0; d < 16; ++d) {
        moveCountLimits[0][d] = int32_t(0.77 * (2.4 + std::sqrt(double(d)) * (0.773 * d)));
        moveCountLimits[1][d] =
            int32_t(0.77 * (2.9 + (1.045 * (d + 0.49)) * std::sqrt(d + 0.49)));
    }
}
