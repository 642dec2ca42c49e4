// QR Code end to end: libzint symbols rendered, transformed and decoded through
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

// Both values serve twice: OR-ed into typeMask to ask for a kind of result, and compared with the
// type a result carries. They are separate bits, 30 here and 27 below (seven hex digits, not
// eight), so a test can add the second without disturbing the first.
const uint32_t kQrType = 0x40000000u;
const uint32_t kQrLocatedType = 0x8000000u;

// Asks for decoded QR symbols only and for one result unless the caller says otherwise. Tests that
// need located-only results, inverted print or mirrored reading change the returned copy.
DW_DECODEPARAMS QrParams(uint32_t maxResults = 1) {
    DW_DECODEPARAMS p = qvtest::DefaultParams();
    p.typeMask = kQrType;
    p.maxQrResults = maxResults;
    return p;
}

// Bytes of every value, printable or not, so that the data bytes are really compared.
std::string TestData(int length, unsigned seed) {
    // The same length and seed give the same string, so a failing case can be repeated. The
    // unsigned products wrap modulo 2^32, which is defined behaviour and part of the generator.
    std::string s;
    unsigned x = seed * 2654435761u + 12345u;
    static const char kText[] = "QR Code round trip 0123456789 ABCDEF abcdef -+./:";
    for (int i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        // Indices 4, 9, 14 and so on get a raw byte from 0 to 255, the others a character of
        // kText; a 7-byte string thus has one raw byte. A raw byte may be zero, so the result must
        // be handled by its length. Bits 16 and up are used because the low bits of such a
        // generator repeat after short periods.
        if (i % 5 == 4)
            s.push_back(char((x >> 16) & 0xFF));
        else
            s.push_back(kText[(x >> 16) % (sizeof(kText) - 1)]);
    }
    return s;
}

// The caller has to check error in the returned value before using the image, since the data may
// not fit the version and level asked for.
Rendered RenderQr(const std::string& data, int version, int level, int moduleSize, int quietZone = 4) {
    qvtest::RenderOptions o;
    o.moduleSize = moduleSize;
    o.quietZone = quietZone;
    o.option1 = level;  // 1 L, 2 M, 3 Q, 4 H
    o.option2 = version;
    return qvtest::Render(BARCODE_QRCODE, data, o);
}

// Straight-line distance in pixels, so a tolerance means the same at any rotation of the symbol.
double PointDistance(DW_POINT a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The result's corners against the expected TL, TR, BL, BR.
void ExpectCorners(const Decoded& d, const Point expected[4], double tolerance, const std::string& what) {
    // The order is row by row, not around the outline: index 2 is the bottom left and index 3 the
    // bottom right. Positions refer to the symbol, so in a rotated image the symbol's top left may
    // be anywhere. The checks are non-fatal, so one failure still reports the remaining corners.
    static const char* kNames[4] = {"top left", "top right", "bottom left", "bottom right"};
    for (int i = 0; i < 4; ++i)
        EXPECT_LE(PointDistance(d.points[i], expected[i]), tolerance)
            << what << ": " << kNames[i] << " at (" << d.points[i].x << ", " << d.points[i].y << "), expected ("
            << expected[i].x << ", " << expected[i].y << ")";
}

// The conversion to uint8_t is modulo 256, so bytes from 0x80 up compare correctly whether char is
// signed or not.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Level uses the numbering of RenderQr, 1 for L to 4 for H; moduleSize is in pixels.
struct SymbolCase {
    int version;
    int level;
    int moduleSize;
};

class QrRoundTrip : public ::testing::TestWithParam<SymbolCase> {};

// One symbol is rendered per case, then the image and its known corners are turned together by 0,
// 90, 180 and 270 degrees. What the decoder returns is compared with the turned corners and the
// unchanged data.
TEST_P(QrRoundTrip, TextBytesCornersAndQualityAtRightAngles) {
    const SymbolCase c = GetParam();
    // Version 1 gets 7 bytes, which is all that level H holds there in byte mode; the others get
    // three bytes per version, 120 for version 40. Levels stay below 10, so version * 10 + level
    // gives a different seed for each pair.
    const std::string data = TestData(c.version < 2 ? 7 : 3 * c.version, unsigned(c.version * 10 + c.level));
    const Rendered r = RenderQr(data, c.version, c.level, c.moduleSize);
    ASSERT_TRUE(r.error.empty()) << r.error;
    // Confirms that the version asked for was really drawn: 21 modules for version 1, 45 for
    // version 7, 177 for version 40.
    ASSERT_EQ(r.modulesWide, 17 + 4 * c.version);
    const DW_DECODEPARAMS params = QrParams();
    for (int angle = 0; angle < 360; angle += 90) {
        const Image img = qvtest::Rotate(r.image, angle);
        Point expected[4];
        qvtest::RotateCorners(r.image, angle, r.corners, expected);
        const std::vector<Decoded> res = qvtest::DecodeImage(img, &params);
        const std::string what = "version " + std::to_string(c.version) + " level " + std::to_string(c.level) +
                                 " module " + std::to_string(c.moduleSize) + " angle " + std::to_string(angle);
        ASSERT_EQ(res.size(), 1u) << what;
        EXPECT_EQ(res[0].type, kQrType) << what;
        EXPECT_EQ(res[0].bytes, Bytes(data)) << what;
        // The text is compared as a prefix of the data, because the data can contain zero and
        // unprintable bytes; the line above compares the whole message. A text longer than the
        // data fails, as substr stops at the end of data.
        EXPECT_EQ(res[0].text, data.substr(0, res[0].text.size())) << what;
        EXPECT_EQ(res[0].quality, 100) << what;
        // One module plus one pixel of tolerance: 3 pixels at module size 2, 13 at module size 12.
        ExpectCorners(res[0], expected, c.moduleSize + 1.0, what);
    }
}

// The versions differ in structure: 1 has no alignment pattern, 2 to 6 have one, and from 7 on
// there are several, plus version information blocks. A new case needs only another entry here,
// provided its data from the test body fits the version and level.
INSTANTIATE_TEST_SUITE_P(Versions, QrRoundTrip,
                         ::testing::Values(SymbolCase{1, 1, 2}, SymbolCase{1, 4, 5}, SymbolCase{1, 2, 12},
                                           SymbolCase{2, 3, 3}, SymbolCase{2, 1, 8}, SymbolCase{6, 4, 4},
                                           SymbolCase{6, 2, 2}, SymbolCase{7, 1, 3}, SymbolCase{7, 4, 6},
                                           SymbolCase{15, 2, 3}, SymbolCase{15, 3, 5}, SymbolCase{27, 4, 3},
                                           SymbolCase{27, 1, 2}, SymbolCase{36, 3, 3}, SymbolCase{40, 1, 2},
                                           SymbolCase{40, 4, 4}, SymbolCase{10, 2, 10}, SymbolCase{3, 3, 12},
                                           SymbolCase{2, 4, 2}, SymbolCase{6, 1, 12}, SymbolCase{7, 2, 9},
                                           SymbolCase{15, 4, 7}, SymbolCase{27, 3, 6}, SymbolCase{36, 2, 5},
                                           SymbolCase{40, 3, 6}));

// The 21 degree turn takes module edges off the pixel grid, so the modes are compared on an image
// harder than an upright render. All three must deliver the same bytes.
TEST(QrRoundTripScanModes, FastAndThoroughModesRead) {
    const std::string data = TestData(40, 11);
    const Rendered r = RenderQr(data, 8, 3, 4);
    ASSERT_TRUE(r.error.empty());
    const Image img = qvtest::Rotate(r.image, 21);
    for (uint32_t mode : {0u, 1u, 2u}) {
        DW_DECODEPARAMS params = QrParams();
        params.qrScanMode = mode;
        const auto res = qvtest::DecodeImage(img, &params);
        ASSERT_EQ(res.size(), 1u) << "qrScanMode " << mode;
        EXPECT_EQ(res[0].bytes, Bytes(data));
    }
}

// Text without the identifier equals the bytes when nothing asks for a prefix.
TEST(QrRoundTripText, TextIsTheMessage) {
    // Printable characters only, so the text can be compared in full here, unlike the generated
    // data with its raw bytes.
    const Rendered r = RenderQr("HELLO WORLD 12345", 2, 2, 4);
    ASSERT_TRUE(r.error.empty());
    const DW_DECODEPARAMS params = QrParams();
    const auto res = qvtest::DecodeImage(r.image, &params);
    ASSERT_EQ(res.size(), 1u);
    EXPECT_EQ(res[0].text, "HELLO WORLD 12345");
}

// Angles run from 0 to 357, 52 images for each of the two versions.
TEST(QrRoundTripRotation, SweepInSevenDegreeSteps) {
    for (int version : {2, 10}) {
        const std::string data = TestData(2 * version + 4, unsigned(version));
        const Rendered r = RenderQr(data, version, 2, 4);
        ASSERT_TRUE(r.error.empty());
        const DW_DECODEPARAMS params = QrParams();
        int failures = 0;
        for (int angle = 0; angle < 360; angle += 7) {
            const Image img = qvtest::Rotate(r.image, angle);
            Point expected[4];
            qvtest::RotateCorners(r.image, angle, r.corners, expected);
            const auto res = qvtest::DecodeImage(img, &params);
            // Failures are recorded without leaving the loop, so one run lists all the angles that
            // fail. The continue is needed because res may be empty and res[0] is read below.
            if (res.size() != 1 || res[0].bytes != Bytes(data)) {
                ++failures;
                ADD_FAILURE() << "version " << version << " angle " << angle << ": " << res.size() << " results";
                continue;
            }
            // One and a half modules of 4 pixels plus one pixel, 7 pixels in all.
            ExpectCorners(res[0], expected, 4 * 1.5 + 1, "rotated " + std::to_string(angle));
        }
        EXPECT_EQ(failures, 0) << "version " << version;
    }
}

TEST(QrRoundTripPerspective, MildWarps) {
    for (int version : {7, 15, 36, 40}) {
        const std::string data = TestData(3 * version, unsigned(version + 7));
        const int module = version >= 36 ? 3 : 4;
        const Rendered r = RenderQr(data, version, 1, module);
        ASSERT_TRUE(r.error.empty());
        const double w = r.image.width, h = r.image.height;
        // Targets of the image's corners, in the order TL, TR, BL, BR, as fractions of its size.
        // The top edge shrinks to 0.93 of the width and the bottom edge to 0.92, so the shape is
        // no parallelogram and an affine mapping cannot describe it exactly.
        const Point dst[4] = {{0.04 * w, 0.02 * h}, {0.97 * w, 0.06 * h}, {0.01 * w, 0.95 * h}, {0.93 * w, 0.99 * h}};
        const Image img = qvtest::Warp(r.image, dst, int(w), int(h));
        Point expected[4];
        // The true corners pass through the same mapping as the pixels, so they stay valid if dst
        // is changed.
        for (int i = 0; i < 4; ++i) expected[i] = qvtest::WarpedPoint(r.image, dst, r.corners[i]);
        const DW_DECODEPARAMS params = QrParams();
        const auto res = qvtest::DecodeImage(img, &params);
        ASSERT_EQ(res.size(), 1u) << "version " << version;
        EXPECT_EQ(res[0].bytes, Bytes(data)) << "version " << version;
        // Two modules plus one pixel, wider than for plain rotation: 7 pixels at module size 3, 9
        // at module size 4.
        ExpectCorners(res[0], expected, 2.0 * module + 1, "warped version " + std::to_string(version));
    }
}

TEST(QrRoundTripDegraded, BlurAndNoise) {
    struct Case {
        int version;
        double blur;
        double noise;
    };
    const Case cases[] = {{3, 1.0, 0}, {8, 1.2, 0}, {5, 0, 12}, {12, 0.8, 10}, {20, 0.7, 6}};
    for (const Case& c : cases) {
        const std::string data = TestData(2 * c.version + 5, unsigned(c.version));
        const Rendered r = RenderQr(data, c.version, 2, 5);
        ASSERT_TRUE(r.error.empty());
        Image img = qvtest::Blur(r.image, c.blur);
        // Noise comes after the blur; in the other order the blur would smooth it away.
        if (c.noise > 0) img = qvtest::AddNoise(img, c.noise, 7);
        const DW_DECODEPARAMS params = QrParams();
        const auto res = qvtest::DecodeImage(img, &params);
        ASSERT_EQ(res.size(), 1u) << "version " << c.version << " blur " << c.blur << " noise " << c.noise;
        EXPECT_EQ(res[0].bytes, Bytes(data));
    }
}

// Mode 0 must read both the inverted and the normal print, while mode 1 must refuse the inverted
// one.
TEST(QrRoundTripPolarity, InvertedSymbolNeedsPolarityModeZero) {
    const std::string data = TestData(20, 3);
    const Rendered r = RenderQr(data, 4, 2, 4);
    ASSERT_TRUE(r.error.empty());
    const Image inverted = qvtest::Invert(r.image);
    DW_DECODEPARAMS params = QrParams();
    params.polarityMode = 0;
    auto res = qvtest::DecodeImage(inverted, &params);
    ASSERT_EQ(res.size(), 1u);
    EXPECT_EQ(res[0].bytes, Bytes(data));
    Point expected[4];
    // Inverting changes pixel values and not positions, so the corners of the original render
    // still hold.
    for (int i = 0; i < 4; ++i) expected[i] = r.corners[i];
    ExpectCorners(res[0], expected, 5, "inverted");
    params.polarityMode = 1;
    EXPECT_TRUE(qvtest::DecodeImage(inverted, &params).empty());
    // Polarity mode 0 still reads the normal print.
    params.polarityMode = 0;
    EXPECT_EQ(qvtest::DecodeImage(r.image, &params).size(), 1u);
}

// The expected behaviour by qrMirror value: 0 refuses a mirrored symbol, 1 reads mirrored symbols
// and refuses normal ones, 2 reads both.
TEST(QrRoundTripMirror, MirroredReadingFollowsQrMirror) {
    for (int version : {3, 9}) {
        const std::string data = TestData(18, unsigned(version));
        const Rendered r = RenderQr(data, version, 2, 4);
        ASSERT_TRUE(r.error.empty());
        const Image mirrored = qvtest::Mirror(r.image);
        DW_DECODEPARAMS params = QrParams();
        params.qrMirror = 0;
        EXPECT_TRUE(qvtest::DecodeImage(mirrored, &params).empty()) << version;
        for (uint32_t mode : {1u, 2u}) {
            params.qrMirror = mode;
            const auto res = qvtest::DecodeImage(mirrored, &params);
            ASSERT_EQ(res.size(), 1u) << "qrMirror " << mode << " version " << version;
            EXPECT_EQ(res[0].bytes, Bytes(data));
        }
        params.qrMirror = 1;
        EXPECT_TRUE(qvtest::DecodeImage(r.image, &params).empty()) << version;
        params.qrMirror = 2;
        EXPECT_EQ(qvtest::DecodeImage(r.image, &params).size(), 1u) << version;
    }
}

// Places pieces side by side on one white canvas.
Image Side(const std::vector<const Image*>& pieces, int columns) {
    // All cells take the largest width and height among the pieces, so pieces of different sizes
    // cannot overlap. A smaller piece sits at the top left of its cell with white to its right and
    // below.
    int cellW = 0, cellH = 0;
    for (const Image* p : pieces) {
        cellW = std::max(cellW, p->width);
        cellH = std::max(cellH, p->height);
    }
    // Division rounded up: 2 pieces in 2 columns take one row, 3 or 4 take two. columns must be at
    // least 1.
    const int rows = int((pieces.size() + size_t(columns) - 1) / size_t(columns));
    Image canvas(cellW * columns, cellH * rows, 255);
    for (size_t i = 0; i < pieces.size(); ++i)
        qvtest::Place(canvas, *pieces[i], int(i % size_t(columns)) * cellW, int(i / size_t(columns)) * cellH);
    return canvas;
}

TEST(QrRoundTripMany, MaxTwoWithOneSymbol) {
    // After the one symbol is painted, the candidate pass must not read stale finders.
    for (int version : {1, 2, 7}) {
        const std::string data = TestData(7, unsigned(version));
        const Rendered r = RenderQr(data, version, 2, 4);
        ASSERT_TRUE(r.error.empty());
        // A limit of 2 leaves room for another result after the only symbol has been read, so the
        // search goes on; it must not report that symbol again or invent a second one.
        const DW_DECODEPARAMS params = QrParams(2);
        const auto res = qvtest::DecodeImage(r.image, &params);
        ASSERT_EQ(res.size(), 1u) << version;
        EXPECT_EQ(res[0].bytes, Bytes(data));
    }
}

// Versions 2, 4, 6 and 8, 25 to 49 modules wide, stand on one canvas. Lengths and seeds differ, so
// each symbol can be recognised by its bytes.
TEST(QrRoundTripMany, TwoAndFourSymbols) {
    std::vector<Rendered> symbols;
    std::vector<std::string> datas;
    for (int i = 0; i < 4; ++i) {
        datas.push_back(TestData(10 + 3 * i, unsigned(40 + i)));
        symbols.push_back(RenderQr(datas.back(), 2 + 2 * i, 2, 3, 6));
        ASSERT_TRUE(symbols.back().error.empty());
    }
    // The limit stays 4 for the canvas with two symbols too, which must still give exactly two
    // results.
    const DW_DECODEPARAMS params = QrParams(4);
    for (size_t count : {size_t(2), size_t(4)}) {
        std::vector<const Image*> pieces;
        // These pointers refer to elements of symbols, which is complete by now; adding to that
        // vector later could reallocate it and leave them dangling.
        for (size_t i = 0; i < count; ++i) pieces.push_back(&symbols[i].image);
        const Image canvas = Side(pieces, 2);
        const auto res = qvtest::DecodeImage(canvas, &params);
        ASSERT_EQ(res.size(), count);
        // Results are matched by content, so their order is left open. As the number of results
        // equals count, a symbol reported twice would leave another one unseen and fail.
        std::vector<bool> seen(count, false);
        for (const Decoded& d : res) {
            EXPECT_EQ(d.type, kQrType);
            for (size_t i = 0; i < count; ++i)
                if (d.bytes == Bytes(datas[i])) seen[i] = true;
        }
        for (size_t i = 0; i < count; ++i) EXPECT_TRUE(seen[i]) << "symbol " << i << " of " << count;
    }
}

TEST(QrRoundTripMany, IdenticalSymbolsArePaintedOnce) {
    const std::string data = TestData(16, 9);
    const Rendered r = RenderQr(data, 3, 2, 4, 8);
    ASSERT_TRUE(r.error.empty());
    // The same image fills both cells, so bytes cannot tell the two results apart. Matching
    // corners lie one image width apart, and the check below asks for more than half of that.
    const Image canvas = Side({&r.image, &r.image}, 2);
    const DW_DECODEPARAMS two = QrParams(2), one = QrParams(1);
    const auto res2 = qvtest::DecodeImage(canvas, &two);
    ASSERT_EQ(res2.size(), 2u);
    // Different places: the first symbol was painted before the second was read.
    EXPECT_GT(std::abs(res2[0].points[0].x - res2[1].points[0].x), r.image.width / 2);
    EXPECT_EQ(qvtest::DecodeImage(canvas, &one).size(), 1u);
}

// Paints the 5 x 5 alignment pattern centred on module (column, row) white.
void PaintAlignmentWhite(Image& img, const Rendered& r, int column, int row, int module) {
    // Works on the upright render only, since it counts whole modules from the symbol's top left
    // corner. For module size 3 and centre column 26 it paints from (26 - 2) * 3 = 72 up to, but
    // not including, 87 pixels right of that corner.
    const int x0 = int(r.corners[0].x) + (column - 2) * module, y0 = int(r.corners[0].y) + (row - 2) * module;
    for (int y = y0; y < y0 + 5 * module; ++y)
        for (int x = x0; x < x0 + 5 * module; ++x) img.at(x, y) = 255;
}

// The painted squares cover alignment patterns exactly and hold no data modules. The codewords
// stay intact, so a failure points to how the module grid is placed and not to error correction.
TEST(QrRoundTripGrid, MissingAlignmentPatternsAreFilled) {
    struct Case {
        int version;
        std::vector<std::pair<int, int>> painted;  // module centres of patterns painted over
    };
    // Version 15: coordinates 6, 26, 48, 70; version 36: 6, 24, 50, 76, 102, 128, 154.
    const Case cases[] = {
        {15, {{26, 26}}},
        {15, {{26, 48}, {48, 48}}},
        {15, {{48, 26}, {48, 48}}},
        {36, {{50, 76}}},
        {36, {{76, 76}, {102, 76}}},
        {36, {{24, 50}, {24, 76}}},
    };
    for (const Case& c : cases) {
        const std::string data = TestData(2 * c.version, unsigned(c.version));
        const int module = 3;
        const Rendered r = RenderQr(data, c.version, 4, module);
        ASSERT_TRUE(r.error.empty());
        Image img = r.image;
        for (const auto& p : c.painted) PaintAlignmentWhite(img, r, p.first, p.second, module);
        const DW_DECODEPARAMS params = QrParams();
        const auto res = qvtest::DecodeImage(img, &params);
        ASSERT_EQ(res.size(), 1u) << "version " << c.version << " painted " << c.painted.size();
        EXPECT_EQ(res[0].bytes, Bytes(data));
    }
}

TEST(QrRoundTripEdges, SymbolFlushWithTheImageEdge) {
    const std::string data = TestData(10, 5);
    // No quiet zone, so the symbol's outer modules lie directly on the image border once it is
    // placed at 0, 0.
    const Rendered r = RenderQr(data, 2, 2, 4, 0);
    ASSERT_TRUE(r.error.empty());
    Image canvas(r.image.width + 40, r.image.height + 40, 255);
    qvtest::Place(canvas, r.image, 0, 0);
    const DW_DECODEPARAMS params = QrParams(2);
    // Finders touching the border are refused; whatever comes of it, nothing breaks.
    const auto res = qvtest::DecodeImage(canvas, &params);
    // An empty result passes; a symbol that is reported must carry the right bytes.
    for (const Decoded& d : res) EXPECT_EQ(d.bytes, Bytes(data));
    // Now flush with the bottom right. The canvas is not cleared: the symbol is 100 pixels wide,
    // so the first copy's top and left 40 pixels remain, including its three 28-pixel finders. The
    // result is ignored; the call only has to return normally.
    qvtest::Place(canvas, r.image, 40, 40);
    qvtest::DecodeImage(canvas, &params);
}

TEST(QrRoundTripEdges, SmallImages) {
    // Version 1 at one pixel per module with no quiet zone: 21 x 21 placed in small images.
    const Rendered r = RenderQr("12345", 1, 1, 1, 0);
    ASSERT_TRUE(r.error.empty());
    const DW_DECODEPARAMS params = QrParams();
    for (int size : {29, 30}) {
        Image canvas(size, size, 255);
        qvtest::Place(canvas, r.image, 4, 4);
        const auto res = qvtest::DecodeImage(canvas, &params);
        // At 29 the symbol fits exactly, with 4 pixels on each side (4 + 21 + 4), yet nothing may
        // be reported. At 30 the outcome is left open and the call only has to complete.
        if (size == 29) {
            EXPECT_TRUE(res.empty());
        }
        // The same height in a 200-pixel wide image: extra width must not make the 29-pixel case
        // readable.
        Image wide(200, size, 255);
        qvtest::Place(wide, r.image, 4, 4);
        const auto resWide = qvtest::DecodeImage(wide, &params);
        if (size == 29) {
            EXPECT_TRUE(resWide.empty());
        }
    }
}

// Located-only results are requested and tolerated here; what must not appear is a decoded symbol.
TEST(QrRoundTripEdges, NoiseAndFinderLatticesGiveNothing) {
    DW_DECODEPARAMS params = QrParams(4);
    params.typeMask |= kQrLocatedType;
    params.polarityMode = 0;
    Image noise(320, 240, 128);
    noise = qvtest::AddNoise(noise, 80, 3);
    for (const Decoded& d : qvtest::DecodeImage(noise, &params)) EXPECT_NE(d.type, kQrType);
    // A lattice of 4 x 4 finder-like squares: every three of them in an L look like a symbol.
    const int m = 4;
    Image lattice(200, 200, 255);
    for (int cy = 10; cy + 7 * m < 200; cy += 11 * m)
        for (int cx = 10; cx + 7 * m < 200; cx += 11 * m)
            for (int y = 0; y < 7 * m; ++y)
                for (int x = 0; x < 7 * m; ++x) {
                    const int mx = x / m, my = y / m;
                    // Distance in modules from the nearest edge of the 7 x 7 square. Ring 0 is
                    // dark, ring 1 light, rings 2 and 3 form the dark 3 x 3 core: (1, 3) gives 1
                    // and is white, (3, 3) gives 3 and is black. A line through the middle has the
                    // finder proportions 1:1:3:1:1.
                    const int ring = std::min(std::min(mx, my), std::min(6 - mx, 6 - my));
                    lattice.at(cx + x, cy + y) = ring == 1 ? 255 : 0;
                }
    for (const Decoded& d : qvtest::DecodeImage(lattice, &params)) EXPECT_NE(d.type, kQrType);
    // Turned lattices have slanted edges and other scan-line crossings, but the same tempting L
    // shapes.
    for (int angle : {13, 45})
        for (const Decoded& d : qvtest::DecodeImage(qvtest::Rotate(lattice, angle), &params))
            EXPECT_NE(d.type, kQrType);
}

// Pieces of symbols cut by the image border, scaled, sheared and mixed with blocks, read
// with every option on: whatever is found, nothing reads outside a buffer.
TEST(QrRoundTripEdges, CutAndDistortedSymbolsAreSafe) {
    DW_DECODEPARAMS params = QrParams(8);
    params.typeMask |= kQrLocatedType;
    params.polarityMode = 0;
    params.qrMirror = 2;
    // A fixed start value makes the rounds repeatable. The generator yields 0 to 32767, and adding
    // or removing a call changes all the later rounds.
    unsigned seed = 1;
    auto next = [&]() {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) & 0x7FFF);
    };
    for (int round = 0; round < 24; ++round) {
        const int version = 1 + next() % 12;
        const Rendered r = RenderQr(TestData(version + 3, unsigned(round)), version, 1 + next() % 4, 1 + next() % 4, 0);
        ASSERT_TRUE(r.error.empty());
        const int w = 30 + next() % 200, h = 30 + next() % 200;
        Image canvas(w, h, uint8_t(next() % 2 ? 255 : 0));
        // The symbol's centre falls inside the canvas, but its offset may be negative or its far
        // side may pass the border, so parts are cut off on any side.
        qvtest::Place(canvas, r.image, next() % w - r.image.width / 2, next() % h - r.image.height / 2);
        for (int b = 0; b < 3; ++b) {
            // Blocks measure 0 to 19 pixels a side and are clipped to the canvas by the loops; a
            // zero size draws nothing.
            const int bx = next() % w, by = next() % h, bw = next() % 20, bh = next() % 20;
            for (int y = by; y < std::min(h, by + bh); ++y)
                for (int x = bx; x < std::min(w, bx + bw); ++x) canvas.at(x, y) = uint8_t(next() % 256);
        }
        // Rounds are shared out by remainder: 0 keeps the canvas as it is, 1 turns it by a random
        // angle, 2 shears it strongly. That makes 8 rounds of each.
        Image img = canvas;
        if (round % 3 == 1) img = qvtest::Rotate(canvas, next() % 360);
        if (round % 3 == 2) {
            const double cw = canvas.width, ch = canvas.height;
            const Point dst[4] = {{0.3 * cw, 0}, {cw, 0.2 * ch}, {0, ch}, {0.6 * cw, 0.7 * ch}};
            img = qvtest::Warp(canvas, dst, int(cw), int(ch));
        }
        for (const Decoded& d : qvtest::DecodeImage(img, &params)) {
            // Bytes are not compared, only that the type is one of the two requested.
            EXPECT_TRUE(d.type == kQrType || d.type == kQrLocatedType);
            for (const DW_POINT& p : d.points) {
                // Corners of a cut symbol may be extrapolated beyond the image, so up to two image
                // widths or heights outside are accepted on either side. The limits catch
                // coordinates that have run away.
                EXPECT_GT(p.x, -2 * img.width);
                EXPECT_LT(p.x, 3 * img.width);
                EXPECT_GT(p.y, -2 * img.height);
                EXPECT_LT(p.y, 3 * img.height);
            }
        }
    }
}

TEST(QrRoundTripLocated, UndecodableSymbolIsReportedOnRequest) {
    const std::string data = TestData(30, 2);
    const Rendered r = RenderQr(data, 4, 1, 4);
    ASSERT_TRUE(r.error.empty());
    // Wipe most of the data area, keep the finders.
    Image img = r.image;
    // Modules 0 to 8 hold the finder, its separator and the format bits, so the wiped area starts
    // at 9. It covers modules 9 to 22 of 33 both ways, clear of all three finders. These 196
    // modules amount to about 24 codewords, while version 4-L can correct 10.
    const int x0 = int(r.corners[0].x) + 9 * 4, y0 = int(r.corners[0].y) + 9 * 4;
    for (int y = y0; y < y0 + 14 * 4; ++y)
        for (int x = x0; x < x0 + 14 * 4; ++x) img.at(x, y) = (x / 4 + y / 4) % 2 ? 0 : 255;
    DW_DECODEPARAMS params = QrParams();
    EXPECT_TRUE(qvtest::DecodeImage(img, &params).empty());
    // The same image gave nothing without this bit. With it the symbol is reported by position
    // alone: no bytes, quality 0, but corners as accurate as for a decoded one.
    params.typeMask |= kQrLocatedType;
    params.qrScanMode = 1;
    const auto res = qvtest::DecodeImage(img, &params);
    ASSERT_EQ(res.size(), 1u);
    EXPECT_EQ(res[0].type, kQrLocatedType);
    EXPECT_TRUE(res[0].bytes.empty());
    EXPECT_EQ(res[0].quality, 0);
    Point expected[4];
    for (int i = 0; i < 4; ++i) expected[i] = r.corners[i];
    ExpectCorners(res[0], expected, 5, "located");
}

TEST(QrRoundTripSettings, MaxZeroSwitchesQrOff) {
    const Rendered r = RenderQr("OFF", 1, 1, 4);
    // The type mask still asks for QR, so it is the limit of 0 alone that has to suppress the
    // result.
    const DW_DECODEPARAMS params = QrParams(0);
    EXPECT_TRUE(qvtest::DecodeImage(r.image, &params).empty());
}

}  // namespace
