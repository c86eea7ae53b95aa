// The start-up tables of the node searches against their published values.
#include <gtest/gtest.h>

#include "search/search.h"

namespace {

// Rounded ln(m) x 1.3 ln(d) for some depths (rows) and move counts (columns).
constexpr int Columns[10] = {2, 3, 4, 6, 8, 12, 16, 24, 32, 63};
// One row of expected values: a search depth and the rounded product for each of the ten move
// counts in Columns.
struct ReductionRow {
    int depth;
    int r[10];
};
// The rows cover depths 1, 2, 3, 4, 8, 16 and 63; depth 1 is all zeros because ln 1 = 0.
constexpr ReductionRow ReductionRows[] = {
    {1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},     {2, {1, 1, 1, 2, 2, 2, 2, 3, 3, 4}},
    {3, {1, 2, 2, 3, 3, 4, 4, 5, 5, 6}},     {4, {1, 2, 2, 3, 4, 4, 5, 6, 6, 7}},
    {8, {2, 3, 4, 5, 6, 7, 7, 9, 9, 11}},    {16, {2, 4, 5, 6, 7, 9, 10, 11, 12, 15}},
    {63, {4, 6, 7, 10, 11, 13, 15, 17, 19, 22}},
};

TEST(ReductionTable, EachHalfDerivesFromTheRoundedLogProduct) {
    for (const ReductionRow& row : ReductionRows)
        for (int c = 0; c < 10; ++c) {
            const int d = row.depth, m = Columns[c], r = row.r[c];
            SCOPED_TRACE(testing::Message() << "depth " << d << " move count " << m);
            // Index [0][0] adds one to any r above 1: at depth 8 and move count 8, r = 6, so 7 is
            // expected, while r = 1 stays 1.
            EXPECT_EQ(reductionTable[0][0][d][m], r > 1 ? r + 1 : r);
            EXPECT_EQ(reductionTable[0][1][d][m], r);
            // Both halves under first index 1 take one off, floored at 0, so r = 0 stays 0.
            EXPECT_EQ(reductionTable[1][0][d][m], r > 0 ? r - 1 : 0);
            EXPECT_EQ(reductionTable[1][1][d][m], r > 0 ? r - 1 : 0);
        }
}

TEST(ReductionTable, WorkedExamplesAndEmptyEdges) {
    EXPECT_EQ(reductionTable[0][0][8][8], 7);
    EXPECT_EQ(reductionTable[0][1][8][8], 6);
    EXPECT_EQ(reductionTable[1][0][8][8], 5);
    EXPECT_EQ(reductionTable[1][1][8][8], 5);
    EXPECT_EQ(reductionTable[0][0][2][2], 1);  // r = 1 is not raised
    EXPECT_EQ(reductionTable[1][0][2][2], 0);
    for (int pv = 0; pv < 2; ++pv)
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 64; ++k) {
                // Depth 0 and move counts 0 and 1 must hold zero in all four halves, for every
                // other index from 0 to 63.
                EXPECT_EQ(reductionTable[pv][i][0][k], 0);
                EXPECT_EQ(reductionTable[pv][i][k][0], 0);
                EXPECT_EQ(reductionTable[pv][i][k][1], 0);  // ln 1 = 0
            }
}

TEST(MoveCountLimits, MatchTheTruncatedFormulasAtEveryDepth) {
    // There is one row for each value of the first index, and the columns are depths 0 to 15.
    constexpr int32_t expected[2][16] = {
        {1, 2, 3, 4, 6, 8, 10, 12, 15, 17, 20, 23, 26, 29, 33, 36},
        {2, 3, 5, 7, 9, 12, 15, 18, 22, 25, 29, 33, 37, 42, 46, 51},
    };
    for (int i = 0; i < 2; ++i)
        for (int d = 0; d < 16; ++d) EXPECT_EQ(moveCountLimits[i][d], expected[i][d]) << i << "," << d;
}

}  // namespace
