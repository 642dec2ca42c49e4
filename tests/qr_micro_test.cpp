// Micro QR M1-M4: format, masks, codewords and segments on libzint matrices, and the
// single-finder decoding on rendered images with the finder outline given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Harness.h"
#include "QRMatrix.h"

namespace {

// The decoder on its own rig (buffers, settings, results, image).
using Fixture = qvtest::FamilyRig<CQRCodeDecoder>;

// Format bits of an upright Micro QR matrix: row 8, columns 1-8, then column 8, rows 7-1.
unsigned MatrixFormatBits(const qrtest::Matrix& m) {
    unsigned bits = 0;
    for (int c = 1; c <= 8; ++c) bits = (bits << 1) | m.at(c, 8);
    for (int r = 7; r >= 1; --r) bits = (bits << 1) | m.at(8, r);
    return bits;
}

// Decodes an upright module matrix as the sampling would leave it.
bool DecodeMatrix(Fixture& f, const qrtest::Matrix& m) {
    int v = 0, mask = 0, level = 0, distance = 0;
    if (!f.dec.DecodeMicroFormat(v, mask, level, MatrixFormatBits(m), distance)) return false;
    EXPECT_EQ(v, m.version);
    qrtest::CopyParams(f.dec, v);
    f.dec.maskPattern = static_cast<unsigned char>(mask);
    f.dec.ecLevel = level;
    qrtest::Load(f.dec, m);
    return f.dec.DecodeMicroModules();
}

qrtest::Matrix RenderMicro(const std::string& data, int level, int version, int mask) {
    qrtest::RenderOptions o;
    o.symbology = BARCODE_MICROQR;
    o.level = level;
    o.version = version;
    o.mask = mask;
    return qrtest::Render(data, o);
}

// Micro QR symbols and levels (libzint option_2 = 1..4; option_1 = 1..3 for L, M, Q).
struct MicroKind {
    int version;  // libzint's 1-4
    int level;    // 1 L, 2 M, 3 Q
    const char* data;
};
const MicroKind KINDS[] = {
    {1, 1, "12345"},   {2, 1, "AB-12"},    {2, 2, "1234567"}, {3, 1, "micro 3"}, {3, 2, "M3-M 99"},
    {4, 1, "Micro QR M4 L"}, {4, 2, "micro m4 M12"}, {4, 3, "M4 Q 1234"},
};

}  // namespace

TEST(MicroQRFormat, TableFollowsTheBchRule) {
    for (unsigned i = 0; i < 32; ++i) {
        unsigned rem = i << 10;
        for (int b = 14; b >= 10; --b)
            if (rem & (1u << b)) rem ^= 0x537u << (b - 10);
        EXPECT_EQ(MICROQR_FORMAT_CODES[i], ((i << 10) | rem) ^ 0x4445u) << i;
    }
}

TEST(MicroQRCodewords, M1Digits) {
    const qrtest::Matrix m = RenderMicro("12345", 1, 1, 0);
    ASSERT_EQ(m.size, 11);
    Fixture f;
    int v = 0, mask = 0, level = 0, distance = 0;
    ASSERT_TRUE(f.dec.DecodeMicroFormat(v, mask, level, MatrixFormatBits(m), distance));
    EXPECT_EQ(v, 41);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(mask, 0);
    qrtest::CopyParams(f.dec, v);
    f.dec.ecLevel = level;
    f.dec.maskPattern = static_cast<unsigned char>(mask);
    qrtest::Load(f.dec, m);
    f.dec.RemoveMicroMask();
    f.dec.MarkMicroFunctionPatterns();
    ASSERT_TRUE(f.dec.ReadCodewords(&CQRCodeDecoder::NextMicroDataModule));
    const std::vector<unsigned char> expected = {0xA3, 0xDA, 0xD0, 0x6E, 0xC7};
    EXPECT_EQ(std::vector<unsigned char>(f.dec.codewords.begin(), f.dec.codewords.end()), expected);
    f.dec.DeinterleaveBlocks();
    ASSERT_TRUE(f.dec.CorrectErrors());
    EXPECT_EQ(f.dec.decodeQuality, 100);
    f.dec.FillDataBits();
    ASSERT_TRUE(f.dec.DecodeMicroSegments());
    EXPECT_EQ(qrtest::Message(f.dec), "12345");
}

TEST(MicroQRCodewords, DataModulesMatchTheCapacities) {
    // 8 x total codewords, less 4 for the short codeword of M1 and M3.
    const int expected[4] = {36, 80, 132, 192};
    for (int v = 41; v <= 44; ++v) {
        Fixture f;
        qrtest::CopyParams(f.dec, v);
        const int n = f.dec.symbolSize;
        f.dec.modules.Reserve(static_cast<uint32_t>(n * n));
        f.dec.modules.count = static_cast<uint32_t>(n * n);
        for (int i = 0; i < n * n; ++i) f.dec.modules[static_cast<uint32_t>(i)] = 0;
        f.dec.MarkMicroFunctionPatterns();
        int data = 0;
        for (int i = 0; i < n * n; ++i) data += f.dec.modules[static_cast<uint32_t>(i)] != 128;
        EXPECT_EQ(data, expected[v - 41]) << v;
    }
}

TEST(MicroQRCodewords, EverySymbolLevelAndMaskDecodes) {
    for (const MicroKind& k : KINDS) {
        for (int mask = 0; mask < 4; ++mask) {
            const qrtest::Matrix m = RenderMicro(k.data, k.level, k.version, mask);
            ASSERT_EQ(m.version, 40 + k.version) << k.data << " " << m.error;
            Fixture f;
            ASSERT_TRUE(DecodeMatrix(f, m)) << k.data << " mask " << mask;
            EXPECT_EQ(f.dec.maskPattern, mask);
            EXPECT_EQ(f.dec.ecLevel, k.level - 1);
            EXPECT_EQ(qrtest::Message(f.dec), k.data);
            EXPECT_EQ(f.dec.decodeQuality, 100);
        }
    }
}

TEST(MicroQRSegments, FullSymbolsAndTerminatorRules) {
    struct Case {
        int version, level;
        std::string data;
    };
    const Case cases[] = {
        {2, 1, "AB$%*+"},            // M2-L: six alphanumerics, 37 bits, terminator cut to 3
        {1, 1, "98765"},             // M1: five digits, 20 bits, the zero nibble reads as terminator
        {3, 1, "\x01\x02\x03\x04\x05\x06\x07\x08\x09"},  // M3-L: nine bytes
        {4, 1, "123456789012345678901234567890123456"},  // M4-L: 35 digits
        {4, 3, "ABCDEFGHIJKLM"},     // M4-Q: 13 alphanumerics
    };
    for (const Case& c : cases) {
        const qrtest::Matrix m = RenderMicro(c.data, c.level, c.version, -1);
        if (c.data.size() == 36) {
            EXPECT_EQ(m.size, 0) << "one digit more than M4-L holds";
            continue;
        }
        ASSERT_EQ(m.version, 40 + c.version) << c.data << " " << m.error;
        Fixture f;
        ASSERT_TRUE(DecodeMatrix(f, m)) << c.data;
        EXPECT_EQ(qrtest::Message(f.dec), c.data);
    }
}

TEST(MicroQRSegments, ModesOfTheVersions) {
    // M4 mode indicator 100 fails; M1 reads digits without an indicator.
    Fixture f;
    qrtest::CopyParams(f.dec, 44);
    f.dec.dataBits.Clear();
    f.dec.dataBits.AppendBits(0x80, 8);  // 100 + data
    f.dec.dataBits.AppendBits(0xFF, 8);
    EXPECT_FALSE(f.dec.DecodeMicroSegments());
    // M2 has no byte mode: an M2 stream can only say numeric or alphanumeric.
    EXPECT_EQ(f.dec.CharacterCountBits(QRSEG_BYTE), 5);
    qrtest::CopyParams(f.dec, 42);
    EXPECT_EQ(f.dec.CharacterCountBits(QRSEG_BYTE), 0);
    // M3 Kanji: mode 11, count 3 bits.
    qrtest::CopyParams(f.dec, 43);
    f.dec.dataBits.Clear();
    f.dec.dataBits.AppendBits(3, 2);
    f.dec.dataBits.AppendBits(1, 3);
    const unsigned v = 0x12 * 192 + 0x1F;
    f.dec.dataBits.AppendBits(static_cast<unsigned char>(v >> 8), 5);
    f.dec.dataBits.AppendBits(static_cast<unsigned char>(v & 0xFF), 8);
    f.dec.dataBits.AppendBits(0, 7);
    ASSERT_TRUE(f.dec.DecodeMicroSegments());
    EXPECT_EQ(qrtest::Message(f.dec), "\x93\x5F");
    // A byte count past the end fails.
    f.dec.dataBits.Clear();
    f.dec.dataBits.AppendBits(2, 2);
    f.dec.dataBits.AppendBits(15, 4);
    f.dec.dataBits.AppendBits(0x41, 8);
    f.dec.dataBits.AppendBits(1, 2);
    EXPECT_FALSE(f.dec.DecodeMicroSegments());
}

TEST(MicroQRCodewords, CorrectsUpToItsCapacityAndFailsBeyond) {
    // M4-M: 10 EC codewords, up to 5 corrections.
    const qrtest::Matrix m = RenderMicro("ERRORS 4", 2, 4, 1);
    ASSERT_EQ(m.size, 17);
    // Codeword modules in reading order, from the walker.
    Fixture probe;
    qrtest::CopyParams(probe.dec, 44);
    qrtest::Load(probe.dec, m);
    probe.dec.MarkMicroFunctionPatterns();
    std::vector<std::vector<uint32_t>> mods(24);
    QRWALKSTATE s;
    s.column = 16;
    s.row = 16;
    for (auto& cw : mods)
        for (int b = 0; b < 8; ++b) {
            cw.push_back(static_cast<uint32_t>(s.row * 17 + s.column));
            probe.dec.NextMicroDataModule(s);
        }
    for (int errors = 0; errors <= 6; ++errors) {
        qrtest::Matrix hurt = m;
        for (int e = 0; e < errors; ++e) hurt.modules[mods[static_cast<size_t>(e * 4)][static_cast<size_t>(e % 8)]] ^= 1;
        Fixture f;
        const bool ok = DecodeMatrix(f, hurt);
        if (errors <= 5) {
            ASSERT_TRUE(ok) << errors;
            EXPECT_EQ(qrtest::Message(f.dec), "ERRORS 4");
        } else {
            EXPECT_FALSE(ok && qrtest::Message(f.dec) == "ERRORS 4");
        }
    }
}

namespace {

// The finder's outer corners in image coordinates, labelled as an outline fit delivers
// them: sorted by position in the image, not by the symbol's orientation.
void ImageOrderCorners(qvtest::Point p[4], bdvector<BD_RPOINT>& out, bool reversed) {
    // Centre and angles: order the corners around the centre clockwise on screen,
    // starting from the one nearest the image's top-left.
    double cx = 0, cy = 0;
    for (int i = 0; i < 4; ++i) {
        cx += p[i].x / 4;
        cy += p[i].y / 4;
    }
    std::vector<qvtest::Point> v(p, p + 4);
    std::sort(v.begin(), v.end(), [&](const qvtest::Point& a, const qvtest::Point& b) {
        return std::atan2(a.y - cy, a.x - cx) < std::atan2(b.y - cy, b.x - cx);
    });
    // Clockwise on screen from the top-left: TL, TR, BR, BL as c2, c3, c1, c0.
    size_t start = 0;
    for (size_t i = 1; i < 4; ++i)
        if (v[i].x + v[i].y < v[start].x + v[start].y) start = i;
    qvtest::Point tl = v[start], tr = v[(start + 1) % 4], br = v[(start + 2) % 4], bl = v[(start + 3) % 4];
    if (reversed) std::swap(tr, bl);  // the outline the other way round
    out.Reserve(4);
    out.count = 4;
    const qvtest::Point c[4] = {bl, br, tl, tr};
    for (int i = 0; i < 4; ++i) {
        out[static_cast<uint32_t>(i)].x = c[i].x - 0.5;  // pixel centres at integer coordinates
        out[static_cast<uint32_t>(i)].y = c[i].y - 0.5;
    }
}

struct ImageCase {
    qvtest::Image image;
    qvtest::Point finder[4];   // finder outer corners: symbol TL, TR (7, 0), BL (0, 7), BR (7, 7)
    qvtest::Point symbolTopLeft;
};

ImageCase RenderImage(const MicroKind& k, int mask, int quarterTurns, int moduleSize) {
    qvtest::RenderOptions o;
    o.moduleSize = moduleSize;
    o.quietZone = 4;
    o.option1 = k.level;
    o.option2 = k.version;
    o.option3 = mask >= 0 ? (mask + 1) << 8 : 0;
    const qvtest::Rendered r = qvtest::Render(BARCODE_MICROQR, k.data, o);
    EXPECT_TRUE(r.error.empty()) << r.error;
    ImageCase c;
    const qvtest::Point tl = r.corners[0];
    const double m = moduleSize;
    const qvtest::Point f[4] = {tl, {tl.x + 7 * m, tl.y}, {tl.x, tl.y + 7 * m}, {tl.x + 7 * m, tl.y + 7 * m}};
    const double degrees = 90.0 * quarterTurns;
    c.image = qvtest::Rotate(r.image, degrees);
    for (int i = 0; i < 4; ++i) c.finder[i] = qvtest::RotatedPoint(r.image, degrees, f[i]);
    c.symbolTopLeft = c.finder[0];
    return c;
}

bool DecodeImage(Fixture& f, qvtest::Image& img, qvtest::Point finder[4], bool reversed, unsigned char polarity,
                 double moduleSize) {
    f.image.data = img.pixels.data();
    f.image.width = static_cast<uint32_t>(img.width);
    f.image.height = static_cast<uint32_t>(img.height);
    f.image.borrowed = true;
    f.image.kind = 3;
    ImageOrderCorners(finder, f.dec.finder1.corners, reversed);
    f.dec.finder1.moduleSize = moduleSize;
    f.dec.finder1.midLevel = 128;
    f.dec.finderPolarity = polarity;
    return f.dec.DecodeMicroQR();
}

}  // namespace

TEST(MicroQRImage, EverySymbolInFourRotationsAndBothPolarities) {
    for (const MicroKind& k : KINDS) {
        for (int mask = 0; mask < 4; ++mask) {
            for (int turns = 0; turns < 4; ++turns) {
                for (int inverted = 0; inverted < 2; ++inverted) {
                    ImageCase c = RenderImage(k, mask, turns, 4 + mask);
                    if (inverted) c.image = qvtest::Invert(c.image);
                    Fixture f;
                    const bool reversed = (mask + turns) % 2 == 1;
                    ASSERT_TRUE(DecodeImage(f, c.image, c.finder, reversed, static_cast<unsigned char>(inverted),
                                            4 + mask))
                        << k.data << " mask " << mask << " turns " << turns << " inverted " << inverted;
                    ASSERT_EQ(f.results.count, 1u);
                    const DECODERESULT& r = f.results[0];
                    EXPECT_EQ(r.type, 0x40000000u);
                    EXPECT_EQ(std::string(r.data.begin(), r.data.end()), k.data);
                    EXPECT_EQ(std::string(r.text.begin(), r.text.end()), k.data);
                    EXPECT_EQ(r.quality, 100);
                    EXPECT_EQ(f.dec.microDone, 1);
                    // The first corner is the symbol's outer corner.
                    EXPECT_NEAR(r.points[0].x, c.symbolTopLeft.x, 4 + mask) << turns;
                    EXPECT_NEAR(r.points[0].y, c.symbolTopLeft.y, 4 + mask) << turns;
                }
            }
        }
    }
}

TEST(MicroQRImage, CornersRunAlongTheTopEdgeAndAimPrefix) {
    const MicroKind k = {4, 2, "CORNERS"};
    const int module = 5;
    ImageCase c = RenderImage(k, -1, 1, module);
    Fixture f;
    f.settings.qrAimPrefix = 1;
    ASSERT_TRUE(DecodeImage(f, c.image, c.finder, false, 0, module));
    const DECODERESULT& r = f.results[0];
    EXPECT_EQ(std::string(r.text.begin(), r.text.end()), "]Q1CORNERS");
    EXPECT_EQ(std::string(r.data.begin(), r.data.end()), "CORNERS");
    // Symbol corners TL, TR, BL, BR: 17 modules a side, the top edge through the finder's TR.
    const double side = 17.0 * module;
    const qvtest::Point tl = c.finder[0];
    const double ux = (c.finder[1].x - tl.x) / (7.0 * module), uy = (c.finder[1].y - tl.y) / (7.0 * module);
    const double vx = (c.finder[2].x - tl.x) / (7.0 * module), vy = (c.finder[2].y - tl.y) / (7.0 * module);
    const qvtest::Point want[4] = {tl,
                                   {tl.x + side * ux, tl.y + side * uy},
                                   {tl.x + side * vx, tl.y + side * vy},
                                   {tl.x + side * (ux + vx), tl.y + side * (uy + vy)}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(r.points[i].x, want[i].x, 2.0) << i;
        EXPECT_NEAR(r.points[i].y, want[i].y, 2.0) << i;
    }
}

TEST(MicroQRImage, MirroredSymbolGivesNothing) {
    for (const MicroKind& k : KINDS) {
        ImageCase c = RenderImage(k, -1, 0, 4);
        qvtest::Image mirrored = qvtest::Mirror(c.image);
        qvtest::Point finder[4];
        for (int i = 0; i < 4; ++i) {
            finder[i].x = mirrored.width - c.finder[i].x;
            finder[i].y = c.finder[i].y;
        }
        Fixture f;
        EXPECT_FALSE(DecodeImage(f, mirrored, finder, false, 0, 4)) << k.data;
        EXPECT_EQ(f.results.count, 0u);
    }
}

TEST(MicroQRImage, UnreadableFormatLeavesTheRowFree) {
    qvtest::Image blank(80, 80, 255);
    qvtest::Point finder[4] = {{10, 10}, {38, 10}, {10, 38}, {38, 38}};
    Fixture f;
    // All-light format modules read 0, three bits from the code 0x1202 (M4-L, mask 1): the
    // format is taken, the codewords then fail.
    EXPECT_FALSE(DecodeImage(f, blank, finder, false, 0, 4));
    EXPECT_EQ(f.dec.microDone, 1);
    EXPECT_EQ(f.dec.version, 44);
    EXPECT_EQ(f.results.count, 0u);
    // A rotation outside 0-3 reads nothing.
    CBitArray bits;
    EXPECT_FALSE(f.dec.ReadMicroFormatBits(bits, 4, CPerspectiveTransform(), 128));
    EXPECT_FALSE(f.dec.ReadMicroFormatBits(bits, -1, CPerspectiveTransform(), 128));
    // Fewer than four corners: nothing is read.
    f.dec.finder1.corners.count = 2;
    EXPECT_FALSE(f.dec.DecodeMicroQR());
}
