// The PDF417 scan driver through CDecoderWrap and on its own: located-only reports,
// several symbols and painting, the smallest image, the scan directions, and the time
// budget through the test clock.
#include <gtest/gtest.h>
#include <zint.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FamilyRig.h"
#include "Harness.h"
#include "PDF417Decoder.h"

using qvtest::Decoded;
using qvtest::Image;
using qvtest::Rendered;

namespace {

const uint32_t kPdfType = TYPE_PDF417;
const uint32_t kPdfLocatedType = TYPE_LOCATED_PDF417;

DW_DECODEPARAMS PdfParams(uint32_t maxResults, bool located) {
    DW_DECODEPARAMS p = qvtest::DefaultParams();
    p.typeMask = kPdfType | (located ? kPdfLocatedType : 0);
    p.maxPdf417Results = maxResults;
    return p;
}

Rendered RenderPdf(const std::string& data, int columns, int level, int module) {
    qvtest::RenderOptions o;
    o.moduleSize = module;
    o.quietZone = 4;
    o.option1 = level;
    o.option2 = columns;
    return qvtest::Render(BARCODE_PDF417, data, o);
}

// Decodes the image in place (the library paints into it) and returns the results.
std::vector<Decoded> DecodeInPlace(Image& image, const DW_DECODEPARAMS& p) {
    int rc = -1;
    std::vector<Decoded> out = qvtest::DecodeImageInPlace(image, &p, &rc);
    EXPECT_EQ(rc, 0);
    return out;
}

// The pixels of the symbol's area (its centre third) that are still dark.
int DarkPixelsInside(const Image& image, const Rendered& r, int dx, int dy) {
    int dark = 0;
    const int x0 = int(r.corners[0].x), x1 = int(r.corners[3].x), y0 = int(r.corners[0].y), y1 = int(r.corners[3].y);
    for (int y = y0 + (y1 - y0) / 3; y < y1 - (y1 - y0) / 3; ++y)
        for (int x = x0 + (x1 - x0) / 3; x < x1 - (x1 - x0) / 3; ++x)
            if (image.at(x + dx, y + dy) < 128) ++dark;
    return dark;
}

// A level-0 symbol (two check codewords) with one data column painted white in every row:
// the matrix builds but the error correction cannot restore it.
Rendered DamagedSymbol() {
    Rendered r = RenderPdf("damaged beyond correction, every row", 4, 0, 3);
    const int x0 = int(r.corners[0].x) + (34 + 17) * 3;
    for (int y = 0; y < r.image.height; ++y)
        for (int x = x0; x < x0 + 17 * 3; ++x) r.image.at(x, y) = 255;
    return r;
}

TEST(Pdf417Driver, UncorrectableSymbolIsReportedLocatedOnlyWhenAskedFor) {
    const Rendered r = DamagedSymbol();
    ASSERT_TRUE(r.error.empty()) << r.error;
    {
        Image image = r.image;
        const std::vector<Decoded> d = DecodeInPlace(image, PdfParams(1, true));
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].type, kPdfLocatedType);
        EXPECT_EQ(d[0].quality, 0);
        EXPECT_TRUE(d[0].bytes.empty());
        // The corners enclose the symbol and its area is painted white after the pass.
        EXPECT_LE(d[0].points[0].x, r.corners[0].x + 3 * 17);
        EXPECT_GE(d[0].points[1].x, r.corners[1].x - 3 * 17);
        EXPECT_EQ(DarkPixelsInside(image, r, 0, 0), 0);
    }
    {
        Image image = r.image;
        EXPECT_TRUE(DecodeInPlace(image, PdfParams(1, false)).empty());
        EXPECT_GT(DarkPixelsInside(image, r, 0, 0), 0);  // nothing kept, nothing painted
    }
}

TEST(Pdf417Driver, TwoSymbolsAreBothReadAndPainted) {
    const Rendered a = RenderPdf("the first of two symbols", 3, 2, 3);
    const Rendered b = RenderPdf("and the second one", 4, 3, 3);
    ASSERT_TRUE(a.error.empty() && b.error.empty());
    const int gapY = a.image.height + 20;
    Image canvas(std::max(a.image.width, b.image.width) + 40, gapY + b.image.height + 20);
    qvtest::Place(canvas, a.image, 10, 10);
    qvtest::Place(canvas, b.image, 30, gapY);
    const std::vector<Decoded> d = DecodeInPlace(canvas, PdfParams(2, false));
    ASSERT_EQ(d.size(), 2u);
    std::vector<std::string> texts;
    for (const Decoded& x : d) {
        EXPECT_EQ(x.type, kPdfType);
        texts.emplace_back(x.bytes.begin(), x.bytes.end());
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts[0], "and the second one");
    EXPECT_EQ(texts[1], "the first of two symbols");
    EXPECT_EQ(DarkPixelsInside(canvas, a, 10, 10), 0);
    EXPECT_EQ(DarkPixelsInside(canvas, b, 30, gapY), 0);
}

TEST(Pdf417Driver, ImagesBelowTheSmallestSizeAreNotScanned) {
    // A one-column symbol turned a quarter fits an image 89 pixels wide; at 1 pixel per
    // module an upright one fits 29 pixels of height.
    const Rendered narrow = RenderPdf("narrow", 1, 1, 2);
    const Rendered low = RenderPdf("low", 1, 1, 1);
    ASSERT_TRUE(narrow.error.empty() && low.error.empty());
    const Image turned = qvtest::Rotate(narrow.image, 90);
    ASSERT_LE(turned.width, 89);
    ASSERT_LE(low.image.height, 29);
    struct Case {
        const Image* symbol;
        int width, height;
        size_t results;
    };
    const Case kCases[] = {{&turned, 89, 220, 0}, {&turned, 91, 220, 1}, {&low.image, 200, 29, 0},
                           {&low.image, 200, 30, 1}};
    for (const Case& c : kCases) {
        Image canvas(c.width, c.height);
        qvtest::Place(canvas, *c.symbol, 0, 0);
        const DW_DECODEPARAMS p = PdfParams(1, true);
        EXPECT_EQ(qvtest::DecodeImage(canvas, &p).size(), c.results) << c.width << " x " << c.height;
    }
}

TEST(Pdf417Driver, ScanDirectionsChooseRowsOrColumns) {
    const Rendered r = RenderPdf("turned a quarter", 4, 2, 3);
    ASSERT_TRUE(r.error.empty());
    Image turned(200, r.image.width + 20);
    qvtest::Place(turned, qvtest::Rotate(r.image, 90), 0, 0);
    struct Case {
        uint32_t directions;
        const Image* image;
        size_t results;
    };
    const Case kCases[] = {{2, &turned, 1}, {1, &turned, 0}, {1, &r.image, 1}, {2, &r.image, 0}};
    for (const Case& c : kCases) {
        DW_DECODEPARAMS p = PdfParams(1, false);
        p.scanDirections = c.directions;
        EXPECT_EQ(qvtest::DecodeImage(*c.image, &p).size(), c.results) << "directions " << c.directions;
    }
}

TEST(Pdf417Driver, MaximumZeroSwitchesTheFamilyOff) {
    const Rendered r = RenderPdf("off", 3, 2, 3);
    const DW_DECODEPARAMS p = PdfParams(0, true);
    EXPECT_TRUE(qvtest::DecodeImage(r.image, &p).empty());
}

// A row of start patterns side by side, each found and confirmed on every scan line: the
// budget is asked before each line and before each line of the row walk. With a clock
// that is past the budget from its second reading on, the pattern search runs on the first
// line only and no row-walk line is read.
TEST(Pdf417Driver, RowOfStartPatternsStopsWhenTheBudgetIsSpent) {
    static const int kStart[8] = {8, 1, 1, 1, 1, 1, 1, 3};
    const int W = 6000, H = 60, m = 2;
    qvtest::FamilyRig<CPDF417Decoder> rig;
    rig.SetImage(W, H, 255);
    int x = 20;
    while (x + 17 * m < W - 20)
        for (int e = 0; e < 8; ++e) {
            for (int k = 0; k < kStart[e] * m; ++k, ++x)
                if (e % 2 == 0)
                    for (int y = 0; y < H; ++y) rig.At(x, y) = 0;
        }
    rig.settings.typeMask = kPdfType | kPdfLocatedType;
    rig.settings.maxPdf417Results = 5;
    rig.settings.timeLimitMs = 1000;
    long reads = 0;
    rig.clock = [&] { return ++reads == 1 ? int64_t(0) : int64_t(2000000000); };
    rig.Decode();
    const CPDF417Decoder& dec = rig.dec;
    EXPECT_EQ(dec.scanLine, 0);              // no second scan line was sampled
    EXPECT_EQ(dec.rowLines.count, 0u);       // no row-walk line was read
    // A finished walk sets the corners one step beyond its last line; none finished.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(dec.symbol.corners[i].x == 0 && dec.symbol.corners[i].y == 0) << i;
    EXPECT_EQ(dec.symbol.startFound, 1);     // the first line did find a pattern
    EXPECT_LE(reads, 7);                     // line 0, four attempts, line 1, the column scan
    EXPECT_EQ(rig.results.count, 0u);
}

}  // namespace
