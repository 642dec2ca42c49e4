// The round-trip harness: rendered geometry and the transforms.
#include <gtest/gtest.h>
#include <zint.h>

#include <cmath>

#include "Harness.h"

using namespace qvtest;

namespace {

// The module matrix read back from the image at module centres, rows expanded by height.
void ExpectModulesMatch(const Rendered& r, const RenderOptions& o, const std::string& what) {
    // Pixels are sampled at ms / 2 into each module. With a module size of 3 and a quiet zone of
    // 4, module 0 covers pixels 12 to 14 and is read at 4 * 3 + 1 = 13, clear of both edges.
    const int ms = o.moduleSize, qz = o.quietZone;
    int rowTop = qz;
    for (size_t row = 0; row < r.modules.size(); ++row) {
        // A row of r.modules is stored once but drawn rowHeights[row] modules tall, so the same
        // stored row is compared at each of those heights.
        for (int k = 0; k < r.rowHeights[row]; ++k) {
            const int y = (rowTop + k) * ms + ms / 2;
            for (int c = 0; c < r.modulesWide; ++c) {
                const int x = (qz + c) * ms + ms / 2;
                const uint8_t want = r.modules[row][size_t(c)] ? o.dark : o.light;
                // A fatal assertion in a helper leaves the helper alone. The calling test goes on,
                // which is why the text in what has to name the symbology.
                ASSERT_EQ(r.image.at(x, y), want) << what << " row " << row << " column " << c;
            }
        }
        // Rows can differ in height, so the top of the next one comes from the running sum and not
        // from row times a constant.
        rowTop += r.rowHeights[row];
    }
}

// Unlike the module check, this reads whole pixels and not centres: a bar that spills one pixel
// over its edge into the margin fails here even though the module centres still match.
void ExpectQuietZoneLight(const Rendered& r, const RenderOptions& o, const std::string& what) {
    const int inner = o.quietZone * o.moduleSize;
    for (int y = 0; y < r.image.height; ++y)
        for (int x = 0; x < r.image.width; ++x) {
            const bool inside = x >= inner && x < r.image.width - inner && y >= inner && y < r.image.height - inner;
            if (!inside) {
                ASSERT_EQ(r.image.at(x, y), o.light) << what << " at " << x << "," << y;
            }
        }
}

}  // namespace

TEST(HarnessRender, EverySymbologyRendersModuleExact) {
    RenderOptions o;
    o.moduleSize = 3;
    o.quietZone = 4;
    o.barHeight = 12;
    for (const SymbologyInfo& s : AllSymbologies()) {
        // The input mode and option2 belong to one symbology. Working on a copy keeps them from
        // carrying over to the next one in the list.
        RenderOptions so = o;
        so.inputMode = s.inputMode;
        so.option2 = s.option2;
        const std::string what = std::string(s.name) + " (zint " + std::to_string(s.zint) + ")";
        Rendered r = Render(s.zint, s.sample, so);
        // Fatal, because the size, corner and pixel checks below have no meaning without an image.
        // It also ends the loop, so symbologies later in the list are not reached.
        ASSERT_TRUE(r.error.empty()) << what << ": " << r.error;
        ASSERT_GT(r.modulesWide, 0) << what;
        ASSERT_GT(r.modulesHigh, 0) << what;
        // The quiet zone is counted in modules and sits on both sides: 21 modules with a zone of 4
        // at 3 pixels each give (21 + 8) * 3 = 87 pixels.
        EXPECT_EQ(r.image.width, (r.modulesWide + 2 * so.quietZone) * so.moduleSize) << what;
        EXPECT_EQ(r.image.height, (r.modulesHigh + 2 * so.quietZone) * so.moduleSize) << what;
        EXPECT_EQ(r.image.pixels.size(), size_t(r.image.width) * size_t(r.image.height)) << what;
        // Must hold before ExpectModulesMatch runs, since that indexes rowHeights with the row
        // numbers of modules.
        ASSERT_EQ(r.modules.size(), r.rowHeights.size()) << what;
        int sum = 0;
        for (int h : r.rowHeights) sum += h;
        EXPECT_EQ(sum, r.modulesHigh) << what;
        // Corners run top-left, top-right, bottom-left, bottom-right, and lie on the outer edges
        // of the symbol, not on pixel centres. Here the first is at 4 * 3 = 12 in both directions.
        // The transform tests depend on this order.
        const double inner = so.quietZone * so.moduleSize;
        EXPECT_DOUBLE_EQ(r.corners[0].x, inner) << what;
        EXPECT_DOUBLE_EQ(r.corners[0].y, inner) << what;
        EXPECT_DOUBLE_EQ(r.corners[3].x, r.image.width - inner) << what;
        EXPECT_DOUBLE_EQ(r.corners[3].y, r.image.height - inner) << what;
        EXPECT_DOUBLE_EQ(r.corners[1].x, r.corners[3].x) << what;
        EXPECT_DOUBLE_EQ(r.corners[1].y, r.corners[0].y) << what;
        EXPECT_DOUBLE_EQ(r.corners[2].x, r.corners[0].x) << what;
        EXPECT_DOUBLE_EQ(r.corners[2].y, r.corners[3].y) << what;
        ExpectModulesMatch(r, so, what);
        ExpectQuietZoneLight(r, so, what);
    }
}

// Compares Render with sizes that follow from the symbologies themselves, so an error that alters
// the matrix and the image alike still shows. For QR, option2 picks the version and the side is 17
// + 4 * version: 21 for version 1, 45 for version 7.
TEST(HarnessRender, KnownModuleCounts) {
    struct Case {
        int zint;
        const char* data;
        int option2;
        int wide, rows;
    };
    // Widths fixed by the symbologies: EAN/UPC guard and digit patterns, matrix sizes.
    static const Case cases[] = {
        {BARCODE_EANX, "590123412345", 0, 95, 1},
        {BARCODE_EANX, "9638507", 0, 67, 1},
        {BARCODE_UPCA, "03600029145", 0, 95, 1},
        {BARCODE_UPCE, "0123456", 0, 51, 1},
        {BARCODE_CODE128, "Hello", 0, 11 * (5 + 3) + 2, 1},  // start, 5 chars, check, stop
        {BARCODE_DBAR_OMN, "2001234567890", 0, 96, 1},
        {BARCODE_DBAR_LTD, "1501234567890", 0, 79, 1},
        {BARCODE_QRCODE, "Hello", 1, 21, 21},    // version 1
        {BARCODE_QRCODE, "Hello", 7, 45, 45},    // version 7
        {BARCODE_MICROQR, "1", 1, 11, 11},       // M1
        {BARCODE_DATAMATRIX, "Hello", 0, 12, 12},
        {BARCODE_AZTEC, "Hello", 1, 15, 15},     // compact, 1 layer
        {BARCODE_AZTEC, "Hello", 5, 19, 19},     // full range, 1 layer
    };
    for (const Case& c : cases) {
        RenderOptions o;
        o.option2 = c.option2;
        o.moduleSize = 2;
        Rendered r = Render(c.zint, c.data, o);
        ASSERT_TRUE(r.error.empty()) << c.data << ": " << r.error;
        EXPECT_EQ(r.modulesWide, c.wide) << c.zint << " " << c.data;
        // Counts stored rows, not modulesHigh: a linear symbol has one row however tall its bars
        // are.
        EXPECT_EQ(int(r.modules.size()), c.rows) << c.zint << " " << c.data;
    }
}

TEST(HarnessRender, RowHeights) {
    RenderOptions o;
    o.barHeight = 17;
    Rendered linear = Render(BARCODE_CODE128, "abc", o);
    ASSERT_EQ(linear.rowHeights.size(), 1u);
    // With a single row, the height of the symbol is the bar height itself.
    EXPECT_EQ(linear.modulesHigh, 17);

    Rendered pdf = Render(BARCODE_PDF417, "rows", o);
    ASSERT_GT(pdf.rowHeights.size(), 2u);
    // The bar height of 17 is still set in o. PDF417 rows come out 3 modules high all the same, so
    // the bar height must not reach them; rowHeight below does.
    for (int h : pdf.rowHeights) EXPECT_EQ(h, 3);
    o.rowHeight = 5;
    pdf = Render(BARCODE_PDF417, "rows", o);
    for (int h : pdf.rowHeights) EXPECT_EQ(h, 5);

    // Both barHeight 17 and rowHeight 5 are set by now, and a matrix symbol has to ignore them to
    // stay square.
    Rendered qr = Render(BARCODE_QRCODE, "square", o);
    EXPECT_EQ(qr.modulesHigh, qr.modulesWide);

    // Stacked 1D: data rows take the bar height, separator rows stay one module.
    Rendered stacked = Render(BARCODE_DBAR_EXPSTK, "[01]98898765432106[3202]012345[15]991231",
                              [] { RenderOptions r; r.inputMode = GS1_MODE; r.barHeight = 20; return r; }());
    ASSERT_TRUE(stacked.error.empty()) << stacked.error;
    ASSERT_GT(stacked.rowHeights.size(), 2u);
    for (int h : stacked.rowHeights) EXPECT_TRUE(h == 1 || h == 20) << h;
}

TEST(HarnessRender, ColoursAndErrors) {
    RenderOptions o;
    o.dark = 40;
    o.light = 200;
    Rendered r = Render(BARCODE_QRCODE, "colours", o);
    ASSERT_TRUE(r.error.empty());
    // Just the two chosen levels may occur, so rendering blends nothing at module edges.
    for (uint8_t p : r.image.pixels) EXPECT_TRUE(p == 40 || p == 200);
    // A failed render reports through the error text and leaves the image at width 0; callers test
    // error before they touch the pixels.
    Rendered bad = Render(BARCODE_EANX, "not digits");
    EXPECT_FALSE(bad.error.empty());
    EXPECT_EQ(bad.image.width, 0);
}

TEST(HarnessTransform, QuarterTurnsAreExact) {
    Image src(5, 3);
    // Fifteen different values, 0 to 140, so a pixel that ends in the wrong place cannot match by
    // chance.
    for (int i = 0; i < 15; ++i) src.pixels[size_t(i)] = uint8_t(i * 10);
    Image r0 = Rotate(src, 0);
    EXPECT_EQ(r0.pixels, src.pixels);
    Image r90 = Rotate(src, 90);
    ASSERT_EQ(r90.width, 3);
    ASSERT_EQ(r90.height, 5);
    // Counterclockwise: the top-right source pixel ends at the top-left.
    EXPECT_EQ(r90.at(0, 0), src.at(4, 0));
    // The opposite corner: the bottom-left source pixel, value 10 * 10 = 100, ends at the
    // bottom-right of the 3 by 5 result.
    EXPECT_EQ(r90.at(2, 4), src.at(0, 2));
    Image r180 = Rotate(src, 180);
    ASSERT_EQ(r180.width, 5);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(r180.at(x, y), src.at(4 - x, 2 - y));
    // A negative angle turns clockwise, so the bottom-left pixel comes to the top-left.
    Image r270 = Rotate(src, -90);
    EXPECT_EQ(r270.at(0, 0), src.at(0, 2));
    // A quarter turn and its reverse must restore the pixels exactly, which holds only if no
    // interpolation takes place.
    EXPECT_EQ(Rotate(r90, -90).pixels, src.pixels);
}

TEST(HarnessTransform, RotatedCornersFollowTheSymbol) {
    RenderOptions o;
    o.moduleSize = 6;
    o.quietZone = 4;
    Rendered r = Render(BARCODE_QRCODE, "rotate me", o);
    ASSERT_TRUE(r.error.empty());
    for (double angle : {17.0, 45.0, 123.0, -60.0}) {
        Image rot = Rotate(r.image, angle);
        const double a = angle * 3.14159265358979323846 / 180;
        // The canvas grows to the bounding box of the turned image. A 100 by 100 image at 45
        // degrees needs 70.7 + 70.7 = 141.4 pixels; the tolerance of 1 leaves room for rounding to
        // whole pixels.
        EXPECT_NEAR(rot.width, r.image.width * std::fabs(std::cos(a)) + r.image.height * std::fabs(std::sin(a)), 1.0);
        Point c[4];
        RotateCorners(r.image, angle, r.corners, c);
        // Side lengths are kept.
        EXPECT_NEAR(std::hypot(c[1].x - c[0].x, c[1].y - c[0].y), r.corners[1].x - r.corners[0].x, 1e-6);
        // Module centres land on pixels of the same colour (checked away from module edges).
        int checked = 0;
        for (size_t row = 0; row < r.modules.size(); ++row)
            for (int col = 0; col < r.modulesWide; ++col) {
                // QR rows are one module high, so the row index serves directly as the vertical
                // module position. The centre of module 0 is at (4 + 0.5) * 6 = 27.
                Point p{(o.quietZone + col + 0.5) * o.moduleSize, (o.quietZone + row + 0.5) * o.moduleSize};
                Point q = RotatedPoint(r.image, angle, p);
                // Truncation gives the pixel whose square contains q.
                const uint8_t v = rot.at(int(q.x), int(q.y));
                // Off quarter turns the pixels are interpolated, so the test asks for clearly dark
                // or clearly light and not for the exact levels.
                if (r.modules[row][size_t(col)])
                    EXPECT_LT(v, 80) << angle << " " << row << "," << col;
                else
                    EXPECT_GT(v, 175) << angle << " " << row << "," << col;
                ++checked;
            }
        // The smallest full QR symbol has 21 * 21 = 441 modules. The limit fails the test if the
        // loops above ran over too little.
        EXPECT_GT(checked, 400);
    }
}

TEST(HarnessTransform, ScaleKeepsTheSymbol) {
    RenderOptions o;
    // The module size has to be even: 2x2 blocks then never straddle two modules, and halving
    // gives pure levels.
    o.moduleSize = 4;
    Rendered r = Render(BARCODE_DATAMATRIX, "scale", o);
    ASSERT_TRUE(r.error.empty());
    Image up = Scale(r.image, 2.0);
    EXPECT_EQ(up.width, r.image.width * 2);
    EXPECT_EQ(up.height, r.image.height * 2);
    Image down = Scale(r.image, 0.5);
    EXPECT_EQ(down.width, r.image.width / 2);
    // Every 2x2 block averaged: modules of 4 pixels become 2 pixels, still pure.
    for (int y = 0; y < down.height; ++y)
        for (int x = 0; x < down.width; ++x) {
            const uint8_t v = down.at(x, y);
            ASSERT_TRUE(v == 0 || v == 255) << x << "," << y << " " << int(v);
            // A block has one colour, so its top-left source pixel stands for all four.
            ASSERT_EQ(v, r.image.at(2 * x, 2 * y));
        }
    EXPECT_EQ(Scale(r.image, 1.0).pixels, r.image.pixels);
}

TEST(HarnessTransform, WarpIdentityAndPerspective) {
    RenderOptions o;
    o.moduleSize = 4;
    Rendered r = Render(BARCODE_QRCODE, "warp", o);
    ASSERT_TRUE(r.error.empty());
    const Image& src = r.image;
    // Same order as Render's corners. The points are outer edges, so the far side is at width and
    // not at width - 1.
    const Point same[4] = {{0, 0}, {double(src.width), 0}, {0, double(src.height)}, {double(src.width), double(src.height)}};
    Image id = Warp(src, same, src.width, src.height);
    int off = 0;
    for (size_t i = 0; i < id.pixels.size(); ++i)
        if (std::abs(int(id.pixels[i]) - int(src.pixels[i])) > 1) ++off;
    EXPECT_EQ(off, 0);

    // No two opposite sides are parallel, so the mapping needs a true perspective term; an affine
    // one could not meet all four corners.
    const Point quad[4] = {{30, 20}, {230, 50}, {10, 260}, {250, 230}};
    Image w = Warp(src, quad, 280, 290);
    EXPECT_EQ(w.width, 280);
    EXPECT_EQ(w.height, 290);
    for (int i = 0; i < 4; ++i) {
        // Checks the point mapping by itself, before the loop below relies on it to find the
        // module centres in the warped image.
        Point p = WarpedPoint(src, quad, same[i]);
        EXPECT_NEAR(p.x, quad[i].x, 1e-6);
        EXPECT_NEAR(p.y, quad[i].y, 1e-6);
    }
    // Outside the quadrilateral is background; module centres keep their colour.
    EXPECT_EQ(w.at(0, 0), 255);
    EXPECT_EQ(w.at(279, 289), 255);
    // The outer ring of modules is skipped. Writing row + 1 < size() also avoids subtracting from
    // an unsigned size.
    for (size_t row = 1; row + 1 < r.modules.size(); ++row)
        for (int col = 1; col + 1 < r.modulesWide; ++col) {
            Point p{(o.quietZone + col + 0.5) * o.moduleSize, (o.quietZone + row + 0.5) * o.moduleSize};
            Point q = WarpedPoint(src, quad, p);
            const uint8_t v = w.at(int(q.x), int(q.y));
            // Looser limits than in the rotation test, but still on either side of the middle
            // level, 127.5.
            if (r.modules[row][size_t(col)])
                EXPECT_LT(v, 110);
            else
                EXPECT_GT(v, 145);
        }
}

TEST(HarnessTransform, BlurNoiseContrast) {
    Image flat(20, 10, 77);
    // An even image must come back unchanged, borders included, so the weights have to add up to
    // one there too. A sigma of 0 must leave the pixels as they are.
    EXPECT_EQ(Blur(flat, 2.0).pixels, flat.pixels);
    EXPECT_EQ(Blur(flat, 0).pixels, flat.pixels);

    Image step(40, 4, 255);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 20; ++x) step.at(x, y) = 0;
    Image b = Blur(step, 1.5);
    EXPECT_EQ(b.at(0, 0), 0);
    EXPECT_EQ(b.at(39, 0), 255);
    // The edge lies between columns 19 and 20, half a pixel from each centre. A Gaussian of sigma
    // 1.5 puts about 0.37 * 255 = 94 on the dark side and 161 on the light side, well within these
    // limits.
    EXPECT_GT(b.at(19, 0), 60);
    EXPECT_LT(b.at(20, 0), 195);
    EXPECT_NEAR(b.at(19, 0) + b.at(20, 0), 255, 2);  // symmetric about the edge

    Image grey(100, 100, 128);
    // The last argument is the seed: equal seeds must repeat the noise exactly, so that tests
    // using it are repeatable, and another seed must change it.
    Image n1 = AddNoise(grey, 10, 7), n2 = AddNoise(grey, 10, 7), n3 = AddNoise(grey, 10, 8);
    EXPECT_EQ(n1.pixels, n2.pixels);
    EXPECT_NE(n1.pixels, n3.pixels);
    double sum = 0, sq = 0;
    for (uint8_t p : n1.pixels) {
        sum += p;
        sq += (p - 128.0) * (p - 128.0);
    }
    // Over 10000 pixels the mean of noise with deviation 10 strays by about 10 / 100 = 0.1, so a
    // tolerance of 1 is wide. Clamping plays no part, as 0 and 255 are more than 12 deviations
    // from 128.
    EXPECT_NEAR(sum / 10000, 128, 1.0);
    EXPECT_NEAR(std::sqrt(sq / 10000), 10, 1.0);
    EXPECT_EQ(AddNoise(grey, 0, 1).pixels, grey.pixels);

    Image two(2, 1);
    two.at(0, 0) = 0;
    two.at(1, 0) = 255;
    Image c = AdjustContrast(two, 0.5, 10);
    EXPECT_EQ(c.at(0, 0), 74);   // (0-128)*0.5+128+10
    EXPECT_EQ(c.at(1, 0), 202);  // 191.5 + 10 rounded
    // Both results leave the byte range: (0 - 128) * 3 + 128 = -256 and (255 - 128) * 3 + 128 =
    // 509. They must stop at 0 and 255 and not wrap round.
    Image clamp = AdjustContrast(two, 3, 0);
    EXPECT_EQ(clamp.at(0, 0), 0);
    EXPECT_EQ(clamp.at(1, 0), 255);
}

TEST(HarnessTransform, InvertMirrorPlace) {
    Image src(3, 2);
    for (int i = 0; i < 6; ++i) src.pixels[size_t(i)] = uint8_t(i * 40);
    Image inv = Invert(src);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(inv.pixels[i], 255 - src.pixels[i]);
    // Left and right change places while rows stay where they are, so a second mirroring restores
    // the source.
    Image m = Mirror(src);
    EXPECT_EQ(m.at(0, 0), src.at(2, 0));
    EXPECT_EQ(m.at(2, 1), src.at(0, 1));
    EXPECT_EQ(Mirror(m).pixels, src.pixels);

    Image canvas(4, 4, 9);
    // Only the top row of src fits, and of it the first two pixels.
    Place(canvas, src, 2, 3);  // clipped at the right and bottom
    EXPECT_EQ(canvas.at(2, 3), src.at(0, 0));
    EXPECT_EQ(canvas.at(3, 3), src.at(1, 0));
    EXPECT_EQ(canvas.at(1, 3), 9);
    // Negative offsets cut from the start of the source: just pixel (2, 1) is left, and it lands
    // at (0, 0).
    Place(canvas, src, -2, -1);  // clipped at the left and top
    EXPECT_EQ(canvas.at(0, 0), src.at(2, 1));
    EXPECT_EQ(canvas.at(1, 0), 9);
    // Nothing overlaps, so nothing is compared; the call only has to return.
    Place(canvas, src, 100, -100);  // entirely outside
}

TEST(HarnessDecode, BothEntriesRunOnARenderedSymbol) {
    Rendered r = Render(BARCODE_QRCODE, "entries");
    ASSERT_TRUE(r.error.empty());
    std::vector<uint8_t> file = PgmBytes(r.image);
    // A binary PGM is this text followed directly by one byte per pixel, which is why the file
    // size is the sum of the two.
    const std::string header = "P5\n" + std::to_string(r.image.width) + " " + std::to_string(r.image.height) + "\n255\n";
    ASSERT_EQ(file.size(), header.size() + r.image.pixels.size());
    EXPECT_EQ(std::string(file.begin(), file.begin() + long(header.size())), header);
    // Starts at a value that is not expected, so a call that never sets rc fails the check for 0.
    int rc = -1;
    DecodeImage(r.image, nullptr, &rc);
    EXPECT_EQ(rc, 0);
    DecodePgmImage(r.image, nullptr, &rc);
    EXPECT_EQ(rc, 0);
    // The rectangle starts outside the image. The call must give no results and replace the 0 left
    // in rc with 2.
    DW_RECT bad{-1, 0, 5, 5};
    EXPECT_TRUE(DecodePgmImage(r.image, nullptr, &rc, &bad).empty());
    EXPECT_EQ(rc, 2);
}
