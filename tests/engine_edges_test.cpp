// Interpolation, transitions, extremum-pair edges and dark-element widths.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DecoderBase.h"
#include "Edges.h"
#include "TestDecoder.h"

namespace {

using TestDecoder = qvtest::TestDecoderBase;
using qvtest::Profile;

// Bytes in storage of exactly their length, so that a read past either end is caught
// by the address sanitizer.
std::unique_ptr<unsigned char[]> Exact(const std::vector<int>& values) {
    std::unique_ptr<unsigned char[]> d(new unsigned char[values.size()]);
    for (size_t i = 0; i < values.size(); ++i) d[i] = static_cast<unsigned char>(values[i]);
    return d;
}

}  // namespace

TEST(Interpolation, Vectors) {
    struct Case {
        const char* name;
        std::vector<int> data;
        int from, to;
        double level;
        bool falling;
        double expected;
    };
    const Case cases[] = {
        {"falling midpoint", {200, 200, 100, 50, 50}, 0, 4, -1, true, 1.75},
        {"falling explicit level", {200, 200, 100, 50, 50}, 0, 4, 75, true, 2.5},
        {"rising midpoint", {50, 50, 100, 200, 200}, 0, 4, -1, false, 2.25},
        // No sample exceeds the level: the last pair is extrapolated.
        {"rising extrapolated", {10, 20, 30}, 0, 2, 100, false, 9.0},
        {"falling extrapolated", {30, 20, 10}, 0, 2, 0, true, 3.0},
        {"equal neighbours", {100, 100}, 0, 1, 50, true, 1.0},
        // from >= to: the result is to; nothing before from is read.
        {"single sample", {77}, 0, 0, -1, true, 0.0},
        {"single sample rising", {77}, 0, 0, -1, false, 0.0},
        {"reversed range", {1, 2, 3}, 2, 1, -1, true, 1.0},
    };
    for (const Case& c : cases) {
        auto d = Exact(c.data);
        bdvector<SCANPOINT> p = Profile(c.data);
        double bytes = c.falling ? InterpolateFallingEdge(d.get(), c.from, c.to, c.level)
                                 : InterpolateRisingEdge(d.get(), c.from, c.to, c.level);
        double prof = c.falling ? InterpolateFallingEdgeProfile(p, c.from, c.to, c.level)
                                : InterpolateRisingEdgeProfile(p, c.from, c.to, c.level);
        EXPECT_DOUBLE_EQ(bytes, c.expected) << c.name;
        EXPECT_DOUBLE_EQ(prof, c.expected) << c.name;
    }
}

TEST(Transitions, LevelCrossings) {
    struct Case {
        std::vector<int> data;
        int level, offset;
        std::vector<double> positions;
        std::vector<int> polarities;
    };
    const Case cases[] = {
        {{20, 20, 200, 200, 20}, 128, 0, {1.5, 3.5}, {1, 0}},
        {{20, 20, 200, 200, 20}, 128, 10, {11.5, 13.5}, {1, 0}},
        {{200, 200, 20, 20, 200}, 128, 0, {1.5, 3.5}, {0, 1}},
        {{20, 30, 40, 50}, 128, 0, {}, {}},
        {{200}, 128, 0, {}, {}},
        // Crossings of the midpoint between the run extrema, interpolated.
        {{0, 100, 255, 255, 100, 0, 0}, 128, 0, {2 - 127.5 / 155, 4 - 27.5 / 155}, {1, 0}},
    };
    for (const Case& c : cases) {
        auto d = Exact(c.data);
        bdvector<EDGEDESCR1> out, outProfile;
        const int last = static_cast<int>(c.data.size()) - 1;
        FindTransitions(&out, d.get(), 0, last, c.level, c.offset);
        FindTransitionsProfile(&outProfile, Profile(c.data), 0, last, c.level, c.offset);
        ASSERT_EQ(out.count, c.positions.size());
        ASSERT_EQ(outProfile.count, c.positions.size());
        for (uint32_t i = 0; i < out.count; ++i) {
            EXPECT_NEAR(out[i].position, c.positions[i], 1e-12);
            EXPECT_EQ(out[i].polarity, c.polarities[i]);
            EXPECT_EQ(out[i].high, 0);
            EXPECT_EQ(out[i].low, 0);
            EXPECT_NEAR(outProfile[i].position, c.positions[i], 1e-12);
        }
    }
}

TEST(Transitions, ListIsEmptiedWithRoomFor20) {
    bdvector<EDGEDESCR1> out;
    out.Add(EDGEDESCR1());
    auto d = Exact({0, 255, 0});
    FindTransitions(&out, d.get(), 0, 2, 128, 0);
    EXPECT_EQ(out.count, 2u);
    EXPECT_GE(out.capacity, 20u);
}

TEST(ContrastTransitions, Vectors) {
    struct Case {
        const char* name;
        std::vector<int> data;
        int minContrast, level;
        std::vector<double> positions;
        std::vector<int> polarities;
    };
    const Case cases[] = {
        {"contrast 25 below a fixed 30", {100, 100, 125, 125, 100, 100}, -30, 0, {}, {}},
        {"one bar", {200, 200, 0, 0, 200, 200}, 30, 0, {1.5, 3.5}, {0, 1}},
        // After the first transition (contrast 200) the adaptive threshold becomes 40,
        // so the bump of 35 is merged; a fixed 30 keeps it.
        {"adaptive threshold", {200, 200, 0, 0, 35, 35, 0, 0, 200, 200}, 30, 0, {1.5, 7.5}, {0, 1}},
        {"fixed threshold", {200, 200, 0, 0, 35, 35, 0, 0, 200, 200}, -30, 0, {1.5, 3.5, 5.5, 7.5}, {0, 1, 0, 1}},
        // The rising candidate is too weak for the adapted threshold and the profile ends
        // lower than the last transition's minimum: that transition moves toward it.
        {"last transition re-placed", {200, 200, 20, 20, 55, 55, 0, 0, 10, 10}, 30, 0, {2 - 80.0 / 180}, {0}},
        // The maximum after the dark run is below level - t: the falling candidate merges.
        {"level test", {200, 200, 0, 0, 60, 60, 0, 0, 200, 200}, -30, 200, {1.5, 7.5}, {0, 1}},
        // The profile ends falling from a light run: its last sample closes the pair
        // (a ray that ends inside a dark ring), with adaptive and fixed thresholds.
        {"ends falling", {0, 0, 200, 200, 0}, 30, 0, {1.5, 3.5}, {1, 0}},
        {"ends falling, fixed", {200, 0, 0, 200, 200, 0}, -30, 0, {0.5, 2.5, 4.5}, {0, 1, 0}},
        {"ends rising", {200, 200, 0, 0, 200}, 30, 0, {1.5, 3.5}, {0, 1}},
    };
    for (const Case& c : cases) {
        auto d = Exact(c.data);
        bdvector<EDGEDESCR1> out;
        FindContrastTransitions(&out, d.get(), 0, static_cast<int>(c.data.size()) - 1, c.minContrast, 0, c.level);
        ASSERT_EQ(out.count, c.positions.size()) << c.name;
        for (uint32_t i = 0; i < out.count; ++i) {
            EXPECT_NEAR(out[i].position, c.positions[i], 1e-12) << c.name << " " << i;
            EXPECT_EQ(out[i].polarity, c.polarities[i]) << c.name << " " << i;
        }
    }
}

TEST(ContrastTransitions, HighLowAndOffset) {
    auto d = Exact({220, 220, 30, 30, 210, 210});
    bdvector<EDGEDESCR1> out;
    FindContrastTransitions(&out, d.get(), 0, 5, 30, 100, 0);
    ASSERT_EQ(out.count, 2u);
    EXPECT_EQ(out[0].high, 220);
    EXPECT_EQ(out[0].low, 30);
    EXPECT_EQ(out[1].high, 210);
    EXPECT_EQ(out[1].low, 30);
    EXPECT_DOUBLE_EQ(out[0].position, 101.5);
}

TEST(ContrastTransitions, RowOfImage) {
    std::vector<unsigned char> px(20 * 3, 255);
    for (int x = 5; x < 9; ++x) px[20 + x] = 0;
    GREYIMAGE img;
    img.data = px.data();
    img.width = 20;
    img.height = 3;
    img.borrowed = true;
    bdvector<EDGEDESCR1> out;
    FindContrastTransitionsRow(&out, &img, 1, 0, 19, 30, 0, 0);
    ASSERT_EQ(out.count, 2u);
    EXPECT_DOUBLE_EQ(out[0].position, 4.5);
    EXPECT_DOUBLE_EQ(out[1].position, 8.5);
    FindContrastTransitionsRow(&out, &img, 0, 0, 19, 30, 0, 0);
    EXPECT_EQ(out.count, 0u);
    // A row outside the image and a range past its end find nothing beyond it.
    FindContrastTransitionsRow(&out, &img, 3, 0, 19, 30, 0, 0);
    EXPECT_EQ(out.count, 0u);
    FindContrastTransitionsRow(&out, &img, 1, 0, 500, 30, 0, 0);
    EXPECT_EQ(out.count, 2u);
}

TEST(EdgesBytes, Vectors) {
    SEGMENTPARAMS stats;
    stats.min = 50;
    stats.max = 200;
    struct Case {
        const char* name;
        std::vector<int> data;
        double noise;
        std::vector<double> positions;
        std::vector<int> polarities;
        std::vector<int> strong;
    };
    const Case cases[] = {
        {"rising ramp", {0, 20, 40, 60, 80, 100, 120}, 10, {}, {}, {}},
        {"single bar, strong", {200, 200, 200, 50, 50, 50, 200, 200, 200}, 50, {2.5, 5.5}, {0, 1}, {1, 1}},
        {"single bar, weak", {200, 200, 200, 50, 50, 50, 200, 200, 200}, 200, {2.5, 5.5}, {0, 1}, {0, 0}},
        // The bump of 3 on the falling slope counts as flat: one falling edge, not three.
        {"bump on a slope", {200, 150, 153, 100, 100, 200}, 10, {3 - 50.0 / 53, 4.5}, {0, 1}, {1, 1}},
        // An initial rise is not an edge here: the first edge falls from the top.
        {"initial rise", {50, 200, 200, 50, 50}, 10, {2.5}, {0}, {1}},
    };
    for (const Case& c : cases) {
        // Storage of exactly the profile's length: the finder must stop at the range's end.
        auto d = Exact(c.data);
        bdvector<EDGEDESCR> out;
        FindEdgesBytes(&out, d.get(), 0, static_cast<int>(c.data.size()) - 1, &stats, 0, c.noise);
        ASSERT_EQ(out.count, c.positions.size()) << c.name;
        for (uint32_t i = 0; i < out.count; ++i) {
            EXPECT_NEAR(out[i].position, c.positions[i], 1e-12) << c.name;
            EXPECT_EQ(out[i].polarity, c.polarities[i]) << c.name;
            EXPECT_EQ(out[i].strong, c.strong[i]) << c.name;
        }
    }
}

TEST(EdgesBytes, ContrastScoreAndOffset) {
    SEGMENTPARAMS stats;
    stats.min = 50;
    stats.max = 200;
    auto d = Exact({200, 200, 50, 50, 200, 200});
    bdvector<EDGEDESCR> out;
    FindEdgesBytes(&out, d.get(), 0, 5, &stats, 7, 10);
    ASSERT_EQ(out.count, 2u);
    // Midpoint 125 lies on the band centre: the score is the full contrast.
    EXPECT_DOUBLE_EQ(out[0].contrast, 150);
    EXPECT_DOUBLE_EQ(out[0].position, 8.5);
    // A pair off the band centre scores lower: (140 - 50) / |125 - 95|.
    auto e = Exact({140, 140, 50, 50, 140});
    FindEdgesBytes(&out, e.get(), 0, 4, &stats, 0, 10);
    ASSERT_EQ(out.count, 2u);
    EXPECT_DOUBLE_EQ(out[0].contrast, 3.0);
}

TEST(EdgesBytes, SubRangeReadsNothingOutside) {
    // Values outside from..to would create edges if they were read.
    auto d = Exact({0, 255, 255, 255, 0});
    SEGMENTPARAMS stats;
    stats.min = 0;
    stats.max = 255;
    bdvector<EDGEDESCR> out;
    FindEdgesBytes(&out, d.get() + 1, 0, 2, &stats, 0, 10);
    EXPECT_EQ(out.count, 0u);
}

TEST(EdgesToTransitions, StrongWeakStrong) {
    TestDecoder dec;
    bdvector<EDGEDESCR> edges;
    const double pos[] = {3, 7, 11};
    const int pol[] = {1, 0, 1};
    const int strong[] = {1, 0, 1};
    for (int i = 0; i < 3; ++i) {
        EDGEDESCR e;
        e.position = pos[i];
        e.polarity = static_cast<unsigned char>(pol[i]);
        e.strong = static_cast<unsigned char>(strong[i]);
        e.contrast = 5;
        edges.Add(e);
    }
    bdvector<EDGEDESCR1> out;
    dec.EdgesToTransitions(&out, &edges);
    ASSERT_EQ(out.count, 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(out[i].position, pos[i]);
        EXPECT_EQ(out[i].polarity, pol[i]);
    }
    EXPECT_EQ(edges[1].strong, 1);
}

TEST(EdgesToTransitions, WeakCandidatesAndEnds) {
    TestDecoder dec;
    auto make = [](std::vector<int> pol, std::vector<int> strong, std::vector<double> contrast) {
        bdvector<EDGEDESCR> edges;
        for (size_t i = 0; i < pol.size(); ++i) {
            EDGEDESCR e;
            e.position = static_cast<double>(i);
            e.polarity = static_cast<unsigned char>(pol[i]);
            e.strong = static_cast<unsigned char>(strong[i]);
            e.contrast = contrast[i];
            edges.Add(e);
        }
        return edges;
    };
    bdvector<EDGEDESCR1> out;
    // Weak 0, 1 (skipped before the first strong), strong 2 (rising), weak 3 falling
    // (contrast 2), weak 4 rising, weak 5 falling (contrast 9), strong 6 rising, weak 7.
    bdvector<EDGEDESCR> edges = make({0, 1, 0, 1, 0, 1, 0, 1}, {0, 0, 1, 0, 0, 0, 1, 0}, {1, 1, 1, 2, 1, 9, 1, 1});
    // Polarities of the strong edges: index 2 has polarity 0, index 6 polarity 0.
    dec.EdgesToTransitions(&out, &edges);
    ASSERT_EQ(out.count, 3u);
    EXPECT_DOUBLE_EQ(out[0].position, 2);
    EXPECT_DOUBLE_EQ(out[1].position, 5);  // the rising weak edge of highest contrast
    EXPECT_DOUBLE_EQ(out[2].position, 6);
    EXPECT_EQ(edges[5].strong, 1);
    EXPECT_EQ(edges[3].strong, 0);

    // Only the last edge is strong: the search for the first one stops before it.
    edges = make({0, 1, 0}, {0, 0, 1}, {1, 1, 1});
    dec.EdgesToTransitions(&out, &edges);
    EXPECT_EQ(out.count, 0u);
    edges = make({1}, {1}, {1});
    dec.EdgesToTransitions(&out, &edges);
    EXPECT_EQ(out.count, 0u);
}

TEST(WidthPoints, Vectors) {
    struct Case {
        const char* name;
        std::vector<int> data;
        int minContrast, level;
        std::vector<double> widths;
        std::vector<double> positions;
    };
    std::vector<int> twoBars;
    for (int i = 0; i < 5; ++i) twoBars.push_back(255);
    for (int i = 0; i < 3; ++i) twoBars.push_back(0);
    for (int i = 0; i < 5; ++i) twoBars.push_back(255);
    for (int i = 0; i < 5; ++i) twoBars.push_back(0);
    std::vector<int> openEnd = twoBars;
    for (int i = 0; i < 5; ++i) twoBars.push_back(255);
    openEnd.pop_back();  // the profile ends inside the second bar
    const Case cases[] = {
        {"two bars", twoBars, 50, 128, {3, 5}, {7.5, 17.5}},
        // No rise after the last minimum: closed by a virtual sample of 256 (255 + 1,
        // which would be 0 in a byte) right after the last sample.
        {"bar open at the end", openEnd, 50, 128, {3, 4}, {7.5, 16.5}},
        // A bump of 20 inside the bar is merged.
        {"bump merged", {255, 255, 0, 0, 20, 0, 0, 255, 255}, 50, 128, {5}, {6.5}},
        {"too little contrast", {255, 255, 220, 220, 255, 255}, 50, 128, {}, {}},
        // The light after the bar is below level - minContrast: merged, then nothing.
        {"dim light", {255, 255, 0, 0, 60, 60, 0, 0, 0}, 50, 200, {7}, {8.5}},
        // A bar of one sample at the very end: closed by the virtual sample after it.
        {"one-sample bar at the end", {255, 255, 0, 0, 255, 255, 0}, 50, 128, {2, 1}, {3.5, 6.5}},
    };
    for (const Case& c : cases) {
        bdvector<SCANPOINT> p = Profile(c.data);
        bdvector<WIDTHPOINT1> out;
        int n = FindWidthPointsProfile(0, static_cast<int>(c.data.size()) - 1, p, &out, c.minContrast, c.level);
        ASSERT_EQ(n, static_cast<int>(c.widths.size())) << c.name;
        ASSERT_EQ(out.count, c.widths.size()) << c.name;
        for (uint32_t i = 0; i < out.count; ++i) {
            EXPECT_NEAR(out[i].width, c.widths[i], 1e-12) << c.name << " " << i;
            EXPECT_NEAR(out[i].position, c.positions[i], 1e-12) << c.name << " " << i;
        }
    }
}

// A dark end on the image border gets a light sample beyond it that always opens (or
// closes) its element; a light end, a dark background and ends inside the image keep
// their ordinary elements.
TEST(WidthPoints, BorderEnds) {
    struct Case {
        const char* name;
        std::vector<int> data;
        bool first, last;
        uint32_t mode;
        int minContrast;
        std::vector<double> widths;
        std::vector<double> positions;
    };
    const std::vector<int> barFirst = {20, 220, 220, 20, 220, 220, 220};
    const std::vector<int> barLast = {220, 220, 20, 220, 220, 220, 20};
    const Case cases[] = {
        {"one-pixel bar first, off", barFirst, false, false, 1, 30, {1}, {3.5}},
        {"one-pixel bar first", barFirst, true, false, 1, 30, {1, 1}, {0.5, 3.5}},
        {"one-pixel bar first, mode 0", barFirst, true, true, 0, 30, {1, 1}, {0.5, 3.5}},
        {"one-pixel bar first, dark beyond", barFirst, true, false, 2, 30, {1}, {3.5}},
        // At the last sample the ordinary end rule already closes the bar with a light
        // sample after it; the border closes it the same way.
        {"one-pixel bar last, off", barLast, false, false, 1, 30, {1, 1}, {2.5, 6.5}},
        {"one-pixel bar last", barLast, false, true, 1, 30, {1, 1}, {2.5, 6.5}},
        {"light ends", {220, 20, 220, 220}, true, true, 1, 30, {1}, {1.5}},
    };
    for (const Case& c : cases) {
        bdvector<SCANPOINT> p = Profile(c.data);
        bdvector<WIDTHPOINT1> out;
        BORDERENDS border;
        border.first = c.first;
        border.last = c.last;
        border.polarityMode = c.mode;
        FindWidthPointsProfile(0, static_cast<int>(c.data.size()) - 1, p, &out, c.minContrast, 120, border);
        ASSERT_EQ(out.count, c.widths.size()) << c.name;
        for (uint32_t i = 0; i < out.count; ++i) {
            EXPECT_NEAR(out[i].width, c.widths[i], 0.01) << c.name << " " << i;
            EXPECT_NEAR(out[i].position, c.positions[i], 0.01) << c.name << " " << i;
        }
    }
}

TEST(WidthPoints, LineRangeCountsFromFirst) {
    // A column line copied from row 10 to row 29: from..to index the copy, positions are
    // image rows, and a range past the copy's end stops at it.
    TestDecoder dec;
    std::vector<int> values(20, 255);
    for (int i = 6; i < 9; ++i) values[i] = 0;
    SCANLINEDESCR line;
    line.isRow = 0;
    line.first = 10;
    line.last = 29;
    line.columnCopy.Allocate(20);
    for (int v : values) line.columnCopy.Add(static_cast<unsigned char>(v));
    line.pixels = line.columnCopy.data;
    bdvector<WIDTHPOINT1> out;
    int n = dec.FindWidthPoints(&out, &line, 0, 19, 50, 128);
    ASSERT_EQ(n, 1);
    EXPECT_DOUBLE_EQ(out[0].width, 3);
    EXPECT_DOUBLE_EQ(out[0].position, 10 + 8.5);
    n = dec.FindWidthPoints(&out, &line, 2, 40, 50, 128);
    ASSERT_EQ(n, 1);
    EXPECT_DOUBLE_EQ(out[0].position, 18.5);
    EXPECT_GE(out.capacity, 30u);
}

// Random profiles with plateaus, every finder on exactly sized storage: positions stay
// within the range, widths are positive, and nothing outside the range is read.
TEST(Finders, RandomProfilesStayInRange) {
    uint32_t state = 12345;
    auto next = [&]() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    TestDecoder dec;
    for (int iter = 0; iter < 3000; ++iter) {
        const int n = 1 + static_cast<int>(next() % 40);
        std::vector<int> values;
        int v = static_cast<int>(next() % 256);
        for (int i = 0; i < n; ++i) {
            if (next() % 3 == 0) v = static_cast<int>(next() % 256);
            values.push_back(v);
        }
        auto d = Exact(values);
        bdvector<SCANPOINT> p = Profile(values);
        const int from = static_cast<int>(next() % n), to = static_cast<int>(next() % n);
        const int contrast = static_cast<int>(next() % 80) - 20;
        const int level = static_cast<int>(next() % 256);

        bdvector<EDGEDESCR1> tr;
        FindTransitions(&tr, d.get(), from, to, level, 0);
        for (const EDGEDESCR1& e : tr) {
            EXPECT_GE(e.position, from);
            EXPECT_LE(e.position, to);
        }
        FindContrastTransitions(&tr, d.get(), from, to, contrast, 0, level);
        for (const EDGEDESCR1& e : tr) {
            EXPECT_GE(e.position, from);
            EXPECT_LE(e.position, to);
            EXPECT_GE(e.high, e.low);
        }
        SEGMENTPARAMS stats;
        dec.ProfileStats(&stats, p, 0, p.count - 1);
        bdvector<EDGEDESCR> edges;
        FindEdgesBytes(&edges, d.get(), from, to, &stats, 0, next() % 30);
        for (uint32_t i = 0; i < edges.count; ++i) {
            EXPECT_GE(edges[i].position, from);
            EXPECT_LE(edges[i].position, to);
            if (i) {
                EXPECT_NE(edges[i].polarity, edges[i - 1].polarity);
            }
        }
        bdvector<EDGEDESCR1> fromEdges;
        dec.EdgesToTransitions(&fromEdges, &edges);
        bdvector<WIDTHPOINT1> widths;
        FindWidthPointsProfile(from, to, p, &widths, contrast, level);
        for (const WIDTHPOINT1& w : widths) {
            EXPECT_GT(w.width, 0);
            EXPECT_GE(w.position, from);
            EXPECT_LE(w.position, to + 1);
        }
        EXPECT_GE(InterpolateFallingEdge(d.get(), from, to, -1), -1e9);
        EXPECT_GE(InterpolateRisingEdgeProfile(p, from, to, level), -1e9);
    }
}
