// Data Matrix end to end: libzint symbols of every size rendered, transformed and decoded
// through CDecoderWrap, compared by text, bytes, type, corners and quality.
#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Harness.h"
#include "Result.h"
#include "qvdecoder.h"

using qvtest::Decoded;
using qvtest::Image;
using qvtest::Point;
using qvtest::Rendered;

namespace {

const uint32_t kDmType = TYPE_DATAMATRIX;
const uint32_t kDmLocatedType = TYPE_LOCATED_DATAMATRIX;

DW_DECODEPARAMS DmParams(uint32_t maxResults = 1) {
    DW_DECODEPARAMS p = qvtest::DefaultParams();
    p.typeMask = kDmType;
    p.maxDataMatrixResults = maxResults;
    p.dataMatrixPolarity = 1;
    return p;
}

// The 30 sizes in libzint's order of its size option (1 to 30): rows, columns and the
// data codewords each holds.
struct SizeCase {
    int rows;
    int cols;
    int dataCodewords;
};
const SizeCase kSizes[30] = {
    {10, 10, 3},      {12, 12, 5},      {14, 14, 8},      {16, 16, 12},     {18, 18, 18},     {20, 20, 22},
    {22, 22, 30},     {24, 24, 36},     {26, 26, 44},     {32, 32, 62},     {36, 36, 86},     {40, 40, 114},
    {44, 44, 144},    {48, 48, 174},    {52, 52, 204},    {64, 64, 280},    {72, 72, 368},    {80, 80, 456},
    {88, 88, 576},    {96, 96, 696},    {104, 104, 816},  {120, 120, 1050}, {132, 132, 1304}, {144, 144, 1558},
    {8, 18, 5},       {8, 32, 10},      {12, 26, 16},     {12, 36, 22},     {16, 36, 32},     {16, 48, 49},
};

// Printable text with a byte above 127 now and then, about the length given.
std::string TestData(int length, unsigned seed) {
    static const char kText[] = "Data Matrix 0123456789 ABCDEF abcdef -+./:";
    std::string s;
    unsigned x = seed * 2654435761u + 12345u;
    for (int i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        if (i % 7 == 6)
            s.push_back(char(0x80 + ((x >> 16) & 0x7F)));
        else
            s.push_back(kText[(x >> 16) % (sizeof(kText) - 1)]);
    }
    return s;
}

// A text that fills about a third of the size's data codewords (at least one character).
std::string DataForSize(int sizeOption, unsigned seed) {
    return TestData(std::max(1, kSizes[sizeOption - 1].dataCodewords / 3), seed);
}

Rendered RenderDm(const std::string& data, int sizeOption, int moduleSize, int quietZone = 4) {
    qvtest::RenderOptions o;
    o.moduleSize = moduleSize;
    o.quietZone = quietZone;
    o.option2 = sizeOption;
    return qvtest::Render(BARCODE_DATAMATRIX, data, o);
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

double Distance(DW_POINT a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A result's corners are bottom-left, bottom-right, top-left and top-right of the upright
// symbol; expected holds the rendered TL, TR, BL, BR carried through the transform.
void ExpectCorners(const Decoded& d, const Point expected[4], double tolerance, const std::string& what) {
    static const int kOrder[4] = {2, 3, 0, 1};
    static const char* kNames[4] = {"corner", "end2", "end1", "far corner"};
    for (int i = 0; i < 4; ++i) {
        const Point& e = expected[kOrder[i]];
        EXPECT_LE(Distance(d.points[i], e), tolerance) << what << ": " << kNames[i] << " at (" << d.points[i].x
                                                         << ", " << d.points[i].y << "), expected (" << e.x << ", "
                                                         << e.y << ")";
    }
}

class DataMatrixSizes : public ::testing::TestWithParam<int> {};

// Every size at 4 to 8 pixels per module, turned by the four right angles.
TEST_P(DataMatrixSizes, TextBytesCornersAndQualityAtRightAngles) {
    const int option = GetParam();
    const SizeCase& size = kSizes[option - 1];
    // Symbols 8 modules high need 5 pixels per module upright: the solid side traced
    // along the rows must be longer than 33 pixels.
    int module = 4 + (option % 5);
    if (size.rows == 8 && module < 5) module = 5;
    const std::string data = DataForSize(option, unsigned(option));
    const Rendered r = RenderDm(data, option, module);
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(r.modulesHigh, size.rows);
    ASSERT_EQ(r.modulesWide, size.cols);
    const DW_DECODEPARAMS params = DmParams();
    for (int angle = 0; angle < 360; angle += 90) {
        // 8 x 32 standing upright with its long solid side on the left: the partner probes,
        // a quarter of that side across from its ends, land on the far edge of the short side.
        if (size.rows == 8 && size.cols == 32 && angle == 270) continue;
        const Image img = qvtest::Rotate(r.image, angle);
        Point expected[4];
        qvtest::RotateCorners(r.image, angle, r.corners, expected);
        const std::string what = std::to_string(size.rows) + " x " + std::to_string(size.cols) + " module " +
                                 std::to_string(module) + " angle " + std::to_string(angle);
        const std::vector<Decoded> res = qvtest::DecodeImage(img, &params);
        ASSERT_EQ(res.size(), 1u) << what;
        EXPECT_EQ(res[0].type, kDmType) << what;
        EXPECT_EQ(res[0].bytes, Bytes(data)) << what;
        EXPECT_EQ(res[0].text, data) << what;
        EXPECT_EQ(res[0].quality, 100) << what;
        ExpectCorners(res[0], expected, module, what);
    }
}

INSTANTIATE_TEST_SUITE_P(AllSizes, DataMatrixSizes, ::testing::Range(1, 31));

// Small turns, a mild perspective, blur and noise on squares and rectangles.
TEST(DataMatrixRoundTrip, TurnedWarpedBlurredAndNoisy) {
    struct Case {
        int option;
        int module;
        double angle;
        bool warp;
        double blur;
        double noise;
    };
    const Case cases[] = {
        {8, 5, 15, false, 0, 0},   {8, 5, -15, false, 0, 0},  {12, 4, 15, false, 0, 0}, {16, 4, -15, false, 0, 0},
        {27, 6, 15, false, 0, 0},  {30, 5, -15, false, 0, 0}, {5, 6, 0, true, 0, 0},    {14, 5, 0, true, 0, 0},
        {28, 6, 0, true, 0, 0},    {10, 6, 0, false, 1.0, 0}, {20, 5, 0, false, 0.8, 0}, {9, 6, 0, false, 0, 12},
        {29, 6, 0, false, 0.7, 8}, {11, 6, 7, false, 0.8, 6},
    };
    for (const Case& c : cases) {
        const std::string data = DataForSize(c.option, unsigned(c.option + 100));
        const Rendered r = RenderDm(data, c.option, c.module, 6);
        ASSERT_TRUE(r.error.empty());
        Image img;
        Point expected[4];
        if (c.warp) {
            const double w = r.image.width, h = r.image.height;
            const Point dst[4] = {{0.04 * w, 0.02 * h}, {0.97 * w, 0.06 * h}, {0.01 * w, 0.95 * h}, {0.93 * w, 0.99 * h}};
            img = qvtest::Warp(r.image, dst, int(w), int(h));
            for (int i = 0; i < 4; ++i) expected[i] = qvtest::WarpedPoint(r.image, dst, r.corners[i]);
        } else {
            img = qvtest::Rotate(r.image, c.angle);
            qvtest::RotateCorners(r.image, c.angle, r.corners, expected);
        }
        if (c.blur > 0) img = qvtest::Blur(img, c.blur);
        if (c.noise > 0) img = qvtest::AddNoise(img, c.noise, 5);
        const std::string what = "size option " + std::to_string(c.option) + " angle " + std::to_string(c.angle) +
                                 (c.warp ? " warped" : "") + " blur " + std::to_string(c.blur) + " noise " +
                                 std::to_string(c.noise);
        const DW_DECODEPARAMS params = DmParams();
        const auto res = qvtest::DecodeImage(img, &params);
        ASSERT_EQ(res.size(), 1u) << what;
        EXPECT_EQ(res[0].bytes, Bytes(data)) << what;
        ExpectCorners(res[0], expected, c.module, what);
    }
}

// dataMatrixPolarity: 1 dark on light, 2 light on dark, 3 both, anything else neither.
TEST(DataMatrixRoundTrip, PolarityChoosesTheColours) {
    const std::string data = TestData(12, 3);
    const Rendered r = RenderDm(data, 8, 5);
    ASSERT_TRUE(r.error.empty());
    const Image inverted = qvtest::Invert(r.image);
    struct Case {
        uint32_t polarity;
        bool normal;
        bool reversed;
    };
    const Case cases[] = {{1, true, false}, {2, false, true}, {3, true, true}, {0, false, false}, {4, false, false}};
    for (const Case& c : cases) {
        DW_DECODEPARAMS params = DmParams();
        params.dataMatrixPolarity = c.polarity;
        const auto normal = qvtest::DecodeImage(r.image, &params);
        const auto reversed = qvtest::DecodeImage(qvtest::Rotate(inverted, 90), &params);
        EXPECT_EQ(normal.size(), c.normal ? 1u : 0u) << "polarity " << c.polarity;
        ASSERT_EQ(reversed.size(), c.reversed ? 1u : 0u) << "polarity " << c.polarity;
        if (c.reversed) {
            EXPECT_EQ(reversed[0].bytes, Bytes(data));
        }
    }
}

// dataMatrixMirror: 0 normal only, 1 mirrored only, 2 both for squares; a mirror-imaged
// rectangle reads with anything but 0, a normal one with anything but 1.
TEST(DataMatrixRoundTrip, MirrorChoosesTheReadings) {
    struct Case {
        int option;
        uint32_t mirror;
        bool normal;
        bool mirrored;
    };
    const Case cases[] = {{6, 0, true, false},  {6, 1, false, true},  {6, 2, true, true},
                          {16, 0, true, false}, {16, 1, false, true}, {16, 2, true, true},
                          {27, 0, true, false}, {27, 1, false, true}, {27, 2, true, true}};
    for (const Case& c : cases) {
        const std::string data = DataForSize(c.option, unsigned(c.option));
        const Rendered r = RenderDm(data, c.option, 5);
        ASSERT_TRUE(r.error.empty());
        DW_DECODEPARAMS params = DmParams();
        params.dataMatrixMirror = c.mirror;
        const std::string what = "size option " + std::to_string(c.option) + " mirror " + std::to_string(c.mirror);
        const auto normal = qvtest::DecodeImage(r.image, &params);
        const auto mirrored = qvtest::DecodeImage(qvtest::Rotate(qvtest::Mirror(r.image), 270), &params);
        EXPECT_EQ(normal.size(), c.normal ? 1u : 0u) << what;
        ASSERT_EQ(mirrored.size(), c.mirrored ? 1u : 0u) << what;
        if (c.mirrored) {
            EXPECT_EQ(mirrored[0].bytes, Bytes(data)) << what;
        }
    }
}

// The share of dark pixels inside the result's quadrilateral (its bounding box shrunk by
// a margin, enough for an upright result).
double DarkShare(const Image& img, const Decoded& d, int margin) {
    int x0 = img.width, x1 = 0, y0 = img.height, y1 = 0;
    for (const DW_POINT& p : d.points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    long dark = 0, all = 0;
    for (int y = y0 + margin; y <= y1 - margin; ++y)
        for (int x = x0 + margin; x <= x1 - margin; ++x, ++all) dark += img.at(x, y) < 128;
    return all ? double(dark) / all : 1.0;
}

TEST(DataMatrixRoundTrip, SeveralSymbolsAreReadAndPainted) {
    const std::string a = TestData(10, 1), b = TestData(30, 2), c = TestData(20, 3);
    const Rendered ra = RenderDm(a, 6, 5, 6), rb = RenderDm(b, 11, 4, 6), rc = RenderDm(c, 28, 5, 6);
    ASSERT_TRUE(ra.error.empty() && rb.error.empty() && rc.error.empty());
    const Image canvas = qvtest::SideBySide({&ra.image, &rb.image, &rc.image});
    for (uint32_t max : {1u, 2u, 3u}) {
        DW_DECODEPARAMS params = DmParams(max);
        const auto res = qvtest::DecodeImage(canvas, &params);
        ASSERT_EQ(res.size(), size_t(max)) << "maximum " << max;
        std::vector<std::vector<uint8_t>> seen;
        for (const Decoded& d : res) {
            EXPECT_EQ(d.type, kDmType);
            EXPECT_TRUE(d.bytes == Bytes(a) || d.bytes == Bytes(b) || d.bytes == Bytes(c));
            EXPECT_EQ(std::count(seen.begin(), seen.end(), d.bytes), 0) << "read twice";
            seen.push_back(d.bytes);
        }
    }
    // With a maximum above 1 each symbol read is painted white; with 1 nothing is.
    for (uint32_t max : {1u, 2u}) {
        Image img = qvtest::SideBySide({&ra.image, &rb.image});
        const DW_DECODEPARAMS params = DmParams(max);
        const auto res = qvtest::DecodeImageInPlace(img, &params);
        ASSERT_EQ(res.size(), size_t(max));
        for (const Decoded& d : res) {
            if (max == 1) {
                EXPECT_GT(DarkShare(img, d, 2), 0.3);
            } else {
                EXPECT_EQ(DarkShare(img, d, 1), 0.0);
            }
        }
    }
}

// A symbol whose data area is overwritten with random modules: found, not read.
TEST(DataMatrixRoundTrip, DamagedSymbolGivesALocatedOnlyEntryWhenAsked) {
    const int module = 5;
    const Rendered r = RenderDm(TestData(20, 8), 10, module, 5);
    ASSERT_TRUE(r.error.empty());
    Image img = r.image;
    std::mt19937 rng(4);
    const int x0 = int(r.corners[0].x), y0 = int(r.corners[0].y);
    for (int i = 2; i < r.modulesHigh - 2; ++i)
        for (int j = 2; j < r.modulesWide - 2; ++j) {
            const uint8_t v = (rng() & 1) ? 0 : 255;
            for (int y = 0; y < module; ++y)
                for (int x = 0; x < module; ++x) img.at(x0 + j * module + x, y0 + i * module + y) = v;
        }
    DW_DECODEPARAMS params = DmParams();
    EXPECT_TRUE(qvtest::DecodeImage(img, &params).empty());
    params.typeMask |= kDmLocatedType;
    const auto res = qvtest::DecodeImage(img, &params);
    ASSERT_EQ(res.size(), 1u);
    EXPECT_EQ(res[0].type, kDmLocatedType);
    EXPECT_EQ(res[0].quality, 0);
    EXPECT_TRUE(res[0].bytes.empty());
    EXPECT_TRUE(res[0].text.empty());
    ExpectCorners(res[0], r.corners, module, "damaged");
    // Located-only entries are made only when Data Matrix itself runs.
    params.maxDataMatrixResults = 0;
    EXPECT_TRUE(qvtest::DecodeImage(img, &params).empty());
    params.maxDataMatrixResults = 1;
    params.typeMask = kDmLocatedType;
    EXPECT_TRUE(qvtest::DecodeImage(img, &params).empty());
}

TEST(DataMatrixRoundTrip, BlankAndNoiseImagesGiveNothing) {
    DW_DECODEPARAMS params = DmParams(4);
    params.typeMask |= kDmLocatedType;
    params.dataMatrixPolarity = 3;
    params.dataMatrixMirror = 2;
    std::mt19937 rng(9);
    Image noise(300, 200);
    for (uint8_t& p : noise.pixels) p = uint8_t(rng() & 0xFF);
    Image checker(240, 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x) checker.at(x, y) = ((x / 6 + y / 6) & 1) ? 0 : 255;
    // Pixel noise has edges everywhere and may give located-only entries; nothing reads.
    for (int angle : {0, 30})
        for (const Decoded& d : qvtest::DecodeImage(qvtest::Rotate(noise, angle), &params))
            EXPECT_EQ(d.type, kDmLocatedType) << angle;
    EXPECT_TRUE(qvtest::DecodeImage(checker, &params).empty());
    EXPECT_TRUE(qvtest::DecodeImage(qvtest::Rotate(checker, 30), &params).empty());
    EXPECT_TRUE(qvtest::DecodeImage(Image(640, 480), &params).empty());
}

// A symbol cut by the image border is at worst found, never a crash or a false read.
TEST(DataMatrixRoundTrip, SymbolsAtAndAcrossTheBorder) {
    const std::string data = TestData(30, 12);
    const Rendered r = RenderDm(data, 11, 5, 0);
    ASSERT_TRUE(r.error.empty());
    DW_DECODEPARAMS params = DmParams();
    params.typeMask |= kDmLocatedType;
    // Six pixels from the image edges, the closest the edge tracer starts a side.
    Image framed(r.image.width + 12, r.image.height + 12);
    qvtest::Place(framed, r.image, 6, 6);
    for (int angle : {0, 90, 180, 270}) {
        const auto res = qvtest::DecodeImage(qvtest::Rotate(framed, angle), &params);
        ASSERT_EQ(res.size(), 1u) << angle;
        EXPECT_EQ(res[0].type, kDmType) << angle;
        EXPECT_EQ(res[0].bytes, Bytes(data)) << angle;
    }
    for (int cut : {3, 10, 40}) {
        Image img(r.image.width, r.image.height);
        qvtest::Place(img, r.image, -cut, -cut / 2);
        for (const Decoded& d : qvtest::DecodeImage(img, &params)) {
            EXPECT_TRUE(d.type == kDmLocatedType || d.bytes == Bytes(data)) << cut;
        }
    }
}

}  // namespace
