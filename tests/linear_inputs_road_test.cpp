// Inputs that must not crash, hang or read outside a buffer in the 1D scan: noise, blank,
// stripes, very long lines, damaged symbols, and a large call followed by a small one.
#include <gtest/gtest.h>
#include <zint.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Harness.h"

using namespace qvtest;

namespace {

Image Noise(int w, int h, unsigned seed) {
    Image img(w, h);
    std::mt19937 rng(seed);
    for (uint8_t& p : img.pixels) p = uint8_t(rng() & 0xFF);
    return img;
}

// Vertical stripes of the given period (dark half, light half).
Image Stripes(int w, int h, int period) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.at(x, y) = (x % period) < period / 2 ? 0 : 255;
    return img;
}

Image Transpose(const Image& src) {
    Image out(src.height, src.width);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) out.at(y, x) = src.at(x, y);
    return out;
}

DW_DECODEPARAMS AllLinear() {
    DW_DECODEPARAMS p = DefaultParams();
    p.typeMask = 0x0100FFFF;
    p.maxLinearResults = 4;
    return p;
}

// A Code 128 symbol with one character's bars smeared into a grey block: the scan sees a
// bar pattern that does not decode.
Image DamagedSymbol(int module) {
    RenderOptions o;
    o.moduleSize = module;
    o.barHeight = 30;
    Rendered r = Render(BARCODE_CODE128, "DAMAGED-SYMBOL-128", o);
    Image img = r.image;
    const int x0 = int(r.corners[0].x) + 60 * module, x1 = x0 + 11 * module;
    for (int y = 0; y < img.height; ++y)
        for (int x = x0; x < x1 && x < img.width; ++x) img.at(x, y) = 128;
    return img;
}

}  // namespace

TEST(LinearInputs, NoiseBlankAndStripesDecodeNothingAndStayInBounds) {
    struct {
        const char* name;
        Image image;
    } cases[] = {
        {"noise 640x480", Noise(640, 480, 1)},
        {"noise 61x26", Noise(61, 26, 2)},
        {"blank", Image(640, 480, 255)},
        {"black", Image(320, 240, 0)},
        {"stripes 2", Stripes(640, 480, 2)},
        {"stripes 6", Stripes(640, 480, 6)},
        {"stripes 31", Stripes(640, 480, 31)},
        {"stripes 3 columns", Transpose(Stripes(480, 640, 3))},
    };
    for (const auto& c : cases) {
        for (unsigned effort : {0u, 2u}) {
            DW_DECODEPARAMS p = AllLinear();
            p.linearEffort = effort;
            int rc = -1;
            std::vector<Decoded> out = DecodeImage(c.image, &p, &rc);
            EXPECT_EQ(rc, 0) << c.name;
            for (const Decoded& d : out) EXPECT_EQ(d.type & 0xFFFF, 0u) << c.name << ": decoded '" << d.text << "'";
        }
    }
}

// Lines of 10201 pixels and more are cut into segments of which the last ones would be
// empty; long stripy lines sum large deviations.
TEST(LinearInputs, VeryLongLines) {
    for (int length : {10201, 12000}) {
        Image wide = Stripes(length, 40, 5);
        int rc = -1;
        DW_DECODEPARAMS p = AllLinear();
        DecodeImage(wide, &p, &rc);
        EXPECT_EQ(rc, 0);
        DecodeImage(Transpose(wide), &p, &rc);
        EXPECT_EQ(rc, 0);
        DecodeImage(Noise(length, 30, 7), &p, &rc);
        EXPECT_EQ(rc, 0);
    }
    // A real symbol on a 12000-pixel line is still read.
    RenderOptions o;
    o.moduleSize = 3;
    Rendered r = Render(BARCODE_CODE128, "LONG-LINE", o);
    Image canvas(12000, r.image.height, 255);
    Place(canvas, r.image, 6000, 0);
    std::vector<Decoded> out = DecodeImage(canvas);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, "LONG-LINE");
}

// The places kept from a large image with a damaged symbol must not reach a later call on
// a small image (or one that does not scan at all).
TEST(LinearInputs, LargeDamagedImageThenSmallImageOnOneObject) {
    CDecoderWrap wrap;
    ASSERT_EQ(wrap.InitLib(nullptr), 0);
    DW_DECODEPARAMS p = DefaultParams();
    p.typeMask = 0x010000BF;
    ASSERT_EQ(wrap.SetDecoderParams(p), 0);

    Image big(1200, 900, 255);
    Place(big, DamagedSymbol(3), 100, 350);
    std::vector<uint8_t> pixels = big.pixels;
    ASSERT_EQ(wrap.Decode(pixels.data(), big.width, big.height, nullptr), 0);

    Image small = Noise(40, 20, 3);
    pixels = small.pixels;
    ASSERT_EQ(wrap.Decode(pixels.data(), small.width, small.height, nullptr), 0);
    int n = -1;
    wrap.getResNum(&n);
    EXPECT_EQ(n, 0);

    // Only the 1D report bit: the scan does not run, nothing of the first call is used.
    pixels = big.pixels;
    ASSERT_EQ(wrap.Decode(pixels.data(), big.width, big.height, nullptr), 0);
    p.typeMask = 0x01000000;
    wrap.SetDecoderParams(p);
    pixels = small.pixels;
    ASSERT_EQ(wrap.Decode(pixels.data(), small.width, small.height, nullptr), 0);
    wrap.getResNum(&n);
    EXPECT_EQ(n, 0);
}

// A spent time budget ends the scan early but the call still succeeds.
TEST(LinearInputs, TinyTimeBudget) {
    DW_DECODEPARAMS p = AllLinear();
    p.timeLimitMs = 1;
    p.linearEffort = 2;
    int rc = -1;
    DecodeImage(Noise(2000, 2000, 9), &p, &rc);
    EXPECT_EQ(rc, 0);
}
