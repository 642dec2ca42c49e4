// Micro QR through CDecoderWrap: libzint symbols rendered into grey images, turned,
// inverted, mirrored and combined with a QR Code symbol.
#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "Harness.h"

namespace {

// One symbol to render; data must suit the version, as M1 takes digits alone and M2 adds just the
// alphanumeric set.
struct MicroKind {
    int version;  // libzint option_2: 1-4 for M1-M4
    int level;    // option_1: 1 L, 2 M, 3 Q
    const char* data;
};
// These are the eight version and level pairs that Micro QR defines: one for M1, two each for M2
// and M3, three for M4.
const MicroKind KINDS[] = {
    {1, 1, "12345"},         {2, 1, "AB-12"},        {2, 2, "1234567"},  {3, 1, "micro 3"},
    {3, 2, "M3-M 99"},       {4, 1, "Micro QR M4 L"}, {4, 2, "micro m4 M12"}, {4, 3, "M4 Q 1234"},
};

// Micro QR shares the QR type bit and has its own switch besides, so both must be set. Polarity
// mode 0 lets the same parameters read normal and inverted images.
DW_DECODEPARAMS MicroParams() {
    DW_DECODEPARAMS p = qvtest::DefaultParams();
    p.typeMask = 0x40000000;
    p.microQr = 1;
    p.polarityMode = 0;
    return p;
}

qvtest::Rendered RenderMicro(const MicroKind& k, int mask, int moduleSize) {
    qvtest::RenderOptions o;
    o.moduleSize = moduleSize;
    o.quietZone = 6;
    o.option1 = k.level;
    o.option2 = k.version;
    // libzint takes the mask as mask + 1 in the second byte of option_3, so mask 0 becomes 0x100
    // and mask 3 becomes 0x400. A negative mask passes 0, which leaves the choice to libzint.
    o.option3 = mask >= 0 ? (mask + 1) << 8 : 0;
    return qvtest::Render(BARCODE_MICROQR, k.data, o);
}

std::string Bytes(const qvtest::Decoded& d) { return std::string(d.bytes.begin(), d.bytes.end()); }

}  // namespace

TEST(MicroQRRoundTrip, EverySymbolLevelMaskRotationAndPolarity) {
    int failures = 0;
    for (const MicroKind& k : KINDS) {
        for (int mask = 0; mask < 4; ++mask) {
            // Module sizes run 4, 5, 6, 4 over the four masks, so size varies without a further
            // loop.
            const int module = 4 + mask % 3;
            const qvtest::Rendered r = RenderMicro(k, mask, module);
            ASSERT_TRUE(r.error.empty()) << r.error;
            for (int turns = 0; turns < 4; ++turns) {
                for (int inverted = 0; inverted < 2; ++inverted) {
                    const double degrees = 90.0 * turns;
                    qvtest::Image img = qvtest::Rotate(r.image, degrees);
                    if (inverted) img = qvtest::Invert(img);
                    const DW_DECODEPARAMS p = MicroParams();
                    const std::vector<qvtest::Decoded> out = qvtest::DecodeImage(img, &p);
                    // Point 0 must follow the symbol's own top-left corner as the image turns, not
                    // the corner that ends up top-left in the picture. It may be off by up to one
                    // module.
                    const qvtest::Point tl = qvtest::RotatedPoint(r.image, degrees, r.corners[0]);
                    // The size test comes first because the later terms index out[0], which does
                    // not exist when nothing was found.
                    const bool ok = out.size() == 1 && out[0].type == 0x40000000u && Bytes(out[0]) == k.data &&
                                    out[0].text == k.data && std::fabs(out[0].points[0].x - tl.x) <= module &&
                                    std::fabs(out[0].points[0].y - tl.y) <= module;
                    if (!ok) ++failures;
                    EXPECT_TRUE(ok) << k.data << " mask " << mask << " turns " << turns << " inverted " << inverted
                                    << " results " << out.size();
                    if (ok) {
                        // An undamaged rendering is expected to score the full 100.
                        EXPECT_EQ(out[0].quality, 100);
                    }
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(MicroQRRoundTrip, FullM2AndM1Symbols) {
    // Both messages fill their symbols, leaving no room for a whole terminator. Six alphanumeric
    // characters take 1 + 3 + 33 = 37 of the 40 data bits in M2-L, and five digits take 3 + 17 =
    // 20 of 20 in M1.
    const MicroKind kinds[] = {{2, 1, "AB$%*+"}, {1, 1, "98765"}};
    for (const MicroKind& k : kinds) {
        const qvtest::Rendered r = RenderMicro(k, -1, 5);
        const DW_DECODEPARAMS p = MicroParams();
        const std::vector<qvtest::Decoded> out = qvtest::DecodeImage(r.image, &p);
        ASSERT_EQ(out.size(), 1u) << k.data;
        EXPECT_EQ(Bytes(out[0]), k.data);
    }
}

TEST(MicroQRRoundTrip, MirroredOrSwitchedOffGivesNothing) {
    for (const MicroKind& k : KINDS) {
        const qvtest::Rendered r = RenderMicro(k, -1, 5);
        DW_DECODEPARAMS p = MicroParams();
        p.qrMirror = 2;  // the mirrored reading is QR Code's only
        EXPECT_TRUE(qvtest::DecodeImage(qvtest::Mirror(r.image), &p).empty()) << k.data;
        // Starting from fresh parameters clears qrMirror, so the Micro QR switch is the one
        // setting changed for the second check.
        p = MicroParams();
        p.microQr = 0;
        EXPECT_TRUE(qvtest::DecodeImage(r.image, &p).empty()) << k.data;
    }
}

TEST(MicroQRRoundTrip, QrAndMicroQrInOneImage) {
    qvtest::RenderOptions o;
    o.moduleSize = 4;
    o.quietZone = 4;
    const qvtest::Rendered qr = qvtest::Render(BARCODE_QRCODE, "QR CODE BESIDE", o);
    const MicroKind k = {3, 1, "micro 3"};
    const qvtest::Rendered micro = RenderMicro(k, -1, 4);
    // The extra 40 pixels are a margin of 10 on each side and a gap of 20 between the two images;
    // the extra 20 in height are the margins above and below.
    qvtest::Image canvas(qr.image.width + micro.image.width + 40, std::max(qr.image.height, micro.image.height) + 20);
    qvtest::Place(canvas, qr.image, 10, 10);
    qvtest::Place(canvas, micro.image, qr.image.width + 30, 10);
    DW_DECODEPARAMS p = MicroParams();
    p.maxQrResults = 2;
    const std::vector<qvtest::Decoded> out = qvtest::DecodeImage(canvas, &p);
    ASSERT_EQ(out.size(), 2u);
    std::vector<std::string> texts = {Bytes(out[0]), Bytes(out[1])};
    // Sorting makes the check independent of the order in which the symbols are found. Upper case
    // sorts before lower case, so the QR Code text comes first.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts[0], "QR CODE BESIDE");
    EXPECT_EQ(texts[1], "micro 3");
}

TEST(MicroQRRoundTrip, NoResultsOnNoiseAndFinderLattices) {
    // Images that show finder-like squares but no symbol; with Micro QR on, M1's two
    // check codewords are used to correct, so a false read is possible in principle.
    std::mt19937 rng(12);
    int images = 0, falseResults = 0;
    for (int n = 0; n < 40; ++n) {
        qvtest::Image img(200, 200, 255);
        const int m = 3 + n % 4;
        // A lattice of finder squares with random modules between them.
        for (int y = 0; y + 11 * m < 200; y += 11 * m) {
            for (int x = 0; x + 11 * m < 200; x += 11 * m) {
                for (int j = 0; j < 11; ++j) {
                    for (int i = 0; i < 11; ++i) {
                        bool dark;
                        if (i < 7 && j < 7) {
                            // d is the ring number around the finder's centre: 0 and 1 form the
                            // dark 3 x 3 core, 2 the light ring and 3 the dark border.
                            const int d = std::max(std::abs(i - 3), std::abs(j - 3));
                            dark = d != 2;
                        } else {
                            dark = (rng() & 1) != 0;
                        }
                        for (int py = 0; py < m; ++py)
                            for (int px = 0; px < m; ++px) img.at(x + i * m + px, y + j * m + py) = dark ? 0 : 255;
                    }
                }
            }
        }
        const DW_DECODEPARAMS p = MicroParams();
        falseResults += static_cast<int>(qvtest::DecodeImage(img, &p).size());
        ++images;
        qvtest::Image noise = qvtest::AddNoise(qvtest::Image(160, 120, 128), 60.0, static_cast<unsigned>(n));
        falseResults += static_cast<int>(qvtest::DecodeImage(noise, &p).size());
        ++images;
    }
    std::printf("Micro QR false results: %d in %d images\n", falseResults, images);
    // M1's two check codewords make a false read possible, but rare: as for the M1
    // look-alikes, fewer than one image in ten.
    EXPECT_LT(falseResults, images / 10);
}

TEST(MicroQRRoundTrip, FalseReadsOfM1LookalikesAreMeasured) {
    // Symbols with a genuine M1 finder, timing and format but random data modules: M1's
    // two check codewords correct one error, so some of them read as a message.
    zint_symbol* z = ZBarcode_Create();
    z->symbology = BARCODE_MICROQR;
    z->option_2 = 1;
    ASSERT_LT(ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>("12345"), 5), ZINT_ERROR);
    ASSERT_EQ(z->width, 11);
    std::vector<int> base(121);
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 11; ++c) base[static_cast<size_t>(r * 11 + c)] = (z->encoded_data[r][c >> 3] >> (c & 7)) & 1;
    ZBarcode_Delete(z);

    std::mt19937 rng(99);
    const int module = 4;
    // Each symbol is 4 * 11 = 44 pixels wide, so these four neither overlap nor reach the edge of
    // the 260-pixel image.
    const int origins[4][2] = {{20, 20}, {130, 64}, {64, 150}, {180, 190}};
    int symbols = 0, falseResults = 0;
    for (int n = 0; n < 100; ++n) {
        qvtest::Image img(260, 260, 255);
        for (const auto& o : origins) {
            for (int r = 0; r < 11; ++r) {
                for (int c = 0; c < 11; ++c) {
                    // The 9 x 9 corner holds finder, separator and format, while row 0 and column
                    // 0 hold the timing. The 36 modules left over match M1's 20 data bits and 16
                    // check bits.
                    const bool function = (r <= 8 && c <= 8) || r == 0 || c == 0;
                    const bool dark = function ? base[static_cast<size_t>(r * 11 + c)] != 0 : (rng() & 1) != 0;
                    for (int py = 0; py < module; ++py)
                        for (int px = 0; px < module; ++px)
                            img.at(o[0] + c * module + px, o[1] + r * module + py) = dark ? 0 : 255;
                }
            }
            ++symbols;
        }
        DW_DECODEPARAMS p = MicroParams();
        // Each image holds four symbols, so up to four results must be let through for the count
        // to be complete.
        p.maxQrResults = 4;
        falseResults += static_cast<int>(qvtest::DecodeImage(img, &p).size());
    }
    std::printf("M1 look-alikes read as a message: %d of %d\n", falseResults, symbols);
    // With 100 images of four symbols, fewer than 40 of the 400 may read as a message.
    EXPECT_LT(falseResults, symbols / 10);
}

