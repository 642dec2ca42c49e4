// PDF417 end to end: libzint symbols rendered, turned and decoded through CDecoderWrap,
// compared by bytes, text, type, corners and quality.
#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Harness.h"
#include "Result.h"

using qvtest::Decoded;
using qvtest::Image;
using qvtest::Point;
using qvtest::Rendered;

namespace {

const uint32_t kPdfType = TYPE_PDF417;

DW_DECODEPARAMS PdfParams() {
    DW_DECODEPARAMS p = qvtest::DefaultParams();
    p.typeMask = kPdfType;
    p.maxPdf417Results = 1;
    return p;
}

// Text with a byte of any value every seventh place, so that byte compaction is used and
// the bytes are really compared.
std::string TestData(int length, unsigned seed) {
    std::string s;
    unsigned x = seed * 2654435761u + 12345u;
    static const char kText[] = "PDF417 round trip 0123456789 ABCDEF abcdef -+./:";
    for (int i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        if (i % 7 == 6) s.push_back(char((x >> 16) & 0xFF));
        else s.push_back(kText[(x >> 16) % (sizeof(kText) - 1)]);
    }
    return s;
}

Rendered RenderPdf(const std::string& data, int columns, int rows, int level, int module) {
    qvtest::RenderOptions o;
    o.moduleSize = module;
    o.quietZone = 4;
    o.option1 = level;
    o.option2 = columns;
    o.option3 = rows;
    return qvtest::Render(BARCODE_PDF417, data, o);
}

// The rendered symbol turned by degrees on a canvas at least 120 pixels each way, with its
// corners carried along (TL, TR, BL, BR).
Image Turned(const Rendered& r, double degrees, Point corners[4]) {
    const Point src[4] = {r.corners[0], r.corners[1], r.corners[2], r.corners[3]};
    Image turned = r.image;
    if (degrees == 0) {
        for (int i = 0; i < 4; ++i) corners[i] = src[i];
    } else {
        turned = qvtest::Rotate(r.image, degrees);
        qvtest::RotateCorners(r.image, degrees, src, corners);
    }
    Image canvas(std::max(turned.width, 120), std::max(turned.height, 120));
    qvtest::Place(canvas, turned, 0, 0);
    return canvas;
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Result corners against the symbol's: 0 and 2 on the start side, 0-1 along one edge of the
// rows and 2-3 along the other; errors measured along the rows and across them.
void ExpectCorners(const Decoded& d, const Point symbol[4], double module, double alongLimit, double acrossLimit,
                   const std::string& what) {
    double ux = symbol[1].x - symbol[0].x, uy = symbol[1].y - symbol[0].y;
    const double length = std::hypot(ux, uy);
    ux /= length;
    uy /= length;
    // Corner 0 lies at the top or the bottom of the start side; the others follow.
    const bool fromTop = std::hypot(d.points[0].x - symbol[0].x, d.points[0].y - symbol[0].y) <
                         std::hypot(d.points[0].x - symbol[2].x, d.points[0].y - symbol[2].y);
    static const int kFromTop[4] = {0, 1, 2, 3}, kFromBottom[4] = {2, 3, 0, 1};
    for (int i = 0; i < 4; ++i) {
        const Point e = symbol[fromTop ? kFromTop[i] : kFromBottom[i]];
        const double dx = d.points[i].x - e.x, dy = d.points[i].y - e.y;
        EXPECT_LE(std::fabs(dx * ux + dy * uy), alongLimit * module) << what << ": corner " << i << " along the rows";
        EXPECT_LE(std::fabs(-dx * uy + dy * ux), acrossLimit * module) << what << ": corner " << i << " across";
    }
}

struct SymbolCase {
    int columns;
    int rows;
    int level;
    int module;
};

std::string Describe(const SymbolCase& c, double degrees) {
    return std::to_string(c.columns) + " columns, " + std::to_string(c.rows) + " rows, level " +
           std::to_string(c.level) + ", " + std::to_string(c.module) + " px/module at " + std::to_string(degrees) +
           " degrees";
}

// Data that fills the symbol short of its capacity (two codewords per character at most).
std::string DataFor(const SymbolCase& c) {
    const int room = c.rows * c.columns - (2 << c.level) - 1;
    return TestData(std::max(1, std::min(room, 80)), unsigned(c.columns * 1000 + c.rows * 10 + c.level));
}

class Pdf417RoundTrip : public ::testing::TestWithParam<SymbolCase> {};

// At right angles the corners lie within one module of the symbol's along the rows and
// within 1.5 modules across them, and a clean symbol has quality 100.
TEST_P(Pdf417RoundTrip, BytesTextCornersAndQualityAtRightAngles) {
    const SymbolCase c = GetParam();
    const std::string data = DataFor(c);
    const Rendered r = RenderPdf(data, c.columns, c.rows, c.level, c.module);
    ASSERT_TRUE(r.error.empty()) << r.error;
    for (double degrees : {0.0, 90.0, 180.0}) {
        const std::string what = Describe(c, degrees);
        Point corners[4];
        const Image image = Turned(r, degrees, corners);
        const DW_DECODEPARAMS p = PdfParams();
        const std::vector<Decoded> d = qvtest::DecodeImage(image, &p);
        ASSERT_EQ(d.size(), 1u) << what;
        EXPECT_EQ(d[0].type, kPdfType) << what;
        EXPECT_EQ(d[0].bytes, Bytes(data)) << what;
        // The text is the same bytes, as far as the first NUL the text getter stops at.
        EXPECT_EQ(d[0].text, data.substr(0, data.find('\0'))) << what;
        EXPECT_EQ(d[0].quality, 100) << what;
        ExpectCorners(d[0], corners, c.module, 1.0, 1.5, what);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Pdf417RoundTrip,
    ::testing::Values(SymbolCase{1, 3, 0, 2}, SymbolCase{1, 10, 1, 4}, SymbolCase{1, 40, 2, 3},
                      SymbolCase{1, 90, 3, 2}, SymbolCase{2, 6, 0, 3}, SymbolCase{2, 30, 4, 2},
                      SymbolCase{3, 3, 0, 4}, SymbolCase{3, 60, 5, 2}, SymbolCase{4, 12, 2, 3},
                      SymbolCase{5, 8, 3, 2}, SymbolCase{5, 25, 1, 4}, SymbolCase{6, 90, 6, 2},
                      SymbolCase{8, 4, 0, 3}, SymbolCase{8, 40, 4, 3}, SymbolCase{10, 10, 3, 2},
                      SymbolCase{10, 50, 7, 2}, SymbolCase{12, 3, 2, 4}, SymbolCase{12, 30, 5, 3},
                      SymbolCase{15, 20, 6, 2}, SymbolCase{16, 58, 8, 2}, SymbolCase{20, 5, 3, 3},
                      SymbolCase{20, 40, 7, 2}, SymbolCase{25, 12, 4, 2}, SymbolCase{30, 3, 1, 2},
                      SymbolCase{30, 30, 8, 2}, SymbolCase{29, 32, 5, 2}));

// Turned by 7 degrees either way the symbol still reads exactly with quality 100; its
// corners come from the finding line, whose tilt is measured over a few pixels, so they
// are checked only to enclose the symbol's centre.
TEST(Pdf417RoundTripTilt, SevenDegreesEitherWay) {
    static const SymbolCase kCases[] = {{1, 12, 2, 3}, {2, 10, 2, 4}, {3, 30, 4, 2}, {5, 8, 3, 3},
                                        {5, 25, 1, 4}, {8, 20, 3, 2}, {10, 40, 5, 2}, {12, 25, 4, 3},
                                        {16, 30, 6, 2}, {18, 50, 8, 2}, {30, 20, 5, 2}};
    for (const SymbolCase& c : kCases) {
        const std::string data = DataFor(c);
        const Rendered r = RenderPdf(data, c.columns, c.rows, c.level, c.module);
        ASSERT_TRUE(r.error.empty()) << r.error;
        for (double degrees : {7.0, -7.0}) {
            const std::string what = Describe(c, degrees);
            Point corners[4];
            const Image image = Turned(r, degrees, corners);
            const DW_DECODEPARAMS p = PdfParams();
            const std::vector<Decoded> d = qvtest::DecodeImage(image, &p);
            ASSERT_EQ(d.size(), 1u) << what;
            EXPECT_EQ(d[0].bytes, Bytes(data)) << what;
            EXPECT_GE(d[0].quality, 90) << what;
            // The centre of the symbol inside the outline 0, 2, 3, 1.
            const double cx = (corners[0].x + corners[3].x) / 2, cy = (corners[0].y + corners[3].y) / 2;
            static const int kOutline[4] = {0, 2, 3, 1};
            int crossings = 0;
            for (int i = 0; i < 4; ++i) {
                const DW_POINT a = d[0].points[kOutline[i]], b = d[0].points[kOutline[(i + 1) % 4]];
                if ((a.y > cy) != (b.y > cy) && cx < a.x + (cy - a.y) * (b.x - a.x) / double(b.y - a.y)) ++crossings;
            }
            EXPECT_EQ(crossings % 2, 1) << what << ": the outline misses the symbol's centre";
        }
    }
}

// Seen at an angle: the far side shorter than the near one, so the start and stop edges
// converge and the rows are walked through the outline's transform.
TEST(Pdf417RoundTripPerspective, ConvergingEdges) {
    const SymbolCase c{6, 20, 3, 3};
    const std::string data = DataFor(c);
    const Rendered r = RenderPdf(data, c.columns, c.rows, c.level, c.module);
    ASSERT_TRUE(r.error.empty()) << r.error;
    const double W = r.image.width + 60, H = r.image.height + 120;
    struct Case {
        double rightInset, leftInset;  // how much each side's ends move in, in pixels
    };
    static const Case kCases[] = {{40, 0}, {0, 40}, {25, 0}};
    for (const Case& k : kCases) {
        const Point dst[4] = {{20, 20 + k.leftInset}, {W - 20, 20 + k.rightInset}, {20, H - 20 - k.leftInset},
                              {W - 20, H - 20 - k.rightInset}};
        const Image image = qvtest::Warp(r.image, dst, int(W), int(H));
        const DW_DECODEPARAMS p = PdfParams();
        const std::vector<Decoded> d = qvtest::DecodeImage(image, &p);
        ASSERT_EQ(d.size(), 1u) << k.rightInset << " " << k.leftInset;
        EXPECT_EQ(d[0].bytes, Bytes(data));
    }
}

// Rows one module high: the row walk's 1.1-module step leaves rows without a clean line,
// the half-module step of effort 2 reads them; a symbol of the usual row height reads with
// every effort.
TEST(Pdf417RoundTripEffort, HalfModuleStepsReadRowsOneModuleHigh) {
    struct Case {
        int columns, module, rowHeight;
        size_t effort0, effort1, effort2;
    };
    static const Case kCases[] = {{3, 2, 1, 0, 0, 1}, {3, 3, 1, 0, 0, 1}, {6, 3, 1, 0, 0, 1}, {6, 3, 2, 1, 1, 1}};
    const std::string data = "rows of one module, read at half-module steps";
    for (const Case& c : kCases) {
        qvtest::RenderOptions o;
        o.moduleSize = c.module;
        o.quietZone = 4;
        o.option1 = 2;
        o.option2 = c.columns;
        o.rowHeight = c.rowHeight;
        const Rendered r = qvtest::Render(BARCODE_PDF417, data, o);
        ASSERT_TRUE(r.error.empty()) << r.error;
        Image image(std::max(r.image.width, 120), std::max(r.image.height, 120));
        qvtest::Place(image, r.image, 0, 0);
        const size_t expected[3] = {c.effort0, c.effort1, c.effort2};
        for (uint32_t effort = 0; effort < 3; ++effort) {
            DW_DECODEPARAMS p = PdfParams();
            p.pdf417Effort = effort;
            const std::vector<Decoded> d = qvtest::DecodeImage(image, &p);
            const std::string what = std::to_string(c.columns) + " columns, " + std::to_string(c.module) +
                                     " px, rows of " + std::to_string(c.rowHeight) + ", effort " + std::to_string(effort);
            ASSERT_EQ(d.size(), expected[effort]) << what;
            if (!d.empty()) {
                EXPECT_EQ(d[0].bytes, Bytes(data)) << what;
            }
        }
    }
}

// The largest symbol, 29 columns by 32 rows (928 codewords), read with its first codeword
// (the length descriptor) painted white, so that the error correction restores it.
TEST(Pdf417RoundTripDamage, LargestSymbolWithItsFirstCodewordBlanked) {
    const SymbolCase c{29, 32, 1, 2};
    const std::string data = DataFor(c);
    Rendered r = RenderPdf(data, c.columns, c.rows, c.level, c.module);
    ASSERT_TRUE(r.error.empty()) << r.error;
    // Row 0, data column 0: after the start pattern (17 modules) and the left indicator (17).
    const int rowHeight = r.rowHeights.empty() ? 3 : r.rowHeights[0];
    const int x0 = int(r.corners[0].x) + 34 * c.module, y0 = int(r.corners[0].y);
    for (int y = y0; y < y0 + rowHeight * c.module; ++y)
        for (int x = x0; x < x0 + 17 * c.module; ++x) r.image.at(x, y) = 255;
    const DW_DECODEPARAMS p = PdfParams();
    const std::vector<Decoded> d = qvtest::DecodeImage(r.image, &p);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].bytes, Bytes(data));
    EXPECT_LT(d[0].quality, 100);
}

}  // namespace
