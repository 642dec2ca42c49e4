// Pairing of dark elements between two lines and the consistent-offset selection,
// checked against the plain all-pairs forms on many random lists: ordered lists (as the
// width finders give them), lists with ties and offsets right at the limits, and lists
// out of order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "DecoderBase.h"

namespace {

class TestDecoder : public CDecoderBase {
public:
    bdvector<SCANPOINT> sb1, sb2;
    bdvector<EDGEDESCR1> eb;
    bdvector<unsigned char> bb1, bb2;
    DECODESETTINGS ownSettings;
    TestDecoder() : CDecoderBase(&sb1, &sb2, &eb, &bb1, &bb2) { settings = &ownSettings; }
    int GetStatus() override { return 0; }
};

struct Pair {
    uint32_t a, b;
    bool operator==(const Pair& o) const { return a == o.a && b == o.b; }
};

// Every element of a against every element of b, at most 150 pairs.
std::vector<Pair> AllPairs(const bdvector<WIDTHPOINT1>& a, const bdvector<WIDTHPOINT1>& b, int tolerance) {
    std::vector<Pair> out;
    for (uint32_t i = 0; i < a.count; ++i)
        for (uint32_t j = 0; j < b.count; ++j)
            if (std::fabs(a[i].width - b[j].width) <= 1.1 && std::fabs(a[i].position - b[j].position) < tolerance + 1) {
                out.push_back({i, j});
                if (out.size() >= 150) return out;
            }
    return out;
}

// Every pair against every later pair; the first largest group wins.
std::vector<Pair> AllGroups(const bdvector<WIDTHPOINT1>& a, const bdvector<WIDTHPOINT1>& b,
                            const bdvector<PAIRDESCR>& pairs, int* size) {
    std::vector<Pair> best;
    uint32_t bestSize = 0;
    auto offset = [&](uint32_t k) { return a[pairs[k].indexA].position - b[pairs[k].indexB].position; };
    for (uint32_t i = 0; i < pairs.count; ++i) {
        const double di = static_cast<float>(offset(i));
        uint32_t n = 1;
        for (uint32_t j = i + 1; j < pairs.count; ++j)
            if (std::fabs(di - offset(j)) <= 0.6) ++n;
        if (n <= bestSize) continue;
        bestSize = n;
        best.assign(1, {pairs[i].indexA, pairs[i].indexB});
        for (uint32_t j = i + 1; j < pairs.count; ++j)
            if (std::fabs(di - offset(j)) <= 0.6) best.push_back({pairs[j].indexA, pairs[j].indexB});
    }
    *size = static_cast<int>(bestSize);
    return best;
}

std::vector<Pair> ToPairs(const bdvector<PAIRDESCR>& list) {
    std::vector<Pair> out;
    for (uint32_t k = 0; k < list.count; ++k) out.push_back({list[k].indexA, list[k].indexB});
    return out;
}

// n elements: widths 1..6 and gaps on a grid of `grid` pixels, so that differences fall
// exactly on the limits; `shuffled` breaks the order along the line.
bdvector<WIDTHPOINT1> RandomWidths(std::mt19937& rng, int n, double grid, bool shuffled) {
    std::uniform_int_distribution<int> width(10, 60), gap(0, 8 / grid);
    std::vector<WIDTHPOINT1> list;
    double position = 5;
    for (int k = 0; k < n; ++k) {
        WIDTHPOINT1 w;
        w.width = width(rng) / 10.0;
        position += gap(rng) * grid;
        w.position = position;
        list.push_back(w);
    }
    if (shuffled) std::shuffle(list.begin(), list.end(), rng);
    bdvector<WIDTHPOINT1> out;
    for (const WIDTHPOINT1& w : list) out.Add(w);
    return out;
}

TEST(WidthPairs, SameAsAllPairsAndAllGroups) {
    TestDecoder dec;
    std::mt19937 rng(7);
    const double grids[] = {0.5, 0.1, 0.05, 0.013};
    bdvector<PAIRDESCR> pairs, best;
    int nonEmpty = 0;
    for (int round = 0; round < 4000; ++round) {
        const double grid = grids[round % 4];
        const bool shuffled = round % 7 == 3;
        const int na = static_cast<int>(rng() % 60), nb = static_cast<int>(rng() % 60);
        bdvector<WIDTHPOINT1> a = RandomWidths(rng, na, grid, shuffled);
        bdvector<WIDTHPOINT1> b = RandomWidths(rng, nb, grid, shuffled && round % 2);
        const int tolerance = 1 + static_cast<int>(rng() % 10);

        const std::vector<Pair> expected = AllPairs(a, b, tolerance);
        ASSERT_EQ(dec.PairWidthPoints(a, b, tolerance, &pairs), static_cast<int>(expected.size())) << round;
        ASSERT_TRUE(ToPairs(pairs) == expected) << round;

        int size = 0;
        const std::vector<Pair> group = AllGroups(a, b, pairs, &size);
        ASSERT_EQ(dec.SelectConsistentPairs(a, b, pairs, &best), size) << round;
        ASSERT_TRUE(ToPairs(best) == group) << round;
        if (!group.empty()) ++nonEmpty;
    }
    EXPECT_GT(nonEmpty, 3000);
}

TEST(WidthPairs, PositionsNotANumber) {
    TestDecoder dec;
    bdvector<WIDTHPOINT1> a, b;
    const double positions[] = {10, NAN, 12, 14, NAN, 20};
    for (double p : positions) {
        WIDTHPOINT1 w;
        w.width = 2;
        w.position = p;
        a.Add(w);
        w.position = p + 0.5;
        b.Add(w);
    }
    bdvector<PAIRDESCR> pairs, best;
    const std::vector<Pair> expected = AllPairs(a, b, 8);
    ASSERT_EQ(dec.PairWidthPoints(a, b, 8, &pairs), static_cast<int>(expected.size()));
    EXPECT_TRUE(ToPairs(pairs) == expected);

    // Pairs naming the elements without a position, too.
    for (uint32_t i = 0; i < 6; ++i) {
        PAIRDESCR p;
        p.indexA = i;
        p.indexB = (i + 1) % 6;
        pairs.Add(p);
    }
    int size = 0;
    const std::vector<Pair> group = AllGroups(a, b, pairs, &size);
    EXPECT_EQ(dec.SelectConsistentPairs(a, b, pairs, &best), size);
    EXPECT_TRUE(ToPairs(best) == group);
}

}  // namespace
