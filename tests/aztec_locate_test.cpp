// Aztec location stages on their own: the bullseye patterns, the column check, the row
// scan's lists and time budget, the row steps and the reference grid's starting points.
#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "AztecCodeDecoder.h"
#include "FamilyRig.h"
#include "Harness.h"

namespace {

// An Aztec decoder on its own rig, with an image and settings of the test's choosing.
struct Aztec : qvtest::FamilyRig<CAztecCodeDecoder> {
    Aztec() {
        settings.typeMask = TYPE_AZTEC;
        settings.polarityMode = 1;
    }
};

// A square bullseye of `rings` rings (dark at even Chebyshev distance from the centre
// module) of module size m centred at (cx, cy), then a dark border of `border` modules.
void PaintBullseye(qvtest::Image& img, int cx, int cy, int m, int rings, int border) {
    const int reach = rings + border;
    for (int y = -reach * m - m / 2; y <= reach * m + m / 2; ++y)
        for (int x = -reach * m - m / 2; x <= reach * m + m / 2; ++x) {
            const int rx = int(std::lround(double(x) / m)), ry = int(std::lround(double(y) / m));
            const int ring = std::max(std::abs(rx), std::abs(ry));
            const bool dark = ring > rings || ring % 2 == 0;
            const int px = cx + x, py = cy + y;
            if (px >= 0 && py >= 0 && px < img.width && py < img.height) img.at(px, py) = dark ? 0 : 255;
        }
}

// The column check at large modules: the centre pattern ends on the last transition of
// the column (the dark ring beyond the bullseye reaches past the column's ends) and is
// still accepted; the row moves to the centre; a row too far away is refused.
TEST(AztecColumn, PatternEndingOnTheLastTransitionIsAccepted) {
    struct Case {
        bool compact;
        int module;
        int rowOffset;  // start row relative to the centre, in pixels
        bool accepted;
    };
    const Case cases[] = {{true, 8, 0, true},   {true, 12, 5, true},  {true, 8, -9, true},
                          {true, 8, 13, false}, {false, 8, 0, true},  {false, 10, -6, true},
                          {false, 8, 12, false}};
    for (const Case& c : cases) {
        const int rings = c.compact ? 4 : 6, size = 40 * c.module;
        qvtest::Image img(size, size, 255);
        const int centre = size / 2;
        PaintBullseye(img, centre, centre, c.module, rings, 3);
        Aztec a;
        a.SetImage(img);
        a.dec.midLevel = 127;
        a.dec.darkPolarity = 0;
        BD_POINT point;
        point.x = centre;
        point.y = centre + c.rowOffset;
        const bool ok = c.compact ? a.dec.CheckCompactColumn(point, c.module) : a.dec.CheckFullColumn(point, c.module);
        EXPECT_EQ(ok, c.accepted) << (c.compact ? "compact" : "full") << " module " << c.module << " offset "
                                  << c.rowOffset;
        if (ok) {
            EXPECT_LE(std::abs(point.y - centre), 1);
        }
    }
}

// The four row patterns by their transition positions (module 4 from x = 100), the
// polarity rule and the extent that must fit in the image.
TEST(AztecPatterns, RowPatternsPolarityAndExtent) {
    auto list = [](const std::vector<double>& gaps, unsigned char firstPolarity) {
        bdvector<EDGEDESCR1> l;
        double x = 100;
        for (size_t i = 0; i <= gaps.size(); ++i) {
            EDGEDESCR1 e;
            e.position = x;
            e.polarity = (unsigned char)((firstPolarity + i) % 2);
            l.Add(e);
            if (i < gaps.size()) x += 4 * gaps[i];
        }
        return l;
    };
    const std::vector<double> fullRing = {1, 1, 1, 1, 3, 1, 1, 1, 1};
    const std::vector<double> fullCentre = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const std::vector<double> compactRing = {1, 1, 3, 1, 1};
    const std::vector<double> compactCentre = {1, 1, 1, 1, 1, 1, 1};
    const std::vector<double> unevenCentre = {1, 1, 1, 1.7, 1, 1, 0.3};
    enum { FULL_RING, FULL_CENTRE, COMPACT_RING, COMPACT_CENTRE };
    struct Case {
        const std::vector<double>* gaps;
        unsigned char polarity;
        uint32_t polarityMode;
        int imageSize;
        bool expected[4];
    };
    // The patterns overlap: the first 10 transitions of a full-range centre crossing hold
    // the ring pattern and its first 8 the compact centre; the search order decides.
    const Case cases[] = {
        {&fullRing, 1, 1, 400, {true, false, false, false}},
        {&fullCentre, 1, 1, 400, {true, true, false, true}},
        {&compactRing, 1, 1, 400, {false, false, true, false}},
        {&compactCentre, 1, 1, 400, {false, false, false, true}},
        {&compactCentre, 0, 1, 400, {false, false, false, false}},  // light on dark, mode 1
        {&compactCentre, 0, 2, 400, {false, false, false, true}},
        {&compactCentre, 1, 2, 400, {false, false, false, false}},
        {&fullCentre, 0, 0, 400, {true, true, false, true}},
        {&fullCentre, 1, 3, 400, {true, true, false, true}},
        {&unevenCentre, 1, 1, 400, {false, false, false, false}},
        {&fullCentre, 1, 1, 55, {true, false, false, true}},        // 14 modules of 4 do not fit in 55
        {&fullCentre, 1, 1, 56, {true, true, false, true}},
        {&compactCentre, 1, 1, 43, {false, false, false, false}},   // 11 modules of 4 in 43
        {&compactCentre, 1, 1, 44, {false, false, false, true}},
    };
    for (const Case& c : cases) {
        Aztec a;
        a.SetImage(qvtest::Image(c.imageSize < 300 ? 300 : c.imageSize, c.imageSize, 255));
        a.settings.polarityMode = c.polarityMode;
        const bdvector<EDGEDESCR1> l = list(*c.gaps, c.polarity);
        const bool got[4] = {a.dec.IsFullRingPattern(l, 0), a.dec.IsFullCentrePattern(l, 0), a.dec.IsCompactRingPattern(l, 0),
                             a.dec.IsCompactCentrePattern(l, 0)};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(got[k], c.expected[k]) << "case " << (&c - cases) << " pattern " << k;
        // A pattern whose last transition lies beyond the list fails at once.
        EXPECT_FALSE(a.dec.IsCompactCentrePattern(l, l.count - 7));
    }
}

// The outline fit may label the core corners either way round: from every one of the
// eight labellings it can give (corners 0 and 1 on one side, 2 beside 0, 3 beside 1), the
// orientation, the mode message and the symbol corners come out the same.
TEST(AztecOrientation, EveryLabellingOfTheCoreCorners) {
    for (int size : {2, 7}) {
        qvtest::RenderOptions o;
        o.moduleSize = 5;
        o.quietZone = 4;
        o.option2 = size;
        const qvtest::Rendered r = qvtest::Render(BARCODE_AZTEC, "ORIENTATION", o);
        ASSERT_TRUE(r.error.empty());
        for (int angle : {0, 90, 180, 270}) {
            const qvtest::Image img = qvtest::Rotate(r.image, angle);
            qvtest::Point expected[4];
            qvtest::RotateCorners(r.image, angle, r.corners, expected);
            Aztec a;
            a.SetImage(img);
            ASSERT_TRUE(a.dec.FindBullseye(img.height / 2)) << "size " << size << " at " << angle;
            // The fitted corners in their cyclic order around the square.
            const BD_RPOINT ring[4] = {a.dec.coreCorners[0], a.dec.coreCorners[1], a.dec.coreCorners[3], a.dec.coreCorners[2]};
            const double side = size <= 4 ? 7 : 11;
            for (int start = 0; start < 4; ++start)
                for (int turn : {1, 3}) {
                    const std::string what = "size " + std::to_string(size) + " at " + std::to_string(angle) +
                                             ", labelling " + std::to_string(start) + "/" + std::to_string(turn);
                    a.dec.coreCorners[0] = ring[start];
                    a.dec.coreCorners[1] = ring[(start + turn) % 4];
                    a.dec.coreCorners[3] = ring[(start + 2 * turn) % 4];
                    a.dec.coreCorners[2] = ring[(start + 3 * turn) % 4];
                    a.dec.moduleEstimate = (PointDistance(ring[0], ring[1]) + PointDistance(ring[2], ring[3])) / 2 / side;
                    ASSERT_TRUE(a.dec.CheckOrientation()) << what;
                    ASSERT_TRUE(size <= 4 ? a.dec.ReadCompactModeMessage() : a.dec.ReadFullModeMessage()) << what;
                    EXPECT_EQ(a.dec.layers, size <= 4 ? size : size - 4) << what;
                    a.dec.ComputeSymbolCorners(size <= 4);
                    // Upper left, upper right, lower right, lower left against TL, TR, BR, BL.
                    const int order[4] = {0, 1, 3, 2};
                    for (int k = 0; k < 4; ++k)
                        EXPECT_LE(std::hypot(a.dec.symbolCorners[k].x - expected[order[k]].x,
                                             a.dec.symbolCorners[k].y - expected[order[k]].y),
                                  5)
                            << what << ", corner " << k;
                }
        }
    }
}

// Groups of vertical stripes along the scanned rows, each a compact centre crossing (nine
// modules, dark at the even ones) whose column check fails, of module sizes 2, 3, 4, ...;
// the groups lie 200 pixels apart, too far for a pattern across two groups. The length of
// the column profile left behind tells which candidate was verified last: columnLengths
// receives that length for each candidate on the given row.
qvtest::Image StripeCandidates(int count, int height, int row, std::vector<uint32_t>* columnLengths) {
    const int gap = 200;
    int width = gap;
    for (int j = 0; j < count; ++j) width += 9 * (2 + j) + gap;
    qvtest::Image img(width, height, 255);
    int x = gap;
    for (int j = 0; j < count; ++j) {
        const int m = 2 + j;
        for (int k = 0; k < 9; k += 2)
            for (int y = 0; y < height; ++y)
                for (int i = 0; i < m; ++i) img.at(x + k * m + i, y) = 0;
        x += 9 * m + gap;
        const int top = std::max(0, int(std::lround(row - 5.0 * m - 2))), bottom = int(std::lround(row + 5.0 * m + 2));
        columnLengths->push_back(uint32_t(std::min(bottom, height - 1) - top + 1));
    }
    return img;
}

// Every candidate of a row is verified in turn, each with a column list of its own, and
// a real symbol after them on the same row is still found.
TEST(AztecRowScan, FailedCandidatesLeaveTheRowListIntact) {
    std::vector<uint32_t> lengths;
    const int height = 28;  // only row 14 is scanned
    qvtest::Image stripes = StripeCandidates(4, height, 14, &lengths);
    qvtest::RenderOptions o;
    o.moduleSize = 1;
    o.quietZone = 6;
    o.option2 = 1;
    const qvtest::Rendered symbol = qvtest::Render(BARCODE_AZTEC, "ROW", o);
    ASSERT_TRUE(symbol.error.empty());
    qvtest::Image canvas(stripes.width + symbol.image.width, height, 255);
    qvtest::Place(canvas, stripes, 0, 0);
    qvtest::Place(canvas, symbol.image, stripes.width, 1);
    const DW_DECODEPARAMS params = [] {
        DW_DECODEPARAMS p = qvtest::DefaultParams();
        p.typeMask = TYPE_AZTEC;
        return p;
    }();
    const auto res = qvtest::DecodeImage(canvas, &params);
    ASSERT_EQ(res.size(), 1u);
    EXPECT_EQ(res[0].text, "ROW");
}

// The budget is asked before every candidate's verification: a clock within the budget at
// its first reading (the row check) and past it from then on verifies no more than one
// candidate of the row; without the clock every candidate is verified.
TEST(AztecRowScan, CandidatesStopWhenTheBudgetIsSpent) {
    std::vector<uint32_t> first, last;
    const int height = 240;
    // Rows 120, 122, 118, ... 226, 14: the first and the last row scanned.
    const qvtest::Image img = StripeCandidates(20, height, 120, &first);
    StripeCandidates(20, height, 14, &last);
    Aztec a;
    a.SetImage(img);
    a.settings.timeLimitMs = 1000;
    long reads = 0;
    const QV_CLOCKSEAM seam = [&] { return ++reads == 1 ? int64_t(0) : int64_t(2000000000); };
    a.clock = seam;
    a.Decode();
    EXPECT_TRUE(a.bytes.count == 0 || a.bytes.count == first.front()) << a.bytes.count;
    EXPECT_EQ(a.results.count, 0u);

    Aztec b;
    b.SetImage(img);
    b.settings.timeLimitMs = 1000;
    const QV_CLOCKSEAM never = [] { return int64_t(0); };
    b.clock = never;
    b.Decode();
    EXPECT_EQ(b.bytes.count, last.back());
}

// Row steps by image height and aztecScanMode.
TEST(AztecRowScan, RowSteps) {
    struct Case {
        int height;
        uint32_t mode;
        int step;
    };
    const Case cases[] = {{399, 0, 2},  {400, 0, 4},  {799, 0, 4},  {800, 0, 6},  {1199, 0, 6}, {1200, 0, 9},
                          {399, 1, 3},  {400, 1, 5},  {800, 1, 6},  {1200, 1, 9}, {399, 2, 1},  {1200, 2, 1},
                          {399, 7, 2},  {1200, 7, 9}};
    for (const Case& c : cases) {
        Aztec a;
        a.SetImage(qvtest::Image(30, c.height, 255));
        a.settings.aztecScanMode = c.mode;
        EXPECT_EQ(a.dec.GetRowStep(), c.step) << c.height << " mode " << c.mode;
    }
}

// Every grid point starts from its place through the core transform with the centre's
// thresholds and module size, whatever an earlier symbol left in the list: on a blank
// image no point is located, and none keeps an old value.
TEST(AztecGrid, PointsThatAreNeverLocatedKeepTheirPrediction) {
    Aztec a;
    a.SetImage(qvtest::Image(400, 400, 255));
    a.dec.darkPolarity = 0;
    a.dec.gridLines = 5;
    auto run = [&a](double module, double originX, double originY, int level) {
        // Core-square coordinates to the image: scaled and shifted.
        const BD_RPOINT square[4] = {{0, 0}, {11, 0}, {11, 11}, {0, 11}};
        BD_RPOINT image[4];
        for (int i = 0; i < 4; ++i) {
            image[i].x = originX + module * square[i].x;
            image[i].y = originY + module * square[i].y;
        }
        a.dec.modeTransform.QuadToQuad(square, image);
        a.dec.centre.x = originX + 5.5 * module;
        a.dec.centre.y = originY + 5.5 * module;
        a.dec.centreLevel = level;
        a.dec.contrastThreshold = 20;
        a.dec.moduleSize = module;
        a.dec.FindReferenceGrid();
    };
    run(3, 150, 140, 90);   // an earlier symbol's values
    run(4, 178, 180, 120);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            const AZTECCODE_ALIGN_POINT& p = a.dec.GridPoint(r, c);
            if (r == 2 && c == 2) {
                EXPECT_EQ(p.found, 1);
                continue;
            }
            EXPECT_EQ(p.found, 0) << r << ", " << c;
            EXPECT_NEAR(p.x, 178 + 4 * (5.5 + 16 * (c - 2)), 1e-6) << r << ", " << c;
            EXPECT_NEAR(p.y, 180 + 4 * (5.5 + 16 * (r - 2)), 1e-6) << r << ", " << c;
            EXPECT_EQ(p.greyThreshold, 120) << r << ", " << c;
            EXPECT_EQ(p.contrastThreshold, 20) << r << ", " << c;
            EXPECT_EQ(p.moduleSize1, 4) << r << ", " << c;
            EXPECT_EQ(p.moduleSize2, 4) << r << ", " << c;
        }
}

// Symbols without a quiet zone whose outermost grid lines lie on the second-to-last
// module (12 and 27 layers), at 2 pixels per module: every grid point is located, also
// those whose centring profiles end on the last pixel row or column, and the symbol reads.
TEST(AztecGrid, PointsBesideTheImageEdgeAreLocated) {
    for (int size : {16, 31})
        for (int angle : {0, 90, 180, 270}) {
            qvtest::RenderOptions o;
            o.moduleSize = 2;
            o.quietZone = 0;
            o.option2 = size;
            const qvtest::Rendered r = qvtest::Render(BARCODE_AZTEC, "EDGE", o);
            ASSERT_TRUE(r.error.empty());
            const qvtest::Image img = qvtest::Rotate(r.image, angle);
            Aztec a;
            a.SetImage(img);
            const std::string what = "size " + std::to_string(size) + " at " + std::to_string(angle);
            ASSERT_TRUE(a.dec.DetectAtRow(img.height / 2)) << what;
            bdvector<unsigned char> data;
            EXPECT_TRUE(a.dec.DecodeData(data)) << what;
            for (int row = 0; row < a.dec.gridLines; ++row)
                for (int column = 0; column < a.dec.gridLines; ++column)
                    EXPECT_EQ(a.dec.GridPoint(row, column).found, 1) << what << ", point " << row << ", " << column;
        }
}

}  // namespace
