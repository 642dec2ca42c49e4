// Aztec Code end to end: libzint symbols rendered, transformed and decoded through
// CDecoderWrap, compared by text, bytes, type, corners and quality.
#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Harness.h"

using qvtest::Decoded;
using qvtest::Image;
using qvtest::Point;
using qvtest::Rendered;

namespace {

const uint32_t kAztecType = 0x80000000u;
const uint32_t kAztecLocatedType = 0x100000u;

DW_DECODEPARAMS AztecParams(uint32_t maxResults = 1) {
    DW_DECODEPARAMS p = qvtest::DefaultParams();
    p.typeMask = kAztecType;
    p.maxAztecResults = maxResults;
    p.polarityMode = 1;
    return p;
}

// Bytes of every value, printable or not, so that the data bytes are really compared.
std::string TestData(int length, unsigned seed) {
    std::string s;
    unsigned x = seed * 2654435761u + 12345u;
    static const char kText[] = "Aztec round trip 0123456789 ABCDEF abcdef -+./:";
    for (int i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        if (i % 7 == 6)
            s.push_back(char((x >> 16) & 0xFF));
        else
            s.push_back(kText[(x >> 16) % (sizeof(kText) - 1)]);
    }
    return s;
}

// zint's size option: 1-4 compact with 1-4 layers, 5-36 full range with 1-32 layers.
Rendered RenderAztec(const std::string& data, int size, int moduleSize, int quietZone = 4) {
    qvtest::RenderOptions o;
    o.moduleSize = moduleSize;
    o.quietZone = quietZone;
    o.option2 = size;
    return qvtest::Render(BARCODE_AZTEC, data, o);
}

// Test data that fills about two thirds of what a symbol of this size holds.
std::string FittingData(int size, unsigned seed) {
    int length = size <= 4 ? 8 + 14 * size : 40 * (size - 3);
    while (length > 1 && !RenderAztec(TestData(length, seed), size, 1, 0).error.empty()) length = length * 9 / 10;
    return TestData(std::max(1, length * 2 / 3), seed);
}

double Distance(DW_POINT a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The result's corners against the expected TL, TR, BL, BR.
void ExpectCorners(const Decoded& d, const Point expected[4], double tolerance, const std::string& what) {
    static const char* kNames[4] = {"top left", "top right", "bottom left", "bottom right"};
    for (int i = 0; i < 4; ++i)
        EXPECT_LE(Distance(d.points[i], expected[i]), tolerance)
            << what << ": " << kNames[i] << " at (" << d.points[i].x << ", " << d.points[i].y << "), expected ("
            << expected[i].x << ", " << expected[i].y << ")";
}

// The decoded bytes of a message: every backslash comes out doubled.
std::vector<uint8_t> Bytes(const std::string& s) {
    std::vector<uint8_t> out;
    for (char c : s) {
        out.push_back(uint8_t(c));
        if (c == '\\') out.push_back(uint8_t(c));
    }
    return out;
}

// Every size, compact and full range, at 3 to 8 pixels per module in the four right-angle
// rotations: one result of the Aztec type with the text and bytes, quality 100 and corners
// within one module of the rendered ones.
TEST(AztecRoundTrip, EverySizeInFourRotations) {
    for (int size = 1; size <= 36; ++size) {
        const std::string data = FittingData(size, unsigned(size));
        const int module = 3 + size % 6;
        const Rendered r = RenderAztec(data, size, module);
        ASSERT_TRUE(r.error.empty()) << "size " << size << ": " << r.error;
        for (int angle : {0, 90, 180, 270}) {
            const std::string what = "size " + std::to_string(size) + " at " + std::to_string(angle);
            const Image img = qvtest::Rotate(r.image, angle);
            Point expected[4];
            qvtest::RotateCorners(r.image, angle, r.corners, expected);
            const DW_DECODEPARAMS params = AztecParams();
            const auto res = qvtest::DecodeImage(img, &params);
            ASSERT_EQ(res.size(), 1u) << what;
            EXPECT_EQ(res[0].type, kAztecType) << what;
            EXPECT_EQ(res[0].bytes, Bytes(data)) << what;
            EXPECT_EQ(res[0].quality, 100) << what;
            ExpectCorners(res[0], expected, module, what);
        }
    }
}

// Compact symbols at large modules: the column through the bullseye then ends within the
// mode ring, so its centre pattern ends on the column's last transition.
TEST(AztecRoundTrip, CompactSymbolsAtLargeModules) {
    for (int size = 1; size <= 4; ++size)
        for (int module = 6; module <= 12; ++module) {
            const std::string data = FittingData(size, unsigned(7 * size + module));
            const Rendered r = RenderAztec(data, size, module);
            ASSERT_TRUE(r.error.empty());
            const DW_DECODEPARAMS params = AztecParams();
            const auto res = qvtest::DecodeImage(r.image, &params);
            ASSERT_EQ(res.size(), 1u) << "size " << size << " module " << module;
            EXPECT_EQ(res[0].bytes, Bytes(data)) << "size " << size << " module " << module;
            ExpectCorners(res[0], r.corners, module, "compact");
        }
}

// Full-range symbols of 5 to 32 layers (those with a reference grid) under a slight
// perspective, blur and noise.
TEST(AztecRoundTrip, FullRangeUnderPerspectiveBlurAndNoise) {
    struct Case {
        int layers;
        int module;
        double blur;
        double noise;
    };
    const Case cases[] = {{5, 4, 0.8, 0},  {6, 5, 0, 8},    {8, 4, 0.7, 5}, {11, 4, 0.6, 6},
                          {15, 3, 0.5, 4}, {20, 4, 0.7, 6}, {26, 3, 0.5, 4}, {32, 3, 0.6, 5}};
    for (const Case& c : cases) {
        const int size = c.layers + 4;
        const std::string data = FittingData(size, unsigned(size + 100));
        const Rendered r = RenderAztec(data, size, c.module);
        ASSERT_TRUE(r.error.empty());
        const double w = r.image.width, h = r.image.height;
        const Point dst[4] = {{0.03 * w, 0.01 * h}, {0.98 * w, 0.04 * h}, {0.01 * w, 0.97 * h}, {0.95 * w, 0.99 * h}};
        Image img = qvtest::Warp(r.image, dst, int(w), int(h));
        img = qvtest::Blur(img, c.blur);
        if (c.noise > 0) img = qvtest::AddNoise(img, c.noise, unsigned(c.layers));
        Point expected[4];
        for (int i = 0; i < 4; ++i) expected[i] = qvtest::WarpedPoint(r.image, dst, r.corners[i]);
        const std::string what = std::to_string(c.layers) + " layers";
        const DW_DECODEPARAMS params = AztecParams();
        const auto res = qvtest::DecodeImage(img, &params);
        ASSERT_EQ(res.size(), 1u) << what;
        EXPECT_EQ(res[0].bytes, Bytes(data)) << what;
        ExpectCorners(res[0], expected, 1.5 * c.module, what);
    }
}

// polarityMode 2 reads light-on-dark symbols only, 1 dark-on-light only, 0 and 3 both.
TEST(AztecRoundTrip, PolarityModes) {
    for (int size : {2, 6, 12}) {
        const std::string data = FittingData(size, unsigned(size + 3));
        const Rendered r = RenderAztec(data, size, 4);
        ASSERT_TRUE(r.error.empty());
        const Image reversed = qvtest::Invert(r.image);
        DW_DECODEPARAMS params = AztecParams();
        struct Case {
            uint32_t mode;
            bool normal;
            bool reversed;
        };
        const Case cases[] = {{1, true, false}, {2, false, true}, {0, true, true}, {3, true, true}};
        for (const Case& c : cases) {
            params.polarityMode = c.mode;
            const auto normal = qvtest::DecodeImage(r.image, &params);
            const auto inverse = qvtest::DecodeImage(reversed, &params);
            EXPECT_EQ(normal.size(), c.normal ? 1u : 0u) << "size " << size << " mode " << c.mode;
            ASSERT_EQ(inverse.size(), c.reversed ? 1u : 0u) << "size " << size << " mode " << c.mode;
            if (c.reversed) {
                EXPECT_EQ(inverse[0].bytes, Bytes(data));
                ExpectCorners(inverse[0], r.corners, 4, "reversed");
            }
        }
    }
}

// A mirrored symbol's orientation marks match at most 8 of 12 in every rotation.
TEST(AztecRoundTrip, MirroredSymbolGivesNothing) {
    for (int size : {1, 3, 5, 9, 20}) {
        const Rendered r = RenderAztec(FittingData(size, unsigned(size)), size, 4);
        ASSERT_TRUE(r.error.empty());
        DW_DECODEPARAMS params = AztecParams();
        params.typeMask |= kAztecLocatedType;
        for (int angle : {0, 90})
            EXPECT_TRUE(qvtest::DecodeImage(qvtest::Rotate(qvtest::Mirror(r.image), angle), &params).empty())
                << "size " << size << " at " << angle;
    }
}

std::string Text(const std::string& s) {
    const std::vector<uint8_t> b = Bytes(s);
    return std::string(b.begin(), b.end());
}

// Paints module (column, row) of a rendered symbol.
void PaintModule(Image& img, const Rendered& r, int column, int row, int module, uint8_t value) {
    const int x0 = int(r.corners[0].x) + column * module, y0 = int(r.corners[0].y) + row * module;
    for (int y = y0; y < y0 + module; ++y)
        for (int x = x0; x < x0 + module; ++x) img.at(x, y) = value;
}

// The twelve orientation modules, as offsets from the symbol's centre module (columns
// right, rows down), for a compact (h = 5) or full-range (h = 7) bullseye: three at each
// corner of the mode ring.
std::vector<std::pair<int, int>> OrientationModules(int h) {
    return {{-h, -h + 1}, {-h, -h},    {-h + 1, -h}, {h - 1, -h}, {h, -h},      {h, -h + 1},
            {h, h - 1},   {h, h},      {h - 1, h},   {-h + 1, h}, {-h, h},      {-h, h - 1}};
}

// Nine matching orientation marks of twelve are enough; eight are not.
TEST(AztecRoundTrip, NineOrientationMarksSufficeEightDoNot) {
    for (int size : {2, 7}) {
        const std::string data = FittingData(size, unsigned(size + 50));
        const int module = 5;
        const Rendered r = RenderAztec(data, size, module);
        ASSERT_TRUE(r.error.empty());
        const int centre = r.modulesWide / 2;
        const auto marks = OrientationModules(size <= 4 ? 5 : 7);
        for (int flips : {3, 4}) {
            Image img = r.image;
            // Turn the first marks of each corner into their opposite.
            for (int i = 0; i < flips; ++i) {
                const auto& m = marks[size_t(3 * i)];
                const int column = centre + m.first, row = centre + m.second;
                const bool dark = r.modules[size_t(row)][size_t(column)] != 0;
                PaintModule(img, r, column, row, module, dark ? 255 : 0);
            }
            for (int angle : {0, 90, 180, 270}) {
                DW_DECODEPARAMS params = AztecParams();
                params.typeMask |= kAztecLocatedType;
                const auto res = qvtest::DecodeImage(qvtest::Rotate(img, angle), &params);
                const std::string what = "size " + std::to_string(size) + ", " + std::to_string(12 - flips) +
                                         " marks, at " + std::to_string(angle);
                if (flips == 3) {
                    ASSERT_EQ(res.size(), 1u) << what;
                    EXPECT_EQ(res[0].type, kAztecType) << what;
                    EXPECT_EQ(res[0].bytes, Bytes(data)) << what;
                } else {
                    EXPECT_TRUE(res.empty()) << what;
                }
            }
        }
    }
}

bool IsAreaWhite(const Image& img, const DW_POINT points[4]) {
    const int x0 = std::min(points[0].x, points[2].x) + 2, x1 = std::max(points[1].x, points[3].x) - 2;
    const int y0 = std::min(points[0].y, points[1].y) + 2, y1 = std::max(points[2].y, points[3].y) - 2;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (img.at(x, y) != 255) return false;
    return true;
}

// With maxAztecResults 2 both symbols are read, and both are painted white in the
// caller's pixels; with 1 the first read ends the scan and nothing is painted.
TEST(AztecRoundTrip, TwoSymbolsAreReadAndPainted) {
    const std::string a = TestData(30, 1), b = TestData(60, 2);
    const Rendered ra = RenderAztec(a, 3, 4, 6), rb = RenderAztec(b, 8, 4, 6);
    ASSERT_TRUE(ra.error.empty() && rb.error.empty());
    const Image canvas = qvtest::SideBySide({&ra.image, &rb.image});
    for (uint32_t maxResults : {2u, 1u}) {
        Image work = canvas;
        CDecoderWrap wrap;
        ASSERT_EQ(wrap.InitLib(nullptr), 0);
        const DW_DECODEPARAMS params = AztecParams(maxResults);
        ASSERT_EQ(wrap.SetDecoderParams(params), 0);
        ASSERT_EQ(wrap.Decode(work.pixels.data(), work.width, work.height, nullptr), 0);
        int count = 0;
        wrap.getResNum(&count);
        ASSERT_EQ(count, int(maxResults));
        std::vector<std::string> texts;
        for (int i = 0; i < count; ++i) {
            const char* text = nullptr;
            wrap.getResHymanData(&text, i);
            texts.push_back(text ? text : "");
            const DW_POINT* points = nullptr;
            ASSERT_EQ(wrap.getResPoints(&points, i), 0);
            EXPECT_EQ(IsAreaWhite(work, points), maxResults > 1) << "result " << i << " of " << maxResults;
        }
        if (maxResults == 2) {
            std::sort(texts.begin(), texts.end());
            std::vector<std::string> want = {Text(a), Text(b)};
            std::sort(want.begin(), want.end());
            EXPECT_EQ(texts, want);
        }
    }
}

// A symbol damaged beyond correction but with its bullseye and mode message whole: one
// located-only report with quality 0 when bit 20 asks for it, none otherwise.
TEST(AztecRoundTrip, DamagedSymbolIsReportedOnRequest) {
    for (int size : {3, 6, 10}) {
        const std::string data = FittingData(size, unsigned(size + 9));
        const int module = 4;
        const Rendered r = RenderAztec(data, size, module);
        ASSERT_TRUE(r.error.empty());
        Image img = r.image;
        // A checkerboard over the outer layers, leaving the bullseye and mode ring.
        const int centre = r.modulesWide / 2, keep = size <= 4 ? 6 : 8;
        for (int row = 0; row < r.modulesHigh; ++row)
            for (int column = 0; column < r.modulesWide; ++column)
                if (std::max(std::abs(row - centre), std::abs(column - centre)) > keep)
                    PaintModule(img, r, column, row, module, (row + column) % 2 ? 0 : 255);
        DW_DECODEPARAMS params = AztecParams();
        EXPECT_TRUE(qvtest::DecodeImage(img, &params).empty()) << size;
        params.typeMask |= kAztecLocatedType;
        const auto res = qvtest::DecodeImage(img, &params);
        ASSERT_EQ(res.size(), 1u) << size;
        EXPECT_EQ(res[0].type, kAztecLocatedType);
        EXPECT_TRUE(res[0].bytes.empty());
        EXPECT_TRUE(res[0].text.empty());
        EXPECT_EQ(res[0].quality, 0);
        if (size <= 8) ExpectCorners(res[0], r.corners, module, "located");
    }
}

// Below 26 pixels wide, or with no row strictly between 13 and height - 13, nothing is
// scanned; one pixel more in either direction reads the same symbol.
TEST(AztecRoundTrip, SmallImages) {
    const std::string data = "AZ";
    const Rendered r = RenderAztec(data, 1, 1, 5);
    ASSERT_TRUE(r.error.empty());
    ASSERT_EQ(r.image.width, 25);
    struct Case {
        int width;
        int height;
        bool reads;
    };
    const Case cases[] = {{25, 100, false}, {26, 100, true}, {100, 27, false}, {100, 28, true}};
    for (const Case& c : cases) {
        Image canvas(c.width, c.height, 255);
        // The centre module on row 14 (the only row of a 28-pixel image) and column 12.
        qvtest::Place(canvas, r.image, 0, c.height == 100 ? 40 : 2);
        const DW_DECODEPARAMS params = AztecParams();
        const auto res = qvtest::DecodeImage(canvas, &params);
        EXPECT_EQ(res.size(), c.reads ? 1u : 0u) << c.width << " x " << c.height;
    }
}

// aztecScanMode 1 and 2 change the row step only; aztecAimPrefix puts "]z0" in front of
// the text, not of the bytes; a maximum of 0 switches the family off.
TEST(AztecRoundTrip, SettingsOfTheFamily) {
    const std::string data = TestData(40, 77);
    const Rendered r = RenderAztec(data, 7, 3, 12);
    ASSERT_TRUE(r.error.empty());
    DW_DECODEPARAMS params = AztecParams();
    for (uint32_t mode : {0u, 1u, 2u}) {
        params.aztecScanMode = mode;
        const auto res = qvtest::DecodeImage(r.image, &params);
        ASSERT_EQ(res.size(), 1u) << "mode " << mode;
        EXPECT_EQ(res[0].bytes, Bytes(data));
    }
    params.aztecAimPrefix = 1;
    auto res = qvtest::DecodeImage(r.image, &params);
    ASSERT_EQ(res.size(), 1u);
    EXPECT_EQ(res[0].text, "]z0" + Text(data));
    EXPECT_EQ(res[0].bytes, Bytes(data));
    params = AztecParams(0);
    EXPECT_TRUE(qvtest::DecodeImage(r.image, &params).empty());
}

}  // namespace
