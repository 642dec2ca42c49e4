// QR Code location stages on their own: run ratios, row steps, version codes, finder
// order, candidate merge and triple enumeration, and the geometry of rendered symbols.
#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Edges.h"
#include "FamilyRig.h"
#include "Harness.h"
#include "QRCodeDecoder.h"
#include "QRTables.h"

namespace {

// A QR decoder on its own rig, with an image and settings of the test's choosing.
struct Qr : qvtest::FamilyRig<CQRCodeDecoder> {
    Qr() { settings.typeMask = TYPE_QR; }
};

bdvector<EDGEDESCR1> Transitions(const std::vector<double>& positions, unsigned char firstPolarity) {
    bdvector<EDGEDESCR1> list;
    unsigned char p = firstPolarity;
    for (double x : positions) {
        EDGEDESCR1 t;
        t.position = x;
        t.polarity = p;
        list.Add(t);
        p ^= 1;
    }
    return list;
}

TEST(QrFinderRatios, WindowsAtTheLimits) {
    Qr qr;
    qr.settings.polarityMode = 0;
    // m = 1: outer gaps must lie strictly within (0.4, 1.5), the middle within (2.2, 3.5).
    EXPECT_TRUE(qr.dec.CheckFinderRatios(Transitions({0, 1, 2, 5, 6, 7}, 0), 0));
    // Middle gap exactly 3.5 modules: p5 - p0 = 7 with gaps 0.75, 0.75, 3.5, 1, 1.
    EXPECT_FALSE(qr.dec.CheckFinderRatios(Transitions({0, 0.75, 1.5, 5, 6, 7}, 0), 0));
    // Outer gap exactly 1.5 modules.
    EXPECT_FALSE(qr.dec.CheckFinderRatios(Transitions({0, 1.5, 2.5, 5, 6, 7}, 0), 0));
    // Outer gap exactly 0.4 modules.
    EXPECT_FALSE(qr.dec.CheckFinderRatios(Transitions({0, 0.4, 1.9, 5, 6, 7}, 0), 0));
    // Too few transitions after the start.
    EXPECT_FALSE(qr.dec.CheckFinderRatios(Transitions({0, 1, 2, 5, 6, 7}, 0), 1));
    // Polarity mode 1 wants a dark finder (first transition falling), 2 a light one.
    qr.settings.polarityMode = 1;
    EXPECT_TRUE(qr.dec.CheckFinderRatios(Transitions({0, 1, 2, 5, 6, 7}, 0), 0));
    EXPECT_FALSE(qr.dec.CheckFinderRatios(Transitions({0, 1, 2, 5, 6, 7}, 1), 0));
    qr.settings.polarityMode = 2;
    EXPECT_FALSE(qr.dec.CheckFinderRatios(Transitions({0, 1, 2, 5, 6, 7}, 0), 0));
    EXPECT_TRUE(qr.dec.CheckFinderRatios(Transitions({0, 1, 2, 5, 6, 7}, 1), 0));
    // FindFinderRatios moves to the first passing window.
    qr.settings.polarityMode = 0;
    bdvector<EDGEDESCR1> list = Transitions({0, 10, 20, 21, 22, 25, 26, 27, 40}, 0);
    uint32_t s = 0;
    ASSERT_TRUE(qr.dec.FindFinderRatios(list, s));
    EXPECT_EQ(s, 2u);
}

TEST(QrFinderRows, RowStepByModeAndHeight) {
    struct Case {
        uint32_t mode, height;
        int step;
    };
    const Case cases[] = {{0, 399, 2}, {0, 400, 4}, {0, 799, 4}, {0, 800, 6}, {0, 1200, 9}, {1, 300, 10},
                          {1, 500, 14}, {1, 1000, 20}, {1, 2000, 25}, {2, 300, 1}, {2, 5000, 1}, {7, 300, 2}};
    for (const Case& c : cases) {
        Qr qr;
        qr.settings.qrScanMode = c.mode;
        qr.image.height = c.height;
        qr.image.width = 10;
        EXPECT_EQ(qr.dec.GetRowStep(), c.step) << "mode " << c.mode << " height " << c.height;
    }
}

TEST(QrVersionCode, DistanceUpToThree) {
    static const uint32_t v16 = 0x10B78, v7 = 0x07C94;
    int v = 0;
    ASSERT_TRUE(CQRCodeDecoder::MatchVersionCode(v, v16));
    EXPECT_EQ(v, 16);
    ASSERT_TRUE(CQRCodeDecoder::MatchVersionCode(v, v7 ^ 0x00007));
    EXPECT_EQ(v, 7);
    ASSERT_TRUE(CQRCodeDecoder::MatchVersionCode(v, v16 ^ 0x20101));
    EXPECT_EQ(v, 16);
    // Every code is at least 8 bits from every other, so it matches itself only.
    static const uint32_t codes[] = {0x07C94, 0x0F928, 0x1AFAB, 0x28C69};
    static const int versions[] = {7, 15, 26, 40};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(CQRCodeDecoder::MatchVersionCode(v, codes[i]));
        EXPECT_EQ(v, versions[i]);
    }
}

TEST(QrVersionCode, FourErrorsFail) {
    int v = 0;
    for (uint32_t flips : {0x0000Fu, 0x30003u, 0x01111u}) EXPECT_FALSE(CQRCodeDecoder::MatchVersionCode(v, 0x10B78 ^ flips));
}

// A square finder of side 7 m centred at (x, y), corners in FitQuad order (0 and 3
// opposite, 1 and 2 opposite), rotated so that the given corner order is scrambled.
QRCODE_FP_DESCR Finder(double x, double y, double m, unsigned char polarity = 0, double fit = 1) {
    QRCODE_FP_DESCR f;
    const double h = 3.5 * m;
    const BD_RPOINT c[4] = {{x + h, y + h}, {x + h, y - h}, {x - h, y + h}, {x - h, y - h}};
    for (const BD_RPOINT& p : c) f.corners.Add(p);
    f.centre.x = x;
    f.centre.y = y;
    f.moduleSize = m;
    f.polarity = polarity;
    f.fitScore = fit;
    return f;
}

TEST(QrTriples, OneRightAngledTripleWithTheCornerFirst) {
    Qr qr;
    bdvector<QRCODE_FP_DESCR> list;
    // Corner finder last in the list: the triple comes out with it first.
    list.Add(Finder(300, 100, 4));
    list.Add(Finder(100, 300, 4));
    list.Add(Finder(100, 100, 4));
    uint32_t i = 0, j = 1, k = 2;
    QRCODE_FP_DESCR f1, f2, f3;
    unsigned char ind = 0;
    ASSERT_TRUE(qr.dec.NextFinderTriple(f1, f2, f3, ind, list, i, j, k));
    EXPECT_EQ(ind, 1);
    EXPECT_EQ(f1.centre.x, 100);
    EXPECT_EQ(f1.centre.y, 100);
    EXPECT_FALSE(qr.dec.NextFinderTriple(f1, f2, f3, ind, list, i, j, k));
    // Corner in the middle of the list: indication 2.
    bdvector<QRCODE_FP_DESCR> list2;
    list2.Add(Finder(300, 100, 4));
    list2.Add(Finder(100, 100, 4));
    list2.Add(Finder(100, 300, 4));
    i = 0, j = 1, k = 2;
    ASSERT_TRUE(qr.dec.NextFinderTriple(f1, f2, f3, ind, list2, i, j, k));
    EXPECT_EQ(ind, 2);
    EXPECT_EQ(f2.centre.x, 100);
    EXPECT_EQ(f2.centre.y, 100);
}

TEST(QrTriples, ShortListsNeverReadPastTheEnd) {
    Qr qr;
    QRCODE_FP_DESCR f1, f2, f3;
    unsigned char ind = 0;
    for (uint32_t n = 0; n < 3; ++n) {
        bdvector<QRCODE_FP_DESCR> list;
        for (uint32_t e = 0; e < n; ++e) list.Add(Finder(100 + 200 * e, 100, 4));
        uint32_t i = 0, j = 1, k = 2;
        EXPECT_FALSE(qr.dec.NextFinderTriple(f1, f2, f3, ind, list, i, j, k)) << n;
    }
    // Mismatched sizes and polarities give no triple.
    bdvector<QRCODE_FP_DESCR> list;
    list.Add(Finder(100, 100, 4));
    list.Add(Finder(300, 100, 8));
    list.Add(Finder(100, 300, 4, 1));
    list.Add(Finder(500, 500, 4));
    uint32_t i = 0, j = 1, k = 2;
    EXPECT_FALSE(qr.dec.NextFinderTriple(f1, f2, f3, ind, list, i, j, k));
}

TEST(QrTriples, MergeKeepsTheBestFitOfCloseFinders) {
    Qr qr;
    bdvector<QRCODE_FP_DESCR> list;
    list.Add(Finder(100, 100, 4, 0, 2.0));
    list.Add(Finder(101, 101, 4.2, 0, 0.5));  // duplicate, better fit
    list.Add(Finder(101, 100, 4, 1, 0.1));    // other polarity
    list.Add(Finder(103, 100, 4, 0, 0.1));    // more than half a module away
    list.Add(Finder(100, 100.5, 8, 0, 0.1));  // other size
    qr.dec.MergeCandidates(list);
    ASSERT_EQ(list.count, 4u);
    EXPECT_EQ(list[0].fitScore, 0.5);
    EXPECT_EQ(list[0].centre.x, 101);
}

TEST(QrTriples, CandidatesInsideResultsAreDropped) {
    Qr qr;
    DECODERESULT r;
    r.type = 0x10000000;  // any decoded family counts
    r.points[0] = {0, 0};
    r.points[1] = {200, 0};
    r.points[2] = {0, 200};
    r.points[3] = {200, 200};
    qr.results.Add(r);
    DECODERESULT located;
    located.type = 0x8000000;  // located-only reports do not
    located.points[0] = {300, 0};
    located.points[1] = {500, 0};
    located.points[2] = {300, 200};
    located.points[3] = {500, 200};
    qr.results.Add(located);
    bdvector<QRCODE_FP_DESCR> list;
    list.Add(Finder(100, 100, 4));
    list.Add(Finder(400, 100, 4));
    list.Add(Finder(600, 100, 4));
    qr.dec.DropCandidatesInResults(list);
    ASSERT_EQ(list.count, 2u);
    EXPECT_EQ(list[0].centre.x, 400);
    EXPECT_EQ(list[1].centre.x, 600);
}

TEST(QrCandidates, PassAfterTheDropWithTooFewFinders) {
    // Three candidates, two of them inside a decoded result: the pass reads nothing.
    Qr qr;
    qvtest::Image blank(400, 400, 255);
    qr.SetImage(blank);
    DECODERESULT r;
    r.type = 0x40000000;
    r.points[0] = {0, 0};
    r.points[1] = {250, 0};
    r.points[2] = {0, 250};
    r.points[3] = {250, 250};
    qr.results.Add(r);
    qr.dec.candidates.Add(Finder(50, 50, 4));
    qr.dec.candidates.Add(Finder(200, 50, 4));
    qr.dec.candidates.Add(Finder(50, 300, 4));
    qr.dec.DecodeFromCandidates();
    EXPECT_EQ(qr.dec.candidates.count, 1u);
    EXPECT_EQ(qr.results.count, 1u);
}

// Geometry of a rendered symbol located by the decoder's own row scan.
TEST(QrGeometry, OrderLinesAndGridPointsOfRenderedSymbols) {
    for (int angle : {0, 90, 180, 270, 30}) {
        qvtest::RenderOptions o;
        o.moduleSize = 5;
        o.quietZone = 4;
        o.option1 = 2;
        o.option2 = 8;
        const qvtest::Rendered r = qvtest::Render(BARCODE_QRCODE, "GEOMETRY", o);
        ASSERT_TRUE(r.error.empty());
        const qvtest::Image img = qvtest::Rotate(r.image, angle);
        qvtest::Point corners[4];
        qvtest::RotateCorners(r.image, angle, r.corners, corners);
        Qr qr;
        qr.SetImage(img);
        qr.settings.maxQrResults = 1;
        // The decoder keeps the geometry of the symbol it decoded last.
        qr.Decode();
        ASSERT_EQ(qr.results.count, 1u) << "angle " << angle;
        const double m = 5;
        auto near = [&](BD_RPOINT p, qvtest::Point q, double tol) { return std::hypot(p.x - q.x, p.y - q.y) < tol; };
        EXPECT_TRUE(near(qr.dec.finder1.corners[0], corners[0], 1.5 * m)) << angle;
        EXPECT_TRUE(near(qr.dec.finder3.corners[0], corners[1], 1.5 * m)) << angle;
        EXPECT_TRUE(near(qr.dec.finder2.corners[0], corners[2], 1.5 * m)) << angle;
        EXPECT_TRUE(near(qr.dec.fourthCorner, corners[3], 1.5 * m)) << angle;
        EXPECT_NEAR(qr.dec.meanModule, m, 0.5);
        EXPECT_NEAR(qr.dec.finder1.moduleSizeH, m, 0.5);
        EXPECT_NEAR(qr.dec.finder2.moduleSizeV, m, 0.5);
        EXPECT_EQ(qr.dec.version, 8);
        // Grid points: module centres (6, 6), (6, N - 7) and (N - 7, 6) of the upright symbol.
        const int n = 17 + 4 * 8;
        auto modulePoint = [&](double c, double rr) {
            qvtest::Point p{r.corners[0].x + (c + 0.5) * m, r.corners[0].y + (rr + 0.5) * m};
            return qvtest::RotatedPoint(r.image, angle, p);
        };
        EXPECT_TRUE(near(qr.dec.finder1.gridPoint, modulePoint(6, 6), 0.5 * m)) << angle;
        EXPECT_TRUE(near(qr.dec.finder3.gridPoint, modulePoint(n - 7, 6), 0.5 * m)) << angle;
        EXPECT_TRUE(near(qr.dec.finder2.gridPoint, modulePoint(6, n - 7), 0.5 * m)) << angle;
        // The grid of a clean symbol finds every alignment pattern.
        ASSERT_EQ(qr.dec.gridCount, 3);
        for (uint32_t e = 0; e < qr.dec.grid.count; ++e) {
            const QRCODE_AP_DESCR& g = qr.dec.grid[e];
            EXPECT_EQ(g.found, 1) << "entry " << e << " angle " << angle;
            EXPECT_TRUE(near(g.position, modulePoint(g.column, g.row), 0.5 * m)) << "entry " << e << " angle " << angle;
        }
    }
}

// The row scan tests the time budget once per row, the candidate pass once per triple:
// with a clock that runs 1 ms per reading a budget of 5 ms stops the search early.
TEST(QrDriver, TimeBudgetEndsTheSearch) {
    const int m = 4;
    qvtest::Image lattice(300, 300, 255);
    for (int cy = 0; cy + 7 * m < 300; cy += 9 * m)
        for (int cx = 0; cx + 7 * m < 300; cx += 9 * m)
            for (int y = 0; y < 7 * m; ++y)
                for (int x = 0; x < 7 * m; ++x) {
                    const int mx = x / m, my = y / m;
                    const int ring = std::min(std::min(mx, my), std::min(6 - mx, 6 - my));
                    lattice.at(cx + x, cy + y) = ring == 1 ? 255 : 0;
                }
    int64_t readings = 0;
    Qr qr;
    qr.SetImage(lattice);
    qr.settings.timeLimitMs = 5;
    qr.clock = [&readings]() { return 1000 * readings++; };
    qr.Decode();
    EXPECT_LE(readings, 12);
    EXPECT_EQ(qr.results.count, 0u);
}

// Finders verified one by one (each twice) and then put together by the candidate pass.
TEST(QrCandidates, TriplesOfVerifiedFindersDecode) {
    for (int angle : {0, 90, 200, 333}) {
        qvtest::RenderOptions o;
        o.moduleSize = 4;
        o.quietZone = 5;
        o.option1 = 2;
        o.option2 = 3;
        const qvtest::Rendered r = qvtest::Render(BARCODE_QRCODE, "CANDIDATE PASS", o);
        ASSERT_TRUE(r.error.empty());
        const qvtest::Image img = qvtest::Rotate(r.image, angle);
        Qr qr;
        qr.SetImage(img);
        const double m = 4, n = 29;
        const double centres[3][2] = {{3.5, 3.5}, {n - 3.5, 3.5}, {3.5, n - 3.5}};
        for (int repeat = 0; repeat < 2; ++repeat) {
            for (const auto& c : centres) {
                const qvtest::Point p = qvtest::RotatedPoint(
                    r.image, angle, {r.corners[0].x + c[0] * m + repeat * 0.3, r.corners[0].y + c[1] * m});
                qr.dec.ComputeRowThresholds(int(p.y), 0, img.width - 1);
                qr.dec.finderPolarity = 0;
                QRCODE_FP_DESCR f;
                BD_RPOINT centre;
                centre.x = p.x;
                centre.y = p.y;
                const double reach = 5.3 * m;
                EXPECT_TRUE(qr.dec.VerifyFinderPattern(f, centre, nullptr, m, p.x - reach, p.x + reach, p.y - reach,
                                                   p.y + reach))
                    << "angle " << angle;
            }
        }
        ASSERT_EQ(qr.dec.candidates.count, 6u);
        qr.dec.DecodeFromCandidates();
        EXPECT_EQ(qr.dec.candidates.count, 3u) << "angle " << angle;  // duplicates merged
        ASSERT_EQ(qr.results.count, 1u) << "angle " << angle;
        EXPECT_EQ(qr.results[0].type, 0x40000000u);
        const bdvector<unsigned char>& data = qr.results[0].data;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data), data.count), "CANDIDATE PASS");
    }
}

}  // namespace
