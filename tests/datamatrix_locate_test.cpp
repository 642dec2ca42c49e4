// Data Matrix location stages on their own: row segments, row contrast, side coverage and
// merging, L candidates, the gap histogram, the size list, sampling of degenerate regions,
// the size gate and the time budget of the row scan.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <zint.h>

#include "DataMatrixDecoder.h"
#include "Harness.h"
#include "Result.h"
#include "FamilyRig.h"

namespace {

// A Data Matrix decoder on the family rig, with a plain image to draw on and settings for
// dark-on-light symbols, one result.
struct DmFixture : qvtest::FamilyRig<CDataMatrixDecoder> {
    DmFixture(int width, int height, unsigned char fill = 255) {
        settings.typeMask = TYPE_DATAMATRIX;
        settings.maxDataMatrixResults = 1;
        settings.dataMatrixPolarity = 1;
        SetImage(width, height, fill);
    }
    unsigned char& at(int x, int y) { return At(x, y); }
    void Fill(int x0, int y0, int x1, int y1, unsigned char v) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) at(x, y) = v;
    }
};

EDGEDESCR2D Side(double x0, double y0, double x1, double y1, unsigned char polarity) {
    EDGEDESCR2D s;
    s.start.x = x0;
    s.start.y = y0;
    s.end.x = x1;
    s.end.y = y1;
    s.length = std::hypot(x1 - x0, y1 - y0);
    s.line.FromPoints(s.start, s.end);
    s.polarity = polarity;
    return s;
}

TEST(DataMatrixFinder, SplitRowIntoOverlappingSegments) {
    struct Case {
        int width, count, length;
    };
    const Case cases[] = {{640, 10, 64}, {100, 3, 34}, {40, 1, 40}, {1500, 25, 60}, {1501, 15, 101}, {119, 3, 40}};
    for (const Case& c : cases) {
        int count = 0, length = 0;
        CDataMatrixDecoder::SplitRow(&count, &length, c.width);
        EXPECT_EQ(count, c.count) << c.width;
        EXPECT_EQ(length, c.length) << c.width;
    }
    // 100 pixels: 0-33, 26-67, 60-99, each overlapping the last by a quarter length.
    const int expected[3][2] = {{0, 33}, {26, 67}, {60, 99}};
    for (int i = 0; i < 3; ++i) {
        int from = -1, to = -1;
        CDataMatrixDecoder::RowSegment(&from, &to, i, 3, 34, 100);
        EXPECT_EQ(from, expected[i][0]);
        EXPECT_EQ(to, expected[i][1]);
    }
}

TEST(DataMatrixFinder, RowContrastAndLevel) {
    DmFixture f(60, 30);
    f.Fill(0, 10, 60, 11, 40);
    f.Fill(20, 10, 30, 11, 80);
    f.Fill(0, 12, 30, 13, 0);
    unsigned char contrast = 0, level = 0;
    f.dec.MeasureRowContrast(&contrast, &level, 10, 0, 59);
    EXPECT_EQ(contrast, 15);  // (80 - 40) / 5 is below 10
    EXPECT_EQ(level, 60);
    f.dec.MeasureRowContrast(&contrast, &level, 12, 0, 59);
    EXPECT_EQ(contrast, 51);
    EXPECT_EQ(level, 127);
    f.image.kind = IMAGE_KIND_TWOLEVEL;
    f.dec.MeasureRowContrast(&contrast, &level, 10, 0, 59);
    EXPECT_EQ(contrast, 50);
    EXPECT_EQ(level, 127);
    EXPECT_EQ(f.dec.rowStats.min, 0);
    EXPECT_EQ(f.dec.rowStats.max, 255);
}

TEST(DataMatrixFinder, SeedsCoveredByATracedSide) {
    DmFixture f(200, 200);
    bdvector<EDGEDESCR2D> sides;
    sides.Add(Side(50, 10, 50, 90, 0));
    struct Case {
        int x, y;
        unsigned char polarity;
        uint32_t tolerance;
        bool covered;
    };
    const Case cases[] = {{53, 50, 0, 1, true},  {53, 50, 0, 0, false}, {51, 50, 0, 0, true}, {51, 50, 1, 0, false},
                          {51, 50, 1, 1, false}, {50, 93, 0, 1, true},  {50, 95, 0, 1, false}, {54, 50, 0, 1, false},
                          {50, 6, 0, 1, true},   {51, 92, 0, 2, true}};
    for (const Case& c : cases) {
        f.settings.dataMatrixTolerance = c.tolerance;
        EDGEPOINT seed;
        seed.point.x = c.x;
        seed.point.y = c.y;
        seed.polarity = c.polarity;
        EXPECT_EQ(f.dec.IsEdgePointCovered(seed, sides), c.covered)
            << "(" << c.x << ", " << c.y << ") polarity " << int(c.polarity) << " tolerance " << c.tolerance;
    }
}

TEST(DataMatrixFinder, CollinearPiecesMergeToTheirOutermostEnds) {
    DmFixture f(200, 200);
    // Vertical pieces, ends ordered by y; then horizontal ones, ordered by x.
    bdvector<EDGEDESCR2D> list;
    list.Add(Side(50, 10, 50, 40, 0));
    EDGEDESCR2D piece = Side(50.5, 45, 50.5, 90, 0);
    ASSERT_TRUE(f.dec.MergeSide(piece, list, true));
    ASSERT_EQ(list.count, 1u);
    EXPECT_NEAR(list[0].start.y, 10, 0.01);
    EXPECT_NEAR(list[0].end.y, 90, 0.01);
    EXPECT_NEAR(list[0].length, 80, 0.01);
    EXPECT_NEAR(piece.start.y, 10, 0.01);  // the side merged holds the result too
    // Another polarity, or a parallel edge 5 pixels away, stays apart.
    EDGEDESCR2D other = Side(50, 100, 50, 150, 1);
    EXPECT_FALSE(f.dec.MergeSide(other, list, true));
    EDGEDESCR2D beside = Side(55, 20, 55, 80, 0);
    EXPECT_FALSE(f.dec.MergeSide(beside, list, true));

    const EDGEDESCR2D a = Side(100, 30, 60, 30.4, 1), b = Side(140, 30.2, 104, 30, 1);
    const EDGEDESCR2D r = f.dec.RefitSides(a, b, false);
    EXPECT_NEAR(r.start.x, 60, 0.05);
    EXPECT_NEAR(r.end.x, 140, 0.05);
    EXPECT_LT(r.start.x, r.end.x);
    EXPECT_EQ(r.polarity, 1);
    EXPECT_TRUE(f.dec.AreSidesCollinear(Side(60, 30, 100, 30, 1), Side(104, 30, 140, 30, 1), 0, 0));
    EXPECT_FALSE(f.dec.AreSidesCollinear(Side(60, 30, 100, 30, 1), Side(110, 30, 140, 30, 1), 0, 0));
}

TEST(DataMatrixFinder, LCandidatesNeedANearRightAngleAndComparableSides) {
    DmFixture f(300, 300);
    const EDGEDESCR2D left = Side(50, 10, 50, 94, 0);  // falling: light to dark along the row
    BD_DM_REGION out;
    // The bottom side of a dark-on-light symbol: rising going down.
    ASSERT_TRUE(f.dec.MakeLCandidate(&out, left, Side(50, 94, 134, 94, 1)));
    EXPECT_EQ(out.darkOnLight, 1);
    EXPECT_DOUBLE_EQ(out.end1.y, 10);
    EXPECT_DOUBLE_EQ(out.end2.x, 134);
    EXPECT_DOUBLE_EQ(out.side2.start.x, 50);
    // The same polarities would put the modules on the other side.
    EXPECT_FALSE(f.dec.MakeLCandidate(nullptr, left, Side(50, 94, 134, 94, 0)));
    // Length ratios: 84 / 20 = 4.2 is refused, 84 / 21 = 4 taken.
    EXPECT_FALSE(f.dec.MakeLCandidate(nullptr, left, Side(50, 94, 70, 94, 1)));
    EXPECT_TRUE(f.dec.MakeLCandidate(nullptr, left, Side(50, 94, 71, 94, 1)));
    // Angles: 76 degrees apart is refused, 77 taken.
    for (double degrees : {76.0, 77.0, 103.0, 104.0}) {
        EDGEDESCR2D bottom = Side(50, 94, 134, 94, 1);
        bottom.line.angleDeg = left.line.angleDeg - degrees;
        EXPECT_EQ(f.dec.MakeLCandidate(nullptr, left, bottom), degrees > 76 && degrees < 104) << degrees;
    }
    // Ends farther apart than 0.3 of the shorter side do not meet.
    EXPECT_FALSE(f.dec.MakeLCandidate(nullptr, left, Side(80, 94, 164, 94, 1)));
}

TEST(DataMatrixClock, GapHistogramPeaksAtBothEnds) {
    struct Case {
        std::vector<double> positions;
        bool counted;
        uint16_t count;
        double centre;
    };
    // Gaps of 1.5 fall into bin 0, 2.5 into bin 1, 59.9 into 29, 57 into 28; 60 and more count nowhere.
    const Case cases[] = {
        {{0, 1.5, 3, 4.5, 7}, true, 4, 1.5},
        {{0, 59.9, 119.8, 176.8}, true, 3, 58.333333333333336},
        {{0, 60, 130}, false, 0, 0},
        {{0, 59.9, 130}, true, 1, 59},
        {{5}, false, 0, 0},
    };
    for (const Case& c : cases) {
        bdvector<DM_CLOCKTRANSITION> transitions;
        for (double p : c.positions) {
            DM_CLOCKTRANSITION t;
            t.position = p;
            transitions.Add(t);
        }
        bdvector<uint16_t> histogram;
        histogram.Allocate(30);  // exactly the 30 bins: a neighbour outside them is a read past the array
        const double scale = CDataMatrixDecoder::BuildGapHistogram(histogram, transitions);
        ASSERT_EQ(histogram.count, 30u);
        EXPECT_EQ(scale, c.counted ? 0.5 : 0.0);
        uint16_t count = 0;
        double centre = 0;
        const bool peak = CDataMatrixDecoder::HistogramPeak(&count, &centre, histogram, 0.5);
        EXPECT_EQ(peak, c.counted);
        if (!peak) continue;
        EXPECT_EQ(count, c.count);
        EXPECT_NEAR(centre, c.centre, 1e-9);
    }
}

TEST(DataMatrixClock, SymbolSizeLists) {
    struct Case {
        double count2, count1;  // module counts along clock sides 2 and 1
        unsigned char square, transposed;
        bool ok;
        std::vector<int> formats;
    };
    const Case cases[] = {
        {11, 11, 1, 0, true, {0, 1}},       // two equal distances: the smaller size first
        {10, 10, 1, 0, true, {0}},          // exact
        {20, 27, 1, 0, true, {5, 4, 6}},    // 20 x 20, 22 x 22 and 24 x 24 all 7 away
        {20, 28, 1, 0, false, {}},          // counts 8 apart on a square
        {154, 154, 1, 0, true, {23, 22}},
        {155, 150, 1, 0, false, {}},
        {12, 26, 0, 0, true, {26}},         // 12 x 26 upright
        {26, 12, 0, 1, true, {26}},         // the same mirror-imaged
        {5, 7, 0, 0, true, {24, 25}},
        {5, 6, 0, 0, false, {}},            // count1 starts at 7, count2 at 5
        {4, 18, 0, 0, false, {}},
        {8, 20, 0, 0, true, {24, 25}},
        {16, 40, 0, 0, true, {28, 27, 29}},
    };
    for (const Case& c : cases) {
        BD_DM_REGION R;
        R.clockLength2 = c.count2 * 3;
        R.clockLength1 = c.count1 * 3;
        R.square = c.square;
        R.transposed = c.transposed;
        BD_DM_CLOCKSIDE C2, C1;
        C2.moduleSize = 3;
        C1.moduleSize = 3;
        bdvector<BD_DM_FORMAT> formats;
        EXPECT_EQ(CDataMatrixDecoder::ListSymbolSizes(formats, R, C2, C1), c.ok) << c.count2 << " x " << c.count1;
        if (!c.ok) continue;
        std::vector<int> got(formats.begin(), formats.end());
        EXPECT_EQ(got, c.formats) << c.count2 << " x " << c.count1;
    }
}

// Corners on one line: the transforms degenerate, no result is made, and every sample point
// is tested against the image (the image is exactly its pixels, so a stray read is seen).
TEST(DataMatrixSampling, CollinearCornersReadNothingAndStayInsideTheImage) {
    DmFixture f(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) f.at(x, y) = ((x / 3 + y / 3) & 1) ? 0 : 255;
    struct Case {
        double pts[4][2];  // end1, farCorner, end2, corner
    };
    const Case cases[] = {
        {{{-30, 10}, {10, 10}, {50, 10}, {90, 10}}},
        {{{0, 0}, {10, 0}, {20, 0}, {10, 0}}},  // a flat parallelogram: an affine map onto a line
        {{{5, 5}, {5, 5}, {5, 5}, {5, 5}}},
        {{{-100, -100}, {0, 0}, {39.5, 39.5}, {200, 200}}},
    };
    for (const Case& c : cases)
        for (double moduleSize : {3.0, 8.0, 12.0})
            for (int format : {0, 15, 23, 26}) {
                BD_DM_REGION R;
                R.end1 = {c.pts[0][0], c.pts[0][1]};
                R.farCorner = {c.pts[1][0], c.pts[1][1]};
                R.end2 = {c.pts[2][0], c.pts[2][1]};
                R.corner = {c.pts[3][0], c.pts[3][1]};
                R.darkOnLight = 1;
                R.square = format < 24 ? 1 : 0;
                R.moduleSize = moduleSize;
                R.threshold = R.clockThreshold1 = R.clockThreshold2 = 128;
                R.formats.Add(format);
                EXPECT_NE(f.dec.DecodeRegion(R), 0) << "size " << format << " module " << moduleSize;
                EXPECT_EQ(f.results.count, 0u);
                EXPECT_EQ(f.dec.modules.count,
                          uint32_t(DM_SIZE_TABLE[format].mappingRows) * DM_SIZE_TABLE[format].mappingCols);
            }
}

// Points that are not numbers, or far away, read as outside whatever the module size.
TEST(DataMatrixSampling, ModulesOutsideTheImageReadAsBackground) {
    DmFixture f(30, 30, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double points[][2] = {{nan, 5}, {5, nan}, {1e6, 1e6}, {-0.5, 5}, {30, 5}, {5, 30}, {-1e300, 3}};
    for (double moduleSize : {2.0, 8.0, 12.0})
        for (const auto& p : points)
            for (bool wantLight : {false, true})
                EXPECT_FALSE(f.dec.SampleModule(128, wantLight, p[0], p[1], moduleSize))
                    << p[0] << ", " << p[1] << " module " << moduleSize;
    EXPECT_TRUE(f.dec.SampleModule(128, false, 5, 5, 2.0));
}

// Images lower or narrower than 22 pixels are not searched at all.
TEST(DataMatrixDriver, ImagesBelow22PixelsAreNotSearched) {
    struct Case {
        int width, height;
        int status;
    };
    const Case cases[] = {{100, 21, 1}, {21, 100, 1}, {100, 22, DM_STATUS_NOTHING}, {22, 22, DM_STATUS_NOTHING}};
    for (const Case& c : cases) {
        DmFixture f(c.width, c.height);
        f.Decode();
        EXPECT_EQ(f.dec.GetStatus(), c.status) << c.width << " x " << c.height;
        EXPECT_EQ(f.results.count, 0u);
    }
    // A maximum of 0 switches the family off.
    DmFixture off(100, 100);
    off.settings.maxDataMatrixResults = 0;
    off.Decode();
    EXPECT_EQ(off.dec.GetStatus(), 1);
}

// A row of L shapes, each a solid left and bottom side without clock sides: every one
// gives seeds, sides, partner probes and a candidate. The budget is asked before each
// seed's trace and partner search and before each candidate, so with a clock that is past
// the budget from its second reading on, no partner side is found and no candidate read.
TEST(DataMatrixScan, RowOfLShapesStopsWhenTheBudgetIsSpent) {
    const int W = 2000, H = 64;
    auto build = [&](DmFixture& f) {
        for (int x0 = 10; x0 + 50 < W; x0 += 60) {
            f.Fill(x0, 10, x0 + 4, 54, 0);
            f.Fill(x0, 50, x0 + 44, 54, 0);
        }
    };
    {
        // Within the budget all along: partner sides are found and candidates tried.
        DmFixture f(W, H);
        build(f);
        f.settings.timeLimitMs = 1000;
        f.settings.typeMask |= TYPE_LOCATED_DATAMATRIX;
        f.clock = [] { return int64_t(0); };
        f.Decode();
        EXPECT_GT(f.dec.partnerSides.count, 0u);
        EXPECT_EQ(f.dec.GetStatus(), DM_STATUS_NO_CLOCK);
    }
    DmFixture f(W, H);
    build(f);
    f.settings.timeLimitMs = 1000;
    f.settings.typeMask |= TYPE_LOCATED_DATAMATRIX;
    long reads = 0;
    f.clock = [&] { return ++reads == 1 ? int64_t(0) : int64_t(2000000000); };
    f.Decode();
    EXPECT_EQ(f.dec.partnerSides.count, 0u);
    EXPECT_EQ(f.dec.GetStatus(), DM_STATUS_NOTHING);
    EXPECT_EQ(f.results.count, 0u);
    EXPECT_LE(reads, 3);
}

// A side broken into pieces grows piece by piece to the end of its edge beyond the end
// it is extended from, and stops there.
TEST(DataMatrixScan, ExtendSideFollowsABrokenEdgeToItsEnd) {
    DmFixture f(400, 100);
    f.Fill(20, 20, 381, 50, 0);  // a dark block: its lower edge runs from x 20 to 380 at y 50
    for (int x = 70; x < 380; x += 50) f.Fill(x, 44, x + 4, 50, 255);  // notches break it
    f.dec.edgeThreshold = 20;
    for (bool beyondEnd : {true, false}) {
        EDGEDESCR2D p = Side(130, 49.5, 160, 49.5, 1);  // on the piece 124 to 169; rising downward
        f.dec.partnerSides.count = 0;
        f.dec.ExtendSide(p, beyondEnd);
        EXPECT_NEAR(p.start.x, beyondEnd ? 124 : 20, 3) << beyondEnd;
        // The last piece, 374 to 380, is too short to trace.
        EXPECT_NEAR(p.end.x, beyondEnd ? 369 : 169, 3) << beyondEnd;
        EXPECT_NEAR(p.start.y, 49.5, 1);
        EXPECT_NEAR(p.end.y, 49.5, 1);
    }
}

// A symbol found but not read is reported and painted white once the scan has run out of
// rows; a scan that ends on the time budget keeps the report and paints nothing.
TEST(DataMatrixScan, LocatedOnlyEntriesArePaintedOnlyAfterTheLastRow) {
    qvtest::RenderOptions o;
    o.moduleSize = 5;
    o.quietZone = 5;
    o.option2 = 10;
    const qvtest::Rendered r = qvtest::Render(BARCODE_DATAMATRIX, "located only", o);
    ASSERT_TRUE(r.error.empty());
    for (bool timeOut : {false, true}) {
        DmFixture f(r.image.width, r.image.height);
        f.SetImage(r.image);
        // The data area overwritten: rows and columns 2 to 29 of the 32 x 32 symbol.
        for (int y = 25 + 10; y < 25 + 150; ++y)
            for (int x = 25 + 10; x < 25 + 150; ++x) f.at(x, y) = ((x / 5) * 7 + (y / 5) * 3) % 5 < 2 ? 0 : 255;
        f.settings.typeMask |= TYPE_LOCATED_DATAMATRIX;
        f.settings.timeLimitMs = 1000;
        f.clock = [&] { return timeOut && f.results.count > 0 ? int64_t(2000000000) : int64_t(0); };
        f.Decode();
        ASSERT_EQ(f.results.count, 1u) << timeOut;
        EXPECT_EQ(f.results[0].type, uint32_t(TYPE_LOCATED_DATAMATRIX));
        EXPECT_EQ(f.results[0].quality, 0);
        long dark = 0;
        for (int y = 30; y < 170; ++y)
            for (int x = 30; x < 170; ++x) dark += f.at(x, y) < 128;
        if (timeOut) {
            EXPECT_GT(dark, 1000);
        } else {
            EXPECT_EQ(dark, 0);
        }
    }
}

}  // namespace
