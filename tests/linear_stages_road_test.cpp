// The stages of the 1D line scan on their own: segment split, segment probe, line
// sampling, symbol extent, strip end points, narrow-width estimate, width histograms,
// strip dispatch, width matching and the parallel-edge test of the outline.
#include <gtest/gtest.h>
#include <zint.h>

#include <cmath>
#include <vector>

#include "FamilyRig.h"
#include "Harness.h"
#include "LinearDecoder.h"

using namespace qvtest;

namespace {

class LinearStages : public ::testing::Test, protected qvtest::FamilyRig<CLinearDecoder> {
protected:

    // A row line over a private pixel buffer.
    SCANLINEDESCR RowOver(const std::vector<unsigned char>& values) {
        SCANLINEDESCR line;
        line.line = 0;
        line.isRow = 1;
        line.first = 0;
        line.last = int(values.size()) - 1;
        line.pixels = values.data();
        return line;
    }
};

std::vector<unsigned char> StripeLine(int length, int period) {
    std::vector<unsigned char> v(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) v[size_t(i)] = (i % period) < period / 2 ? 20 : 230;
    return v;
}

bdvector<STRIPDESCR> Strips(const std::vector<double>& widths) {
    bdvector<STRIPDESCR> s;
    double at = 10;
    for (double w : widths) {
        STRIPDESCR d;
        d.width = w;
        d.start = at;
        at += w;
        s.Add(d);
    }
    return s;
}

}  // namespace

TEST_F(LinearStages, SegmentLengthFollowsTheLineLength) {
    struct {
        int length;
        int segmentLength;
        uint32_t segments;
    } cases[] = {
        {1500, 60, 25},   // 60-pixel segments up to 1500
        {1501, 101, 15},  // 100-pixel segments beyond, one longer so that they cover the line
        {50, 50, 1},      // 39..59 pixels: one segment
        {100, 34, 3},     // fewer than four 60-pixel segments: 30-pixel ones
        {10201, 101, 101},  // the 102nd segment would hold no pixel and is not made
        {12000, 100, 120},
    };
    SetImage(100, 100, 255);
    for (const auto& c : cases) {
        std::vector<unsigned char> v = StripeLine(c.length, 4);
        SCANLINEDESCR line = RowOver(v);
        int S = 0;
        double noise = -1;
        ASSERT_TRUE(dec.SplitSegments(&dec.segments, &S, &noise, &line)) << c.length;
        EXPECT_EQ(S, c.segmentLength) << c.length;
        EXPECT_EQ(dec.segments.count, c.segments) << c.length;
        EXPECT_GE(noise, 0) << c.length;
        EXPECT_LE(noise, 25) << c.length;
        for (uint32_t i = 0; i < dec.segments.count; ++i) {
            EXPECT_LE(dec.segments[i].min, dec.segments[i].max) << c.length << " segment " << i;
            EXPECT_EQ(dec.segments[i].index, int(i));
        }
    }
}

TEST_F(LinearStages, QuietLinesAreRejected) {
    SetImage(100, 100, 255);
    std::vector<unsigned char> blank(640, 128);
    SCANLINEDESCR line = RowOver(blank);
    int S = 0;
    double noise = 0;
    EXPECT_FALSE(dec.SplitSegments(&dec.segments, &S, &noise, &line));

    // A gentle ramp: some activity everywhere, no contrast worth a bar.
    std::vector<unsigned char> ramp(640);
    for (int i = 0; i < 640; ++i) ramp[size_t(i)] = (unsigned char)(100 + i / 20);
    line = RowOver(ramp);
    EXPECT_FALSE(dec.SplitSegments(&dec.segments, &S, &noise, &line));
    settings.linearEffort = 2;  // thorough: no activity test rejects
    EXPECT_TRUE(dec.SplitSegments(&dec.segments, &S, &noise, &line));
    settings.linearEffort = 0;

    // A short line (one segment) skips the activity tests.
    std::vector<unsigned char> step(45, 200);
    step[20] = 190;
    line = RowOver(step);
    EXPECT_TRUE(dec.SplitSegments(&dec.segments, &S, &noise, &line));

    // Busy stretches between blank ones: large deviations, accepted.
    std::vector<unsigned char> blocks(3000, 230);
    for (int i = 0; i < 3000; ++i)
        if ((i / 100) % 2 == 0 && i % 2) blocks[size_t(i)] = 0;
    line = RowOver(blocks);
    EXPECT_TRUE(dec.SplitSegments(&dec.segments, &S, &noise, &line));
    EXPECT_EQ(noise, 0);  // the quietest segment is flat
}

TEST_F(LinearStages, NarrowWidthEstimateTakesGroupMinima) {
    // 15 strips: three groups of 5, the last group's minimum is not used.
    std::vector<double> w15 = {3, 2, 4, 5, 6, 7, 4, 5, 6, 8, 1, 1, 1, 1, 1};
    bdvector<STRIPDESCR> s15 = Strips(w15);
    EXPECT_DOUBLE_EQ(dec.NarrowWidthEstimate(&s15), (2 + 4) / 2.0);
    // 38 strips: groups of 10; the last one holds 8 strips and counts.
    std::vector<double> w38(38, 5);
    w38[3] = 2;
    w38[14] = 3;
    w38[25] = 4;
    w38[33] = 1;
    bdvector<STRIPDESCR> s38 = Strips(w38);
    EXPECT_DOUBLE_EQ(dec.NarrowWidthEstimate(&s38), (2 + 3 + 4 + 1) / 4.0);
    // 35 strips: the last group of 5 does not count.
    std::vector<double> w35(w38.begin(), w38.begin() + 35);
    bdvector<STRIPDESCR> s35 = Strips(w35);
    EXPECT_DOUBLE_EQ(dec.NarrowWidthEstimate(&s35), (2 + 3 + 4) / 3.0);
    bdvector<STRIPDESCR> none;
    EXPECT_EQ(dec.NarrowWidthEstimate(&none), 0);
}

TEST_F(LinearStages, WidthHistogramAndItsThreshold) {
    SetImage(100, 100, 255);
    bdvector<unsigned int> hist;
    // Bars of 2 and 4 pixels, spaces of 2 and 6; one bar of 30 (over 10 modules) ignored.
    std::vector<double> widths;
    for (int i = 0; i < 20; ++i) {
        widths.push_back(i % 3 ? 2 : 4);
        widths.push_back(i % 2 ? 2 : 6);
    }
    widths[10] = 30;
    bdvector<STRIPDESCR> s = Strips(widths);
    double scale = dec.WidthHistogram(&hist, &s, 40, true, 1.0);
    EXPECT_DOUBLE_EQ(scale, 40 / 4.05);
    EXPECT_EQ(hist.count, 40u);
    double limit = dec.HistogramThreshold(&hist, scale);
    EXPECT_GT(limit, 2);
    EXPECT_LT(limit, 4);
    double spaceScale = dec.WidthHistogram(&hist, &s, 40, false, 1.0);
    double spaceLimit = dec.HistogramThreshold(&hist, spaceScale);
    EXPECT_GT(spaceLimit, 2);
    EXPECT_LT(spaceLimit, 6);

    // One strip: no spaces at all.
    bdvector<STRIPDESCR> one = Strips({3});
    EXPECT_DOUBLE_EQ(dec.WidthHistogram(&hist, &one, 40, false, 1.0), 800);
    EXPECT_EQ(dec.HistogramThreshold(&hist, 800), 0);

    struct {
        std::vector<unsigned> bins;
        double limit;  // in bins (scale 1)
    } cases[] = {
        {{0, 3, 4, 0, 0, 0}, 0},                   // a single cluster
        {{0, 3, 2, 0, 0, 0, 0, 0, 0, 0, 4, 4}, 6},  // centres 1.5 and 10.5, the last run reaching the end
        {{5, 0, 1, 1, 0, 0, 0, 0, 3}, 4},          // a run of 2 is no cluster: centres 0 and 8
        {{3, 0, 3, 0, 0, 0, 0, 0, 3, 0, 3}, 5},    // centres 0, 2, 8, 10: the widest gap 2..8
    };
    for (const auto& c : cases) {
        bdvector<unsigned int> h;
        for (unsigned b : c.bins) h.Add(b);
        EXPECT_DOUBLE_EQ(dec.HistogramThreshold(&h, 1.0), c.limit);
    }
}

TEST_F(LinearStages, CountMatchingWidthPoints) {
    auto W = [](std::vector<std::pair<double, double>> v) {
        bdvector<WIDTHPOINT1> out;
        for (auto& p : v) {
            WIDTHPOINT1 w;
            w.position = p.first;
            w.width = p.second;
            out.Add(w);
        }
        return out;
    };
    bdvector<WIDTHPOINT1> ref = W({{10, 3}, {20, 3}, {30, 3}, {40, 3}});
    // 10.5 matches; 21.8 lies inside 20 +- 1.9 and matches; 30 is too wide (ends the
    // search for 30 without a match); 45 lies beyond 40 + 1.1.
    bdvector<WIDTHPOINT1> cand = W({{5, 3}, {10.5, 3.5}, {21.8, 3}, {30, 5}, {45, 3}});
    EXPECT_EQ(dec.CountMatchingWidthPoints(&ref, 0, ref.count - 1, &cand), 2);
    EXPECT_EQ(dec.CountMatchingWidthPoints(&ref, 1, 1, &cand), 1);
    EXPECT_EQ(dec.CountMatchingWidthPoints(&ref, 2, 1, &cand), 0);
    bdvector<WIDTHPOINT1> empty;
    EXPECT_EQ(dec.CountMatchingWidthPoints(&empty, 0, 0, &cand), 0);
    EXPECT_EQ(dec.CountMatchingWidthPoints(&ref, 0, 3, &empty), 0);
}

TEST_F(LinearStages, ParallelEdgesMustResembleTheDecodedBars) {
    DECODERESULT r;
    r.barCount = 10;  // 19 edges expected
    auto E = [](int n, double gap) {
        bdvector<EDGEDESCR> e;
        for (int i = 0; i < n; ++i) {
            EDGEDESCR d;
            d.position = 10 + i * gap;
            d.polarity = (unsigned char)(i & 1);
            e.Add(d);
        }
        return e;
    };
    struct {
        int count;
        double gap;
        bool accepted;
    } cases[] = {{11, 3, false}, {12, 3, true}, {26, 3, true}, {27, 3, false}, {19, 31, false}, {19, 1.1, false}};
    for (const auto& c : cases) {
        bdvector<EDGEDESCR> e = E(c.count, c.gap);
        EXPECT_EQ(dec.CheckParallelEdges(&e, &r, 3.0), c.accepted) << c.count << " edges " << c.gap << " apart";
    }
    r.barCount = 1;  // one edge expected: a single edge passes
    bdvector<EDGEDESCR> one = E(1, 1);
    EXPECT_TRUE(dec.CheckParallelEdges(&one, &r, 3.0));
}

TEST_F(LinearStages, SymbolExtentStopsAtQuietZones) {
    SetImage(100, 100, 255);
    bdvector<EDGEDESCR> edges;
    bdvector<unsigned int> valid;
    auto add = [&](double pos) {
        EDGEDESCR e;
        e.position = pos;
        e.polarity = (unsigned char)(edges.count & 1);
        e.strong = 1;
        valid.Add(edges.count);
        edges.Add(e);
    };
    add(10);
    add(13);
    for (int i = 0; i <= 20; ++i) add(60 + 2 * i);  // the symbol: edges 2 .. 22
    add(150);
    add(153);
    unsigned first = 0, last = 0;
    ASSERT_TRUE(dec.FindSymbolExtent(&first, &last, &edges, &valid, 12, 1.0));
    EXPECT_EQ(first, 2u);
    EXPECT_EQ(last, 22u);
    // No edge holds the probe point: no extent.
    EXPECT_FALSE(dec.FindSymbolExtent(&first, &last, &edges, &valid, 0xFFFFFFFFu, 1.0));
    bdvector<unsigned int> none;
    EXPECT_FALSE(dec.FindSymbolExtent(&first, &last, &edges, &none, 0, 1.0));
    // A quiet zone of 8.5 modules ends the symbol, but not when DataBar asks for 9.5.
    edges.count = 0;
    valid.count = 0;
    add(22);
    for (int i = 0; i <= 20; ++i) add(30.5 + 2 * i);
    add(150);
    ASSERT_TRUE(dec.FindSymbolExtent(&first, &last, &edges, &valid, 10, 1.0));
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(last, 21u);
    settings.typeMask |= 0x800;
    ASSERT_TRUE(dec.FindSymbolExtent(&first, &last, &edges, &valid, 10, 1.0));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(last, 21u);
}

TEST_F(LinearStages, StripEndPoints) {
    bdvector<SCANPOINT> samples;
    for (int i = 0; i < 50; ++i) {
        SCANPOINT p;
        p.x = 100 + i;
        p.y = 7;
        samples.Add(p);
    }
    bdvector<STRIPDESCR> s;
    for (double start : {5.6, 9.2, 20.9}) {
        STRIPDESCR d;
        d.start = start;
        d.width = 4;
        s.Add(d);
    }
    BD_POINT p;
    dec.StripEndPoint(&p, &s, 0, &samples, true);
    EXPECT_EQ(p.x, 105);
    dec.StripEndPoint(&p, &s, 0, &samples, false);  // next strip's start + 1
    EXPECT_EQ(p.x, 110);
    dec.StripEndPoint(&p, &s, 2, &samples, false);  // start + width of the last
    EXPECT_EQ(p.x, 124);
    s[2].start = 47.5;
    dec.StripEndPoint(&p, &s, 2, &samples, false);  // past the samples: its start
    EXPECT_EQ(p.x, 147);
}

TEST_F(LinearStages, SampleLineCrossesTheWholeImage) {
    SetImage(100, 50, 200);
    int probe = -1;
    BD_POINT P{50, 25};
    dec.SampleLine(&P, &scan2, &probe, 0.0, 1e30);
    ASSERT_EQ(scan2.count, 100u);
    EXPECT_EQ(probe, 50);
    EXPECT_EQ(scan2[50].x, 50);
    EXPECT_EQ(scan2[50].y, 25);
    EXPECT_EQ(scan2[0].value, 200);

    // Slope 0.5 through (50, 25) enters at the left border's top corner.
    dec.SampleLine(&P, &scan2, &probe, 0.5, 2.0);
    ASSERT_GT(scan2.count, 90u);
    EXPECT_EQ(scan2[0].x, 0);
    EXPECT_EQ(scan2[0].y, 0);
    EXPECT_EQ(scan2[uint32_t(probe)].x, 50);
    EXPECT_EQ(scan2[uint32_t(probe)].y, 25);

    // A steep line: one sample per row.
    dec.SampleLine(&P, &scan2, &probe, 1e6, 1e-6);
    ASSERT_EQ(scan2.count, 50u);
    EXPECT_EQ(probe, 25);
    EXPECT_EQ(scan2[25].x, 50);

    // Leaving through the bottom: entry at the top, moving down and right.
    BD_POINT Q{10, 40};
    dec.SampleLine(&Q, &scan2, &probe, 4.0, 0.25);
    ASSERT_GT(scan2.count, 40u);
    EXPECT_EQ(scan2[0].y, 0);
    EXPECT_EQ(scan2[uint32_t(probe)].y, 40);
}

namespace {

// Draws a Code 128 symbol with sheared bars: at row y the bars lie shift x (y - row0)
// pixels further right.
void DrawSheared(std::vector<unsigned char>& px, int W, int H, int left, int module, double shift, int row0) {
    RenderOptions o;
    Rendered r = qvtest::Render(BARCODE_CODE128, "PROBE-42", o);
    const std::vector<uint8_t>& row = r.modules[0];
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double u = (x - shift * (y - row0) - left) / module;
            int c = int(std::floor(u));
            px[size_t(y) * size_t(W) + size_t(x)] = (c >= 0 && c < int(row.size()) && row[size_t(c)]) ? 10 : 240;
        }
}

}  // namespace

TEST_F(LinearStages, ProbeMeasuresTheTiltOfTheBars) {
    const int W = 500, H = 100;
    struct {
        double shift;  // bars move this far right per row down
        double slope;  // expected slope across the bars
    } cases[] = {{0.0, 0.0}, {-0.5, 0.5}, {0.25, -0.25}};
    for (const auto& c : cases) {
        SetImage(W, H, 255);
        DrawSheared(pixels, W, H, 40, 3, c.shift, 50);
        dec.scanAngle = 0;
        SCANLINEDESCR ref;
        ref.image = &image;
        ref.line = 50;
        ref.isRow = 1;
        ref.first = 0;
        ref.last = W - 1;
        SCANLINEDESCR line;
        ASSERT_TRUE(dec.SetupScanLine(&line, -1, -1, true, 0, &ref));
        BD_POINT P;
        double slope = 0, inverse = 0, module = 0;
        for (bool far : {true, false}) {
            ASSERT_TRUE(dec.ProbeSegment(&P, &slope, &inverse, &module, 100, 220, 20, 125, far, &line))
                << c.shift << (far ? " far" : " near");
            EXPECT_NEAR(slope, c.slope, 0.08) << c.shift;
            EXPECT_NEAR(slope * inverse, 1.0, 1e-9);
            EXPECT_EQ(P.y, 50);
            EXPECT_GE(P.x, 100);
            EXPECT_LE(P.x, 220);
            EXPECT_GT(module, 2);
            EXPECT_LT(module, 5);
        }
    }
    // At the bottom edge the far-side probe lines leave the image; the near side works.
    SetImage(W, H, 255);
    DrawSheared(pixels, W, H, 40, 3, 0, 50);
    SCANLINEDESCR ref;
    ref.image = &image;
    ref.line = H - 3;
    ref.isRow = 1;
    ref.last = W - 1;
    SCANLINEDESCR line;
    ASSERT_TRUE(dec.SetupScanLine(&line, -1, -1, true, 0, &ref));
    BD_POINT P;
    double slope = 0, inverse = 0, module = 0;
    EXPECT_FALSE(dec.ProbeSegment(&P, &slope, &inverse, &module, 100, 220, 20, 125, true, &line));
    EXPECT_TRUE(dec.ProbeSegment(&P, &slope, &inverse, &module, 100, 220, 20, 125, false, &line));
    EXPECT_FALSE(dec.ProbeSegment(&P, &slope, &inverse, &module, 100, 100, 20, 125, false, &line));
}

// Two bars alone in the window, in relaxed mode: both kept elements are the first and
// the last of the window, so no inner width measures the module.
TEST_F(LinearStages, ProbeWithoutInnerElementsFails) {
    const int W = 300, H = 60;
    SetImage(W, H, 240);
    for (int y = 0; y < H; ++y)
        for (int x : {120, 121, 122, 140, 141, 142}) At(x, y) = 10;
    settings.linearEffort = 2;
    SCANLINEDESCR ref;
    ref.image = &image;
    ref.line = 30;
    ref.isRow = 1;
    ref.last = W - 1;
    SCANLINEDESCR line;
    dec.scanAngle = 0;
    ASSERT_TRUE(dec.SetupScanLine(&line, -1, -1, true, 0, &ref));
    BD_POINT P;
    double slope = 0, inverse = 0, module = 0;
    EXPECT_FALSE(dec.ProbeSegment(&P, &slope, &inverse, &module, 100, 160, 20, 125, true, &line));
}

TEST_F(LinearStages, DispatchNeedsThirteenStrips) {
    SetImage(100, 100, 255);
    settings.typeMask = 0xFFFF;
    DECODERESULT r;
    unsigned first = 0, last = 0;
    bdvector<STRIPDESCR> s = Strips(std::vector<double>(12, 3));
    EXPECT_FALSE(dec.DecodeStrips(&r, &first, &last, &s, 3));
}

// The strips of a zint Code 128 symbol, read in both directions.
TEST_F(LinearStages, DispatchReadsCode128Strips) {
    SetImage(100, 100, 255);
    RenderOptions o;
    Rendered sym = qvtest::Render(BARCODE_CODE128, "Strips-128", o);
    std::vector<double> widths;
    const std::vector<uint8_t>& row = sym.modules[0];
    int len = 1;
    for (size_t i = 1; i <= row.size(); ++i) {
        if (i < row.size() && row[i] == row[i - 1]) {
            ++len;
        } else {
            widths.push_back(2.0 * len);
            len = 1;
        }
    }
    for (int reversed = 0; reversed < 2; ++reversed) {
        std::vector<double> w = widths;
        if (reversed) w.assign(widths.rbegin(), widths.rend());
        bdvector<STRIPDESCR> s = Strips(w);
        DECODERESULT r;
        unsigned first = 99, last = 99;
        ASSERT_TRUE(dec.DecodeStrips(&r, &first, &last, &s, 2));
        EXPECT_EQ(r.type, 0x1u);
        EXPECT_EQ(std::string(r.text.data, r.text.count), "Strips-128");
        EXPECT_EQ(r.direction, reversed ? 0 : 1);
        EXPECT_EQ(first, 0u);
        EXPECT_EQ(last, s.count - 1);
        settings.typeMask = 0xFFFE;  // Code 128 off: nothing else reads it
        EXPECT_FALSE(dec.DecodeStrips(&r, &first, &last, &s, 2));
        settings.typeMask = 0xBF;
    }
}

// A symbol with one character smeared grey is seen but not read: its place is kept for
// the post-pass, inside the image. The next call drops it, also when that call's image is
// too small to scan.
TEST_F(LinearStages, FailedPointsBelongToOneCall) {
    RenderOptions o;
    o.moduleSize = 3;
    o.barHeight = 30;
    Rendered r = qvtest::Render(BARCODE_CODE128, "DAMAGED-SYMBOL-128", o);
    const int W = 800, H = 300;
    SetImage(W, H, 255);
    for (int y = 0; y < r.image.height; ++y)
        for (int x = 0; x < r.image.width; ++x) At(50 + x, 60 + y) = r.image.at(x, y);
    const int x0 = 50 + int(r.corners[0].x) + 60 * 3;
    for (int y = 0; y < H; ++y)
        for (int x = x0; x < x0 + 33; ++x) At(x, y) = 128;

    DECODECONTEXT ctx;
    ctx.results = &results;
    ctx.image = &image;
    ctx.settings = &settings;
    dec.Decode(&ctx);
    EXPECT_EQ(results.count, 0u);
    ASSERT_GT(dec.failedPoints.count, 0u);
    for (const CLinearDecoder::FAILEDPOINT& f : dec.failedPoints) {
        for (const BD_POINT& p : {f.probe, f.start, f.end}) {
            EXPECT_GE(p.x, 0);
            EXPECT_LT(p.x, W);
            EXPECT_GE(p.y, 0);
            EXPECT_LT(p.y, H);
        }
        EXPECT_LT(f.start.x, f.end.x);
        EXPECT_GT(f.narrowWidth, 1.5);
    }
    DECODERESULT row;
    row.type = 0x2000;
    dec.stackedRows.Add(row);
    dec.expandedStackedRows.Add(row);

    // A small image: no scan, and nothing left of the previous one.
    SetImage(59, 25, 255);
    dec.Decode(&ctx);
    EXPECT_EQ(dec.failedPoints.count, 0u);
    EXPECT_EQ(dec.stackedRows.count, 0u);
    EXPECT_EQ(dec.expandedStackedRows.count, 0u);

    // With fast effort nothing is kept at all.
    SetImage(W, H, 255);
    for (int y = 0; y < r.image.height; ++y)
        for (int x = 0; x < r.image.width; ++x) At(50 + x, 60 + y) = r.image.at(x, y);
    for (int y = 0; y < H; ++y)
        for (int x = x0; x < x0 + 33; ++x) At(x, y) = 128;
    settings.linearEffort = 1;
    dec.Decode(&ctx);
    EXPECT_EQ(dec.failedPoints.count, 0u);
}

// The retries with other thresholds and the alternative edge selections ask the time
// budget themselves, so one crafted line cannot run on past it.
TEST_F(LinearStages, RetriesOnOneLineAskTheTimeBudget) {
    const int W = 1200, H = 60;
    SetImage(W, H, 220);
    // Random bars: a bar pattern that no decoder reads, blurred, so that weak edges abound.
    unsigned state = 12345;
    int x = 40;
    bool dark = true;
    while (x < W - 40) {
        state = state * 1103515245u + 12345u;
        int w = 1 + int((state >> 16) % 7);
        for (int i = 0; i < w && x < W - 40; ++i, ++x)
            for (int y = 0; y < H; ++y) At(x, y) = dark ? 40 : 220;
        dark = !dark;
    }
    std::vector<unsigned char> blurred = pixels;
    for (int y = 0; y < H; ++y)
        for (int xx = 1; xx + 1 < W; ++xx)
            blurred[size_t(y) * W + size_t(xx)] =
                (unsigned char)((pixels[size_t(y) * W + size_t(xx) - 1] + 2 * pixels[size_t(y) * W + size_t(xx)] +
                                 pixels[size_t(y) * W + size_t(xx) + 1]) / 4 + ((xx * 7 + y * 13) % 9) - 4);
    pixels = blurred;

    long reads = 0;
    int64_t now = 0;
    QV_CLOCKSEAM seam = [&] {
        ++reads;
        return now;
    };
    DECODECONTEXT ctx;
    ctx.results = &results;
    ctx.image = &image;
    ctx.settings = &settings;
    ctx.clock = &seam;
    dec.CDecoderBase::Decode(&ctx);
    settings.timeLimitMs = 1000;
    settings.linearEffort = 2;

    SEGMENTPARAMS segment;
    segment.min = 40;
    segment.max = 220;
    BD_POINT P{W / 2, H / 2};
    DECODERESULT r;
    // The clock never runs out: the line is tried with every threshold and selection,
    // and each of those passes asks the budget.
    EXPECT_FALSE(dec.DecodeAlongLine(&P, &segment, &r, false, 0.0, 1e30, 2.0, 12));
    const long unlimitedReads = reads;
    EXPECT_GE(unlimitedReads, 5);

    // The budget is spent from the first question on: the line ends at once.
    reads = 0;
    now = 2000000;
    EXPECT_FALSE(dec.DecodeAlongLine(&P, &segment, &r, false, 0.0, 1e30, 2.0, 12));
    EXPECT_LE(reads, 2);
    EXPECT_LT(reads, unlimitedReads);
}

namespace {

// Paints a Code 128 symbol's module row into rows [top, bottom) from column left.
int PaintSymbol(std::vector<unsigned char>& px, int W, const char* text, int left, int top, int bottom, int module) {
    RenderOptions o;
    Rendered r = qvtest::Render(BARCODE_CODE128, text, o);
    const std::vector<uint8_t>& row = r.modules[0];
    for (int y = top; y < bottom; ++y)
        for (size_t c = 0; c < row.size(); ++c)
            if (row[c])
                for (int k = 0; k < module; ++k) px[size_t(y) * size_t(W) + size_t(left) + c * size_t(module) + size_t(k)] = 0;
    return int(row.size()) * module;
}

}  // namespace

// Bars that end 20 pixels beyond the decoded line on one side: the lines 7 and 14 pixels
// out still show the symbol, the one at 21 does not; the corners lie 5 pixels beyond the
// last line that did. On the other side the bars reach 28 pixels: lines at 7..28 match.
TEST_F(LinearStages, OutlineByWidthsStepsSevenPixelsAndAddsFive) {
    const int W = 500, H = 100;
    SetImage(W, H, 255, 0);
    const int width = PaintSymbol(pixels, W, "OUTLINE", 40, 12, 60, 2);
    BD_POINT start{40, 40}, end{40 + width - 1, 40};
    DECODERESULT r;
    r.type = 0x1;
    r.direction = 1;
    ASSERT_TRUE(dec.GrowSymbolByWidths(&r, &start, &end, false, 60));
    EXPECT_EQ(r.points[0].y, 40 + 14 + 5);
    EXPECT_EQ(r.points[1].y, 40 + 14 + 5);
    EXPECT_EQ(r.points[2].y, 40 - 28 - 5);
    EXPECT_EQ(r.points[3].y, 40 - 28 - 5);
    EXPECT_EQ(r.points[0].x, start.x);
    EXPECT_EQ(r.points[1].x, end.x);
    // Read from its far end: corner 0 is the far end.
    r.direction = 0;
    ASSERT_TRUE(dec.GrowSymbolByWidths(&r, &start, &end, false, 60));
    EXPECT_EQ(r.points[0].x, end.x);
    EXPECT_EQ(r.points[1].x, start.x);
    // Too few dark elements on the decoded line: the decode fails.
    BD_POINT nearStart{40, 40}, nearEnd{60, 40};
    EXPECT_FALSE(dec.GrowSymbolByWidths(&r, &nearStart, &nearEnd, false, 60));
}

// Two symbols on one row: a point in the gap between them reads the right-hand symbol,
// which does not contain the point, so the read is refused.
TEST_F(LinearStages, ADecodedNeighbourThatDoesNotHoldThePointIsRefused) {
    const int W = 900, H = 80;
    SetImage(W, H, 255, 0);
    const int a = PaintSymbol(pixels, W, "LEFT", 30, 10, 70, 2);
    const int bLeft = 30 + a + 40;
    const int b = PaintSymbol(pixels, W, "RIGHT", bLeft, 10, 70, 2);
    SEGMENTPARAMS segment;
    segment.min = 0;
    segment.max = 255;
    DECODERESULT r;
    BD_POINT inB{bLeft + b / 2, 40};
    ASSERT_TRUE(dec.DecodeAlongLine(&inB, &segment, &r, false, 0.0, 1e30, 2.0, 20));
    EXPECT_EQ(std::string(r.text.data, r.text.count), "RIGHT");
    BD_POINT inA{30 + a / 2, 40};
    ASSERT_TRUE(dec.DecodeAlongLine(&inA, &segment, &r, false, 0.0, 1e30, 2.0, 20));
    EXPECT_EQ(std::string(r.text.data, r.text.count), "LEFT");
    dec.failedPoints.count = 0;
    BD_POINT gap{30 + a + 20, 40};
    EXPECT_FALSE(dec.DecodeAlongLine(&gap, &segment, &r, false, 0.0, 1e30, 2.0, 20));
    EXPECT_EQ(dec.failedPoints.count, 1u);  // a run of bars was seen: kept for the post-pass
    dec.failedPoints.count = 0;
    // A line that crosses fewer than 39 pixels of the image fails at once.
    SetImage(W, 30, 255, 0);
    BD_POINT corner{5, 5};
    EXPECT_FALSE(dec.DecodeAlongLine(&corner, &segment, &r, false, 1e6, 1e-6, 2.0, 20));
    EXPECT_EQ(dec.failedPoints.count, 0u);
}
