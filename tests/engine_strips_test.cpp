// Profile edge finders, bars and spaces with the polarity rule, paired widths,
// statistics, nibble keys and gradients.
#include <gtest/gtest.h>
#include <zint.h>

#include <cmath>
#include <vector>

#include "DecoderBase.h"
#include "Edges.h"
#include "Harness.h"
#include "TestDecoder.h"

namespace {

class TestDecoder : public qvtest::TestDecoderBase {
public:
    DECODESETTINGS ownSettings;
    GREYIMAGE ownImage;
    TestDecoder() { settings = &ownSettings; }
};

using qvtest::Profile;

bdvector<EDGEDESCR> Edges(const std::vector<double>& pos, const std::vector<int>& pol, const std::vector<int>& strong,
                          const std::vector<double>& contrast = {}) {
    bdvector<EDGEDESCR> edges;
    for (size_t i = 0; i < pos.size(); ++i) {
        EDGEDESCR e;
        e.position = pos[i];
        e.polarity = static_cast<unsigned char>(pol[i]);
        e.strong = static_cast<unsigned char>(strong[i]);
        e.contrast = contrast.empty() ? 1 : contrast[i];
        edges.Add(e);
    }
    return edges;
}

bdvector<WIDTHPOINT1> Widths(const std::vector<double>& width, const std::vector<double>& pos) {
    bdvector<WIDTHPOINT1> w;
    for (size_t i = 0; i < width.size(); ++i) {
        WIDTHPOINT1 p;
        p.width = width[i];
        p.position = pos[i];
        w.Add(p);
    }
    return w;
}

}  // namespace

TEST(EdgesToStrips, PolarityRule) {
    struct Case {
        uint32_t mode;
        std::vector<double> widths;
        std::vector<double> starts;
        int firstPolarity;
    };
    const std::vector<double> pos = {10, 14, 20, 23};
    const Case cases[] = {
        {1, {6, 3}, {14, 20}, 0},         // dark bar first: start at the first falling edge
        {2, {4, 6, 3}, {10, 14, 20}, 1},  // light first: the rising edge 0
        {0, {4, 6, 3}, {10, 14, 20}, 1},  // any other mode: the start is first itself
    };
    for (const Case& c : cases) {
        TestDecoder dec;
        dec.ownSettings.polarityMode = c.mode;
        bdvector<EDGEDESCR> edges = Edges(pos, {1, 0, 1, 0}, {1, 1, 1, 1});
        bdvector<STRIPDESCR> strips;
        EXPECT_TRUE(dec.EdgesToStrips(&strips, 0, 3, &edges));
        ASSERT_EQ(strips.count, c.widths.size()) << c.mode;
        for (uint32_t i = 0; i < strips.count; ++i) {
            EXPECT_DOUBLE_EQ(strips[i].width, c.widths[i]);
            EXPECT_DOUBLE_EQ(strips[i].start, c.starts[i]);
        }
        EXPECT_EQ(dec.firstEdgePolarity, c.firstPolarity);
    }
    // No falling edge before last: the start is last, and nothing follows it.
    TestDecoder dec;
    bdvector<EDGEDESCR> edges = Edges({1, 2}, {1, 1}, {1, 1});
    bdvector<STRIPDESCR> strips;
    EXPECT_TRUE(dec.EdgesToStrips(&strips, 0, 1, &edges));
    EXPECT_EQ(strips.count, 0u);
    EXPECT_EQ(dec.firstEdgePolarity, 1);
}

TEST(EdgesToStrips, WeakEdgePromotedBetweenEqualPolarities) {
    TestDecoder dec;
    dec.ownSettings.polarityMode = 0;
    // Strong falling, weak rising (2), weak rising (5), strong falling: the stronger weak
    // rising edge splits the gap and becomes strong.
    bdvector<EDGEDESCR> edges = Edges({0, 3, 6, 10}, {0, 1, 1, 0}, {1, 0, 0, 1}, {9, 2, 5, 9});
    bdvector<STRIPDESCR> strips;
    EXPECT_TRUE(dec.EdgesToStrips(&strips, 0, 3, &edges));
    ASSERT_EQ(strips.count, 2u);
    EXPECT_DOUBLE_EQ(strips[0].width, 6);
    EXPECT_DOUBLE_EQ(strips[0].start, 0);
    EXPECT_DOUBLE_EQ(strips[1].width, 4);
    EXPECT_DOUBLE_EQ(strips[1].start, 6);
    EXPECT_EQ(edges[2].strong, 1);
    EXPECT_EQ(edges[1].strong, 0);
    EXPECT_GE(strips.capacity, edges.count + 2);
}

TEST(BuildStrips, ShortListsAndPeaks) {
    TestDecoder dec;
    bdvector<STRIPDESCR> strips;
    bdvector<EDGEDESCR> two = Edges({1, 2}, {0, 1}, {1, 1});
    EXPECT_FALSE(dec.BuildStrips(&strips, 0, 1, &two));
    EXPECT_FALSE(dec.BuildStripsWithPeaks(&strips, 0, 1, &two));
    EXPECT_FALSE(dec.BuildStripsSelectEdges(&strips, 0, 1, &two, true));

    // Peaks: the conversion starts exactly at first, whatever its polarity, and the
    // first-edge polarity is left alone.
    dec.firstEdgePolarity = 7;
    bdvector<EDGEDESCR> edges = Edges({10, 14, 20, 23}, {1, 0, 1, 0}, {1, 1, 1, 1});
    EXPECT_TRUE(dec.BuildStripsWithPeaks(&strips, 0, 3, &edges));
    EXPECT_EQ(strips.count, 3u);
    EXPECT_EQ(dec.firstEdgePolarity, 7);
    EXPECT_TRUE(dec.BuildStrips(&strips, 0, 3, &edges));
    EXPECT_EQ(strips.count, 2u);
    EXPECT_EQ(dec.firstEdgePolarity, 0);
}

TEST(MarkStrongestEdgePair, BestPairOfARunBecomesStrong) {
    TestDecoder dec;
    dec.ownSettings.polarityMode = 0;
    // Strong 0 (falling), run 1..4 of weak edges, strong 5 (rising).
    // Run: 1 rising 0.5, 2 falling 3.0, 3 rising 2.0, 4 falling 0.1.
    // k = 2 (falling, like edge 0): its partner is sought before it: edge 1 (0.5).
    bdvector<EDGEDESCR> edges =
        Edges({0, 2, 4, 6, 8, 10}, {0, 1, 0, 1, 0, 1}, {1, 0, 0, 0, 0, 1}, {9, 0.5, 3.0, 2.0, 0.1, 9});
    bdvector<STRIPDESCR> strips;
    EXPECT_TRUE(dec.MarkStrongestEdgePair(&strips, 0, 5, &edges));
    EXPECT_EQ(edges[1].strong, 1);
    EXPECT_EQ(edges[2].strong, 1);
    EXPECT_EQ(edges[3].strong, 0);
    ASSERT_EQ(strips.count, 3u);
    EXPECT_DOUBLE_EQ(strips[0].start, 0);
    EXPECT_DOUBLE_EQ(strips[1].start, 2);
    EXPECT_DOUBLE_EQ(strips[2].start, 4);

    // Through the selection entry: the next call takes the next best pair (3 with 4 is
    // below 0.2; 3 has no partner and is zeroed).
    EXPECT_FALSE(dec.BuildStripsSelectEdges(&strips, 0, 5, &edges, false));
    EXPECT_DOUBLE_EQ(edges[3].contrast, 0);
}

TEST(MarkStrongestEdgePair, PartnerAfterAndNoPair) {
    TestDecoder dec;
    dec.ownSettings.polarityMode = 0;
    // k = 1 (rising, unlike edge 0): partner after it, among 2 (and 4).
    bdvector<EDGEDESCR> edges =
        Edges({0, 2, 4, 6, 8, 10}, {0, 1, 0, 1, 0, 1}, {1, 0, 0, 0, 0, 1}, {9, 3.0, 0.3, 0.1, 0.9, 9});
    bdvector<STRIPDESCR> strips;
    EXPECT_TRUE(dec.MarkStrongestEdgePair(&strips, 0, 5, &edges));
    EXPECT_EQ(edges[1].strong, 1);
    EXPECT_EQ(edges[4].strong, 1);
    EXPECT_EQ(edges[2].strong, 0);

    bdvector<EDGEDESCR> none = Edges({0, 2, 4}, {0, 1, 0}, {1, 0, 1}, {9, 0.1, 9});
    EXPECT_FALSE(dec.MarkStrongestEdgePair(&strips, 0, 2, &none));
}

TEST(PairWidthPoints, LimitAndTolerance) {
    TestDecoder dec;
    std::vector<double> w(20, 3.0), p(20, 50.0);
    bdvector<WIDTHPOINT1> a = Widths(w, p), b = Widths(w, p);
    bdvector<PAIRDESCR> pairs;
    EXPECT_EQ(dec.PairWidthPoints(a, b, 8, &pairs), 150);
    EXPECT_EQ(pairs.count, 150u);

    a = Widths({3, 3, 3}, {10, 20, 30});
    b = Widths({4.1, 4.2, 3}, {18.9, 20, 39});
    EXPECT_EQ(dec.PairWidthPoints(a, b, 8, &pairs), 2);  // (0, 0) and (1, 0); 39 - 30 = 9 is not < 9
    EXPECT_EQ(pairs[0].indexA, 0u);
    EXPECT_EQ(pairs[0].indexB, 0u);
    EXPECT_EQ(pairs[1].indexA, 1u);
    EXPECT_EQ(pairs[1].indexB, 0u);
}

TEST(SelectConsistentPairs, LargestGroupOfOffsets) {
    TestDecoder dec;
    // Offsets A - B of the four pairs: 0.0, 0.5, 1.2, 0.55.
    bdvector<WIDTHPOINT1> a = Widths({1, 1, 1, 1}, {10, 20.5, 31.2, 40.55});
    bdvector<WIDTHPOINT1> b = Widths({1, 1, 1, 1}, {10, 20, 30, 40});
    bdvector<PAIRDESCR> pairs, best;
    for (uint32_t i = 0; i < 4; ++i) {
        PAIRDESCR p;
        p.indexA = i;
        p.indexB = i;
        pairs.Add(p);
    }
    EXPECT_EQ(dec.SelectConsistentPairs(a, b, pairs, &best), 3);
    ASSERT_EQ(best.count, 3u);
    EXPECT_EQ(best[0].indexA, 0u);
    EXPECT_EQ(best[1].indexA, 1u);
    EXPECT_EQ(best[2].indexA, 3u);
    EXPECT_GE(best.capacity, 20u);
}

TEST(Statistics, ProfileBytesAndRows) {
    TestDecoder dec;
    SEGMENTPARAMS s;
    s.index = 42;
    dec.ProfileStats(&s, Profile({10, 200, 50}), 0, 2);
    EXPECT_EQ(s.min, 50);
    EXPECT_EQ(s.max, 200);
    EXPECT_EQ(s.activity, 340);
    EXPECT_EQ(s.index, 42);
    // Cut at the profile's end; an empty stretch keeps the start values.
    dec.ProfileStats(&s, Profile({10, 200, 50}), 1, 99);
    EXPECT_EQ(s.min, 50);
    EXPECT_EQ(s.max, 50);
    EXPECT_EQ(s.activity, 150);
    dec.ProfileStats(&s, Profile({10, 200, 50}), 2, 2);
    EXPECT_EQ(s.min, 255);
    EXPECT_EQ(s.max, 0);
    EXPECT_EQ(s.activity, 0);
    dec.ProfileStats(&s, Profile({10, 200, 50}), 5, 9);
    EXPECT_EQ(s.min, 255);

    bdvector<unsigned char> bytes;
    for (int v : {30, 90, 10, 250}) bytes.Add(static_cast<unsigned char>(v));
    dec.BytesMinMax(&s, bytes, 0, 2);
    EXPECT_EQ(s.min, 10);
    EXPECT_EQ(s.max, 90);
    EXPECT_EQ(s.activity, 0);
    dec.BytesMinMax(&s, bytes, 1, 100);
    EXPECT_EQ(s.max, 250);

    std::vector<unsigned char> px = {5, 6, 7, 8, 100, 20, 30, 40};
    GREYIMAGE img;
    img.data = px.data();
    img.width = 4;
    img.height = 2;
    img.borrowed = true;
    dec.RowMinMax(&s, &img, 1, 1, 3);
    EXPECT_EQ(s.min, 20);
    EXPECT_EQ(s.max, 40);
    dec.RowMinMax(&s, &img, 1, 3, 1);
    EXPECT_EQ(s.min, 255);
    EXPECT_EQ(s.max, 0);
}

TEST(ProfileEdges, ImageThreshold) {
    TestDecoder dec;
    std::vector<unsigned char> px(1, 0);
    dec.ownImage.data = px.data();
    dec.ownImage.width = 1;
    dec.ownImage.height = 1;
    dec.ownImage.borrowed = true;
    dec.ownImage.threshold = 127;
    dec.image = &dec.ownImage;
    struct Case {
        std::vector<int> values;
        int position;
        std::vector<double> positions;
        std::vector<int> polarities;
        unsigned holding;
    };
    const Case cases[] = {
        {{0, 0, 255, 255, 0, 0}, 3, {2, 4}, {1, 0}, 1},
        {{0, 0, 255, 255, 0}, 1, {2}, {1}, 0},  // the last sample is not examined
        {{255, 255, 255}, 1, {}, {}, 99},
    };
    for (const Case& c : cases) {
        bdvector<EDGEDESCR> edges;
        bdvector<unsigned int> strong;
        unsigned holding = 99;
        dec.FindEdgesAtImageThreshold(&edges, &strong, &holding, Profile(c.values), c.position);
        ASSERT_EQ(edges.count, c.positions.size());
        ASSERT_EQ(strong.count, c.positions.size());
        for (uint32_t i = 0; i < edges.count; ++i) {
            EXPECT_DOUBLE_EQ(edges[i].position, c.positions[i]);
            EXPECT_EQ(edges[i].polarity, c.polarities[i]);
            EXPECT_DOUBLE_EQ(edges[i].contrast, 100);
            EXPECT_EQ(edges[i].strong, 1);
            EXPECT_EQ(strong[i], i);
        }
        EXPECT_EQ(holding, c.holding);
    }
}

TEST(ProfileEdges, RangeAndProfileVariants) {
    TestDecoder dec;
    SEGMENTPARAMS stats;
    stats.min = 20;
    stats.max = 220;
    // An initial rise gives no edge; the bar 3..5 gives two strong edges.
    bdvector<SCANPOINT> p = Profile({0, 220, 220, 20, 20, 20, 220, 220, 220});
    bdvector<EDGEDESCR> edges;
    bdvector<unsigned int> strong;
    unsigned holding = 99;
    dec.FindEdgesRange(&edges, &strong, &holding, p, &stats, 4, 10);
    ASSERT_EQ(edges.count, 2u);
    EXPECT_DOUBLE_EQ(edges[0].position, 2.5);
    EXPECT_DOUBLE_EQ(edges[1].position, 5.5);
    ASSERT_EQ(strong.count, 2u);
    EXPECT_EQ(holding, 1u);  // position 4 lies in both pairs (1..3 and 3..6); the later one wins
    holding = 99;
    dec.FindEdgesRange(&edges, &strong, &holding, p, &stats, 1, 10);
    EXPECT_EQ(holding, 0u);

    // A change between the first two samples is an edge: the bar that begins one sample
    // into the profile keeps its leading edge, as the last samples keep the trailing one.
    bdvector<SCANPOINT> b = Profile({220, 20, 20, 220, 220, 20, 20, 220});
    dec.FindEdgesRange(&edges, &strong, &holding, b, &stats, 1, 10);
    ASSERT_EQ(edges.count, 4u);
    EXPECT_EQ(edges[0].polarity, 0);
    EXPECT_DOUBLE_EQ(edges[0].position, 0.5);
    EXPECT_EQ(edges[3].polarity, 1);
    EXPECT_DOUBLE_EQ(edges[3].position, 6.5);

    // The profile variant turns an initial rise into a rising edge and adds the offset.
    bdvector<SCANPOINT> q = Profile({0, 20, 220, 220, 20, 20, 220});
    dec.FindEdgesProfile(&edges, q, 0, 6, &stats, 100, 10);
    ASSERT_EQ(edges.count, 3u);
    EXPECT_EQ(edges[0].polarity, 1);
    EXPECT_DOUBLE_EQ(edges[0].position, 101.5);
    EXPECT_EQ(edges[1].polarity, 0);
    EXPECT_DOUBLE_EQ(edges[1].position, 103.5);
    EXPECT_EQ(edges[2].polarity, 1);
    EXPECT_DOUBLE_EQ(edges[2].position, 105.5);
}

BORDERENDS Border(bool first, bool last, uint32_t polarityMode) {
    BORDERENDS b;
    b.first = first;
    b.last = last;
    b.polarityMode = polarityMode;
    return b;
}

// Ends on the image border: the background beyond (light for polarity mode 1, dark for 2,
// the end sample's opposite otherwise) gives the outer edge of a bar on the border, always
// strong; off, or where the background matches the end sample, the edges are those of
// ends inside the image.
TEST(ProfileEdges, RangeWithBorderEnds) {
    TestDecoder dec;
    SEGMENTPARAMS stats;
    stats.min = 20;
    stats.max = 220;
    struct Case {
        const char* name;
        std::vector<int> values;
        bool first, last;
        uint32_t mode;
        std::vector<double> positions;
        std::vector<int> polarities;
    };
    const Case cases[] = {
        {"one-pixel bar first, off", {20, 220, 220, 220, 220}, false, false, 1, {}, {}},
        {"one-pixel bar first", {20, 220, 220, 220, 220}, true, false, 1, {-0.5, 0.5}, {0, 1}},
        {"one-pixel bar last, off", {220, 220, 220, 220, 20}, false, false, 1, {3.5}, {0}},
        {"one-pixel bar last", {220, 220, 220, 220, 20}, false, true, 1, {3.5, 4.5}, {0, 1}},
        {"light ends, mode 1", {220, 20, 20, 220}, true, true, 1, {0.5, 2.5}, {0, 1}},
        {"light ends, mode 2", {220, 20, 20, 220}, true, true, 2, {-0.5, 0.5, 2.5, 3.5}, {1, 0, 1, 0}},
        {"dark ends, mode 2", {20, 220, 220, 20}, true, true, 2, {2.5}, {0}},
        {"dark ends, mode 0", {20, 220, 220, 20}, true, true, 0, {-0.5, 0.5, 2.5, 3.5}, {0, 1, 0, 1}},
        {"light last end, mode 0", {220, 20, 20, 220}, false, true, 0, {0.5, 2.5, 3.5}, {0, 1, 0}},
        // A grey end sample below the middle of the band is dark: its edge is strong
        // although its contrast is below 1.2 x noise.
        {"weak bar last, noisy", {220, 220, 220, 220, 110}, false, true, 1, {3.5, 4.5}, {0, 1}},
    };
    for (const Case& c : cases) {
        bdvector<SCANPOINT> p = Profile(c.values);
        bdvector<EDGEDESCR> edges;
        bdvector<unsigned int> strong;
        unsigned holding = 99;
        const double noise = c.values.back() == 110 ? 100 : 10;
        dec.FindEdgesRange(&edges, &strong, &holding, p, &stats, 1, noise, Border(c.first, c.last, c.mode));
        ASSERT_EQ(edges.count, c.positions.size()) << c.name;
        for (uint32_t i = 0; i < edges.count; ++i) {
            EXPECT_NEAR(edges[i].position, c.positions[i], 1e-6) << c.name << " " << i;
            EXPECT_EQ(edges[i].polarity, c.polarities[i]) << c.name << " " << i;
        }
        // The edges that reach the border are strong.
        if (c.first && !c.positions.empty() && c.positions.front() < 0) {
            EXPECT_EQ(edges[0].strong, 1) << c.name;
        }
        if (c.last && !c.positions.empty() && c.positions.back() > c.values.size() - 1.0) {
            EXPECT_EQ(edges[edges.count - 1].strong, 1) << c.name;
            EXPECT_EQ(strong[strong.count - 1], edges.count - 1) << c.name;
        }
    }
}

TEST(ProfileEdges, ImageThresholdWithBorderEnds) {
    TestDecoder dec;
    std::vector<unsigned char> px(1, 0);
    dec.ownImage.data = px.data();
    dec.ownImage.width = 1;
    dec.ownImage.height = 1;
    dec.ownImage.borrowed = true;
    dec.ownImage.threshold = 127;
    dec.image = &dec.ownImage;
    struct Case {
        const char* name;
        std::vector<int> values;
        bool first, last;
        uint32_t mode;
        std::vector<double> positions;
        std::vector<int> polarities;
    };
    const Case cases[] = {
        {"dark ends, off", {0, 255, 255, 0}, false, false, 1, {1}, {1}},
        // The last sample is examined on a border end; the edge after it lies at the count.
        {"dark ends, mode 1", {0, 255, 255, 0}, true, true, 1, {0, 1, 3, 4}, {0, 1, 0, 1}},
        {"light ends, mode 1", {255, 0, 0, 255}, true, true, 1, {1, 3}, {0, 1}},
        {"light ends, off", {255, 0, 0, 255}, false, false, 1, {1}, {0}},
        {"light ends, mode 2", {255, 0, 0, 255}, true, true, 2, {0, 1, 3, 4}, {1, 0, 1, 0}},
        {"light first end, mode 0", {255, 0, 0, 255}, true, false, 0, {0, 1}, {1, 0}},
    };
    for (const Case& c : cases) {
        bdvector<EDGEDESCR> edges;
        bdvector<unsigned int> strong;
        unsigned holding = 99;
        dec.FindEdgesAtImageThreshold(&edges, &strong, &holding, Profile(c.values), 2,
                                      Border(c.first, c.last, c.mode));
        ASSERT_EQ(edges.count, c.positions.size()) << c.name;
        ASSERT_EQ(strong.count, c.positions.size()) << c.name;
        for (uint32_t i = 0; i < edges.count; ++i) {
            EXPECT_DOUBLE_EQ(edges[i].position, c.positions[i]) << c.name << " " << i;
            EXPECT_EQ(edges[i].polarity, c.polarities[i]) << c.name << " " << i;
            EXPECT_EQ(edges[i].strong, 1);
        }
    }
}

// The callers' flags: a profile end, or a line position, on the first or last row or
// column, with the settings' polarity mode.
TEST(ProfileEdges, BorderEndsOfProfilesAndLines) {
    TestDecoder dec;
    std::vector<unsigned char> px(8 * 5, 255);
    dec.ownImage.data = px.data();
    dec.ownImage.width = 8;
    dec.ownImage.height = 5;
    dec.ownImage.borrowed = true;
    dec.image = &dec.ownImage;
    dec.ownSettings.polarityMode = 2;
    auto profile = [](std::vector<BD_POINT> pts) {
        bdvector<SCANPOINT> p;
        for (const BD_POINT& q : pts) {
            SCANPOINT s;
            s.x = q.x;
            s.y = q.y;
            p.Add(s);
        }
        return p;
    };
    BORDERENDS b = dec.ProfileBorderEnds(profile({{0, 2}, {3, 2}, {7, 2}}));
    EXPECT_TRUE(b.first && b.last);
    EXPECT_EQ(b.polarityMode, 2u);
    b = dec.ProfileBorderEnds(profile({{1, 1}, {3, 3}, {6, 0}}));
    EXPECT_TRUE(!b.first && b.last);
    b = dec.ProfileBorderEnds(profile({{3, 4}, {6, 3}}));
    EXPECT_TRUE(b.first && !b.last);
    b = dec.ProfileBorderEnds(profile({{1, 1}, {6, 3}}));
    EXPECT_TRUE(!b.first && !b.last);

    SCANLINEDESCR row;
    row.image = &dec.ownImage;
    row.isRow = 1;
    row.first = 0;
    row.last = 7;
    b = dec.LineBorderEnds(&row, 0, 7);
    EXPECT_TRUE(b.first && b.last);
    b = dec.LineBorderEnds(&row, 1, 6);
    EXPECT_TRUE(!b.first && !b.last);
    SCANLINEDESCR column = row;  // a window of a column: positions 2..4 of rows 0..4
    column.isRow = 0;
    column.first = 2;
    column.last = 4;
    b = dec.LineBorderEnds(&column, 0, 2);
    EXPECT_TRUE(!b.first && b.last);
}

TEST(Keys, PackNibbles) {
    const unsigned char w6[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(PackNibbles6(w6), 0x123456u);
    const unsigned char big[6] = {0, 0, 0, 0, 16, 1};
    EXPECT_EQ(PackNibbles6(big), 0x101u);  // 16 reaches into the next higher digit
    const unsigned char w5[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(PackNibbles5(w5), 0x12345u);
}

TEST(Gradients, ScharrWeights) {
    // Left half 0, right half 255, split between columns 1 and 2.
    std::vector<unsigned char> px(4 * 3, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 2; x < 4; ++x) px[y * 4 + x] = 255;
    GREYIMAGE img;
    img.data = px.data();
    img.width = 4;
    img.height = 3;
    img.borrowed = true;
    EXPECT_EQ(GradientX(&img, 1, 1), 16 * 255);
    EXPECT_EQ(GradientX(&img, 2, 1), 16 * 255);
    EXPECT_EQ(GradientY(&img, 1, 1), 0);
    std::vector<unsigned char> rows = {0, 0, 0, 9, 9, 9, 255, 255, 255};
    img.data = rows.data();
    img.width = 3;
    EXPECT_EQ(GradientY(&img, 1, 1), 16 * 255);
    EXPECT_EQ(GradientX(&img, 1, 1), 0);
}

// A rendered Code 128 symbol's centre row, cut into strips: every character spans 11
// modules and the stop 13; the reversed row gives the mirrored list.
TEST(Code128Strips, WidthsSumToModulesPerCharacter) {
    for (int module = 1; module <= 4; ++module) {
        qvtest::RenderOptions opt;
        opt.moduleSize = module;
        opt.barHeight = 10;
        qvtest::Rendered r = qvtest::Render(BARCODE_CODE128, "Edges 42!", opt);
        ASSERT_TRUE(r.error.empty()) << r.error;
        const qvtest::Image& im = r.image;
        const int y = im.height / 2;

        std::vector<int> row, reversed;
        for (int x = 0; x < im.width; ++x) row.push_back(im.at(x, y));
        reversed.assign(row.rbegin(), row.rend());

        std::vector<std::vector<double>> lists;
        for (const std::vector<int>* values : {&row, &reversed}) {
            TestDecoder dec;
            bdvector<SCANPOINT> p = Profile(*values);
            SEGMENTPARAMS stats;
            dec.ProfileStats(&stats, p, 0, p.count - 1);
            bdvector<EDGEDESCR> edges;
            bdvector<unsigned int> strong;
            unsigned holding = 0;
            dec.FindEdgesRange(&edges, &strong, &holding, p, &stats, 0, 10);
            bdvector<STRIPDESCR> strips;
            ASSERT_TRUE(dec.BuildStripsSelectEdges(&strips, 0, edges.count - 1, &edges, true));
            EXPECT_EQ(dec.firstEdgePolarity, 0);
            std::vector<double> widths;
            for (const STRIPDESCR& s : strips) widths.push_back(s.width / module);
            lists.push_back(widths);
        }
        const std::vector<double>& w = lists[0];
        // Start, 9 data characters, check: 11 characters of 6 elements, stop of 7.
        ASSERT_EQ(w.size(), 11u * 6 + 7) << "module " << module;
        for (size_t c = 0; c < 11; ++c) {
            double sum = 0;
            for (size_t k = 0; k < 6; ++k) {
                sum += w[c * 6 + k];
                EXPECT_NEAR(w[c * 6 + k], std::round(w[c * 6 + k]), 0.01);
            }
            EXPECT_NEAR(sum, 11, 1e-9) << "module " << module << " character " << c;
        }
        double stop = 0;
        for (size_t k = 66; k < w.size(); ++k) stop += w[k];
        EXPECT_NEAR(stop, 13, 1e-9);

        const std::vector<double>& m = lists[1];
        ASSERT_EQ(m.size(), w.size());
        for (size_t i = 0; i < w.size(); ++i) EXPECT_NEAR(m[i], w[w.size() - 1 - i], 1e-9);
    }
}

// The same symbol blurred and with noise: the strong edges still cut it into the module
// widths of each character (rounded).
TEST(Code128Strips, BlurredAndNoisyRow) {
    for (int module : {2, 3, 4}) {
        qvtest::RenderOptions opt;
        opt.moduleSize = module;
        opt.barHeight = 10;
        qvtest::Rendered r = qvtest::Render(BARCODE_CODE128, "Edges 42!", opt);
        ASSERT_TRUE(r.error.empty()) << r.error;
        qvtest::Image im = qvtest::AddNoise(qvtest::Blur(r.image, 0.3 * module), 5, 7u + module);
        const int y = im.height / 2;
        std::vector<int> row;
        for (int x = 0; x < im.width; ++x) row.push_back(im.at(x, y));
        TestDecoder dec;
        bdvector<SCANPOINT> p = Profile(row);
        SEGMENTPARAMS stats;
        dec.ProfileStats(&stats, p, 0, p.count - 1);
        bdvector<EDGEDESCR> edges;
        bdvector<unsigned int> strong;
        unsigned holding = 0;
        dec.FindEdgesRange(&edges, &strong, &holding, p, &stats, 0, 15);
        ASSERT_GE(strong.count, 2u);
        bdvector<STRIPDESCR> strips;
        ASSERT_TRUE(dec.BuildStripsSelectEdges(&strips, strong[0], strong[strong.count - 1], &edges, true));
        ASSERT_EQ(strips.count, 11u * 6 + 7) << "module " << module;
        for (size_t c = 0; c < 12; ++c) {
            int sum = 0;
            const size_t n = c < 11 ? 6 : 7;
            for (size_t k = 0; k < n; ++k) sum += static_cast<int>(std::lround(strips[c * 6 + k].width / module));
            EXPECT_EQ(sum, c < 11 ? 11 : 13) << "module " << module << " character " << c;
        }
    }
}
