// CRS: Reed-Solomon decoding over GF(929). Blocks come from the test's own encoder
// (PDF417Stream.h); positions count from the block's end (position p is c[n - p]).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "PDF417Decoder.h"
#include "PDF417Stream.h"

namespace {

using pdf417test::Block;
using pdf417test::IsCodeword;

std::vector<int> RandomData(std::mt19937& rng, int n) {
    std::uniform_int_distribution<int> value(0, 928);
    std::vector<int> d(static_cast<size_t>(n));
    for (int& c : d) c = value(rng);
    return d;
}

// Distinct positions 1..n.
std::vector<int> RandomPositions(std::mt19937& rng, int n, int count) {
    std::vector<int> all(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) all[size_t(i)] = i + 1;
    std::shuffle(all.begin(), all.end(), rng);
    all.resize(size_t(count));
    return all;
}

bool InField(const std::vector<int>& v) {
    return std::all_of(v.begin(), v.end(), [](int c) { return c >= 0 && c <= 928; });
}

TEST(Pdf417Rs, FieldTables) {
    CRS rs;
    EXPECT_EQ(rs.powerTable[0], 1);
    EXPECT_EQ(rs.powerTable[1], 3);
    EXPECT_EQ(rs.powerTable[464], 928);  // 3^464 = -1
    EXPECT_EQ(rs.powerTable[927], 310);  // 3^-1
    EXPECT_EQ(rs.powerTable[928], 1);
    EXPECT_EQ(rs.logTable[3], 1);
    EXPECT_EQ(rs.logTable[1], 0);
    EXPECT_EQ(rs.logTable[0], 928);
    EXPECT_EQ(rs.logTable[929], 928);
    std::set<int> seen;
    for (int i = 0; i < 928; ++i) {
        seen.insert(rs.powerTable[i]);
        EXPECT_EQ(rs.logTable[rs.powerTable[i]], i);
    }
    EXPECT_EQ(seen.size(), 928u);  // 3 is primitive
}

// Fixed blocks whose outcome is known, the faults of the plain algorithm among them.
TEST(Pdf417Rs, KnownVectors) {
    struct Case {
        const char* what;
        int n, k;
        std::vector<std::pair<int, int>> set;  // index, value on an all-zero block
        std::vector<int> erasures;
        int expected;
    };
    const Case cases[] = {
        // Position 928 shares its locator 1 with position 0: in a block of 928 it is c[0].
        {"error at position 928 of a full block", 928, 4, {{0, 5}}, {}, 1},
        {"error at position 1 of a full block", 928, 4, {{927, 5}}, {}, 1},
        // S1 != 0, S2 = 0: the locator comes out of degree 0; never reported clean.
        {"two errors that leave a degree-0 locator", 10, 2, {{9, 920}, {8, 1}}, {}, -1},
        {"more erasures than check codewords", 10, 2, {{3, 7}}, {1, 2, 3}, -1},
        {"clean block", 10, 2, {}, {}, 0},
        // Erasures whose true value is 0 change nothing on a clean block.
        {"clean block with erasures", 10, 4, {}, {2, 5}, 0},
        {"clean full block with K = 2048", 928, 2048, {}, {}, 0},
    };
    CRS rs;
    for (const Case& c : cases) {
        std::vector<int> block(size_t(c.n), 0);
        for (auto [i, v] : c.set) block[size_t(i)] = v;
        std::vector<int> erasures = c.erasures;
        const int got = rs.Decode(block.data(), erasures.data(), int(erasures.size()), c.n, c.k);
        EXPECT_EQ(got, c.expected) << c.what;
        if (got >= 0) {
            EXPECT_EQ(block, std::vector<int>(size_t(c.n), 0)) << c.what;
        }
        EXPECT_TRUE(InField(block)) << c.what;
    }
}

TEST(Pdf417Rs, CallsOutsideTheCodeAreRefusedAndLeaveTheBlock) {
    struct Case {
        const char* what;
        int n, k;
        int value0;
        std::vector<int> erasures;
    };
    const Case cases[] = {
        {"n above 928 aliases positions", 929, 4, 5, {}},
        {"n = 0", 0, 4, 5, {}},
        {"K = 0", 10, 0, 5, {}},
        {"K above 2048", 10, 2049, 5, {}},
        {"codeword 929", 10, 4, 929, {}},
        {"negative codeword", 10, 4, -1, {}},
        {"erasure position 0", 10, 4, 5, {0}},
        {"erasure position beyond n", 10, 4, 5, {11}},
    };
    CRS rs;
    for (const Case& c : cases) {
        std::vector<int> block(size_t(std::max(c.n, 1)), 0);
        block[0] = c.value0;
        const std::vector<int> before = block;
        std::vector<int> erasures = c.erasures;
        EXPECT_EQ(rs.Decode(block.data(), erasures.data(), int(erasures.size()), c.n, c.k), -1) << c.what;
        EXPECT_EQ(block, before) << c.what;
    }
}

TEST(Pdf417Rs, OneErrorAtEveryPositionIsRestored) {
    std::mt19937 rng(17);
    CRS rs;
    for (int k : {2, 16}) {
        for (int n : {k + 3, 928}) {
            const std::vector<int> clean = Block(RandomData(rng, n - k), k);
            ASSERT_TRUE(IsCodeword(clean, k));
            for (int p = 1; p <= n; ++p) {
                std::vector<int> block = clean;
                int& c = block[size_t(n - p)];
                c = (c + 1 + p % 928) % 929;
                ASSERT_EQ(rs.Decode(block.data(), nullptr, 0, n, k), 1) << "K " << k << " n " << n << " position " << p;
                ASSERT_EQ(block, clean) << "K " << k << " n " << n << " position " << p;
            }
        }
    }
}

TEST(Pdf417Rs, ErasuresAloneUpToKMinusOneAreRestored) {
    std::mt19937 rng(29);
    CRS rs;
    for (int k : {2, 4, 16, 64}) {
        for (int trial = 0; trial < 8; ++trial) {
            const int n = k + 1 + int(rng() % 200);
            const std::vector<int> clean = Block(RandomData(rng, n - k), k);
            const int e = 1 + int(rng() % unsigned(k - 1));
            std::vector<int> erasures = RandomPositions(rng, n, e);
            std::vector<int> block = clean;
            for (int p : erasures) block[size_t(n - p)] = 0;  // the caller's part
            EXPECT_EQ(rs.Decode(block.data(), erasures.data(), e, n, k), e) << "K " << k << " e " << e;
            EXPECT_EQ(block, clean) << "K " << k << " e " << e;
        }
    }
}

// t errors and e erasures within the code's reach (2t + e <= K): either restored with
// t + e reported, or refused with the block as it was; never another block.
TEST(Pdf417Rs, MixedDamageWithinReachIsRestoredOrRefusedNeverMiscorrected) {
    std::mt19937 rng(41);
    CRS rs;
    int restored = 0, refused = 0;
    for (int k : {4, 8, 16, 32}) {
        for (int trial = 0; trial < 40; ++trial) {
            const int n = k + 2 + int(rng() % 300);
            const std::vector<int> clean = Block(RandomData(rng, n - k), k);
            const int t = int(rng() % unsigned(k / 2 + 1));
            const int e = int(rng() % unsigned(k - 2 * t + 1));
            const std::vector<int> positions = RandomPositions(rng, n, t + e);
            std::vector<int> erasures(positions.begin() + t, positions.end());
            std::vector<int> block = clean;
            for (int i = 0; i < t; ++i) {
                int& c = block[size_t(n - positions[size_t(i)])];
                c = (c + 1 + int(rng() % 928)) % 929;
            }
            for (int p : erasures) block[size_t(n - p)] = 0;
            const std::vector<int> damaged = block;
            const int got = rs.Decode(block.data(), erasures.data(), e, n, k);
            ASSERT_TRUE(InField(block));
            if (got < 0) {
                ++refused;
                EXPECT_EQ(block, damaged) << "K " << k << " t " << t << " e " << e;
                // The update without register length refuses some multi-error patterns, never these.
                EXPECT_TRUE(t >= 2 || (t == 1 && e > 0)) << "K " << k << " t " << t << " e " << e;
            } else {
                ++restored;
                EXPECT_EQ(block, clean) << "K " << k << " t " << t << " e " << e;
                // Erasures whose true value is 0 count too: they are roots of the locator.
                if (damaged != clean) {
                    EXPECT_EQ(got, t + e) << "K " << k << " t " << t << " e " << e;
                }
            }
        }
    }
    EXPECT_GT(restored, refused);
}

// Damage beyond reach: any reported success is a codeword, every value stays in the field.
TEST(Pdf417Rs, DamageBeyondReachNeverYieldsANonCodeword) {
    std::mt19937 rng(53);
    CRS rs;
    for (int k : {2, 4, 8, 16}) {
        for (int trial = 0; trial < 60; ++trial) {
            const int n = k + 2 + int(rng() % 60);
            std::vector<int> block = Block(RandomData(rng, n - k), k);
            const int t = k / 2 + 1 + int(rng() % 4);
            for (int p : RandomPositions(rng, n, std::min(t, n))) block[size_t(n - p)] = int(rng() % 929);
            const std::vector<int> damaged = block;
            const int got = rs.Decode(block.data(), nullptr, 0, n, k);
            ASSERT_TRUE(InField(block));
            if (got < 0) {
                EXPECT_EQ(block, damaged);
            } else {
                EXPECT_TRUE(IsCodeword(block, k)) << "K " << k << " trial " << trial << " result " << got;
            }
        }
    }
}

}  // namespace
