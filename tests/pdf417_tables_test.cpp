// The PDF417 cluster tables: the invariants every lookup relies on.
#include <gtest/gtest.h>

#include <set>

#include "PDF417Tables.h"

namespace {

// Nibble i of count, counted from the most significant, so callers must pass the packed length: 8
// for widths, 6 for T values. Nibble(0x31111136, 0, 8) is 3 and Nibble(0x31111136, 7, 8) is 6.
int Nibble(uint32_t packed, int i, int count) { return int((packed >> (4 * (count - 1 - i))) & 15); }

TEST(Pdf417Tables, EveryPatternHasFourBarsAndSpacesOfOneToSixModulesOverSeventeen) {
    for (int c = 0; c < PDF417_CLUSTER_COUNT; ++c)
        for (int cw = 0; cw < PDF417_CODEWORD_COUNT; ++cw) {
            const uint32_t w = PDF417_CLUSTER_WIDTHS[c][cw];
            int sum = 0;
            for (int i = 0; i < 8; ++i) {
                const int e = Nibble(w, i, 8);
                EXPECT_GE(e, 1) << c << " " << cw;
                EXPECT_LE(e, 6) << c << " " << cw;
                sum += e;
            }
            EXPECT_EQ(sum, PDF417_CODEWORD_MODULES) << c << " " << cw;
        }
}

TEST(Pdf417Tables, BarWidthsAndTValuesSatisfyTheClusterEquation) {
    for (int c = 0; c < PDF417_CLUSTER_COUNT; ++c)
        for (int cw = 0; cw < PDF417_CODEWORD_COUNT; ++cw) {
            const uint32_t w = PDF417_CLUSTER_WIDTHS[c][cw];
            const uint32_t t = PDF417_CLUSTER_TVALUES[c][cw];
            // Even nibbles are the bars. 0x21111155 gives 2 - 1 + 1 - 5 = -3, and adding 9 makes
            // 6, which is cluster 2. With 17 modules in all and four spaces of at least one, the
            // bars cannot go below -9, so the remainder is never negative.
            const int bars = Nibble(w, 0, 8) - Nibble(w, 2, 8) + Nibble(w, 4, 8) - Nibble(w, 6, 8);
            EXPECT_EQ((bars + 9) % 9, 3 * c) << c << " " << cw;
            // Each T value is the sum of two neighbouring widths, so the shared space cancels in
            // both differences and the result equals that of the bars alone.
            const int tv = Nibble(t, 0, 6) - Nibble(t, 1, 6) + Nibble(t, 4, 6) - Nibble(t, 5, 6);
            EXPECT_EQ((tv + 9) % 9, 3 * c) << c << " " << cw;
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(Nibble(t, i, 6), Nibble(w, i, 8) + Nibble(w, i + 1, 8)) << c << " " << cw << " t" << i;
        }
}

TEST(Pdf417Tables, KeyIndexesAreSortedDistinctAndPointBackToTheirCodewords) {
    struct Kind {
        const uint32_t (*table)[PDF417_CODEWORD_COUNT];
        const PDF417_KEYENTRY (*index)[PDF417_CODEWORD_COUNT];
        const char* name;
    };
    const Kind kinds[] = {{PDF417_CLUSTER_WIDTHS, PDF417_WIDTH_KEYS, "widths"},
                          {PDF417_CLUSTER_TVALUES, PDF417_TVALUE_KEYS, "t-values"}};
    for (const Kind& k : kinds)
        for (int c = 0; c < PDF417_CLUSTER_COUNT; ++c) {
            std::set<int> codewords;
            for (int i = 0; i < PDF417_CODEWORD_COUNT; ++i) {
                const PDF417_KEYENTRY& e = k.index[c][i];
                if (i > 0) {
                    // Strictly ascending, so no two codewords of a cluster share a key and a match
                    // is unambiguous.
                    EXPECT_LT(k.index[c][i - 1].key, e.key) << k.name << " cluster " << c << " entry " << i;
                }
                // An assertion, because the codeword indexes the table on the next line.
                ASSERT_LT(e.codeword, PDF417_CODEWORD_COUNT);
                EXPECT_EQ(k.table[c][e.codeword], e.key) << k.name << " cluster " << c << " entry " << i;
                codewords.insert(e.codeword);
            }
            // With as many distinct codewords as entries, none is missing from the index or listed
            // twice.
            EXPECT_EQ(codewords.size(), size_t(PDF417_CODEWORD_COUNT)) << k.name << " cluster " << c;
        }
}

// Spot checks of cluster order and codeword order at both ends of the tables.
TEST(Pdf417Tables, KnownPatterns) {
    struct Case {
        int cluster, codeword;
        uint32_t widths;
    };
    const Case cases[] = {{0, 0, 0x31111136}, {1, 0, 0x51111125}, {2, 0, 0x21111155},
                          {0, 928, 0x21514112}, {2, 928, 0x33611111}};
    for (const Case& c : cases)
        EXPECT_EQ(PDF417_CLUSTER_WIDTHS[c.cluster][c.codeword], c.widths) << c.cluster << " " << c.codeword;
    EXPECT_EQ(PDF417_CLUSTER_TVALUES[0][0], 0x422224u);
}

}  // namespace
