// Robustness: rendered symbols with random damage (cut off, painted blocks, extreme
// rotations, noise, blur, inversion, mirroring, scaling), images of extreme shapes, and
// regression inputs from fuzzing. Each decode must keep the interface contract: a status of
// 0 (or 2 for an unusable region), readable results, and under the sanitizers no bad access.
//
// QV_STRESS_CASES=<n> runs n damaged cases instead of the default; QV_STRESS_FIRST=<i>
// starts at case i; QV_STRESS_VERBOSE=1 prints each case before decoding it;
// QV_STRESS_DUMP=<dir> writes each case that fits the raw fuzz target as one of its
// inputs (for minimising a finding with the fuzzer).
#include <gtest/gtest.h>

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "FamilyRig.h"
#include "Harness.h"
#include "LinearDecoder.h"
#include "QRCodeDecoder.h"
#include "Result.h"
#include "fuzz/FuzzInput.h"

namespace {

using qvtest::Image;

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : fallback;
}

// A random parameter block in the fuzz targets' layout: mostly masks that run every family
// or several (the time limit is set by ParamsFrom).
std::vector<uint8_t> RandomParamBytes(std::mt19937& rng) {
    uint32_t options = uint32_t(rng());
    if (rng() % 2)  // close to the usual settings: every family, a few options changed
        options = uint32_t(rng()) & uint32_t(rng()) & uint32_t(rng()) & ~7u;
    else if (rng() % 3)
        options = (options & ~7u) | (rng() % 2 ? 0u : 2u + rng() % 2);
    std::vector<uint8_t> bytes;
    PutField(bytes, options, 4);
    if ((options & 7) == 1) PutField(bytes, uint32_t(rng()), 4);
    if ((options >> 30) & 1)
        for (int i = 0; i < 14; ++i) PutField(bytes, uint32_t(rng()), 1);
    PutField(bytes, uint32_t(rng()) | 3u, 1);
    return bytes;
}

// The parameters of the block with a time limit of 200 ms: far more than the fuzz targets'
// few milliseconds, so that the searches on these cases mostly run to their end.
DW_DECODEPARAMS ParamsFrom(const std::vector<uint8_t>& bytes) {
    FuzzInput in(bytes.data(), bytes.size());
    DW_DECODEPARAMS p = TakeParams(in);
    p.timeLimitMs = 200;
    return p;
}

// Decodes a copy of the image and checks the contract; returns the result count.
int DecodeChecked(const Image& image, const DW_DECODEPARAMS& params, const DW_RECT* region = nullptr) {
    CDecoderWrap w;
    EXPECT_EQ(w.InitLib(nullptr), 0);
    EXPECT_EQ(w.SetDecoderParams(params), 0);
    std::vector<uint8_t> pixels = image.pixels;
    if (pixels.empty()) pixels.push_back(255);
    const int rc = w.Decode(pixels.data(), image.width, image.height, region);
    if (image.width <= 0 || image.height <= 0)
        EXPECT_EQ(rc, 1);
    else if (region)
        EXPECT_TRUE(rc == 0 || rc == 2) << rc;
    else
        EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ReadResults(w, nullptr));
    int n = 0;
    w.getResNum(&n);
    return n;
}

DW_DECODEPARAMS AllFamilies(uint32_t timeLimitMs) {
    DW_DECODEPARAMS p = qvtest::DefaultParams();
    p.typeMask = 0xFFFFFFFFu;
    p.polarityMode = 3;
    p.maxLinearResults = 5;
    p.maxQrResults = 5;
    p.maxPdf417Results = 5;
    p.maxDataMatrixResults = 5;
    p.maxAztecResults = 5;
    p.microQr = 1;
    p.qrMirror = 2;
    p.linearEffort = 2;
    p.timeLimitMs = timeLimitMs;
    return p;
}

// ---------------------------------------------------------------------------------------
// Damage.

void PaintBlock(Image& img, std::mt19937& rng) {
    if (img.width < 2 || img.height < 2) return;
    std::uniform_int_distribution<int> xs(0, img.width - 1), ys(0, img.height - 1);
    const int x0 = xs(rng), y0 = ys(rng);
    const int w = 1 + int(rng() % unsigned(std::max(1, img.width / 5)));
    const int h = 1 + int(rng() % unsigned(std::max(1, img.height / 5)));
    const uint8_t v = (rng() % 3 == 0) ? uint8_t(rng()) : ((rng() & 1) ? 0 : 255);
    for (int y = y0; y < std::min(img.height, y0 + h); ++y)
        for (int x = x0; x < std::min(img.width, x0 + w); ++x) img.at(x, y) = v;
}

// Keeps a random window of the image (a symbol cut off at one or more sides).
Image CutOff(const Image& img, std::mt19937& rng) {
    if (img.width < 4 || img.height < 4) return img;
    const int x0 = int(rng() % unsigned(img.width / 2)), y0 = int(rng() % unsigned(img.height / 2));
    const int w = std::max(1, int(rng() % unsigned(img.width - x0)) + 1);
    const int h = std::max(1, int(rng() % unsigned(img.height - y0)) + 1);
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.at(x, y) = img.at(x0 + x, y0 + y);
    return out;
}

// Random lines of pixels copied from elsewhere, and salt-and-pepper noise.
void Scratch(Image& img, std::mt19937& rng) {
    const int n = 1 + int(rng() % 6);
    for (int i = 0; i < n; ++i) {
        if (rng() & 1) {
            const int y = int(rng() % unsigned(img.height));
            for (int x = 0; x < img.width; ++x) img.at(x, y) = (rng() % 4 == 0) ? 0 : img.at(x, y);
        } else {
            const int x = int(rng() % unsigned(img.width));
            for (int y = 0; y < img.height; ++y) img.at(x, y) = uint8_t(255 - img.at(x, y));
        }
    }
    const size_t dots = img.pixels.size() / (20 + rng() % 200);
    for (size_t i = 0; i < dots; ++i) img.pixels[rng() % img.pixels.size()] = (rng() & 1) ? 0 : 255;
}

// Shrinks the image so that it fits the bounds of the raw fuzz target and the time of a test.
Image Bound(const Image& img, size_t maxPixels) {
    const size_t n = size_t(img.width) * size_t(img.height);
    if (n <= maxPixels) return img;
    return qvtest::Scale(img, std::sqrt(double(maxPixels) / double(n)) * 0.99);
}

struct StressCase {
    Image image;
    std::vector<uint8_t> paramBytes;
    std::string description;
};

StressCase MakeCase(int index) {
    std::mt19937 rng(0x5eed0000u + unsigned(index));
    const std::vector<qvtest::SymbologyInfo>& all = qvtest::AllSymbologies();
    const qvtest::SymbologyInfo& info = all[size_t(index) % all.size()];
    StressCase c;
    char text[200];
    std::snprintf(text, sizeof text, "case %d: %s", index, info.name);
    c.description = text;

    qvtest::RenderOptions o;
    o.moduleSize = 1 + int(rng() % 4);
    o.quietZone = int(rng() % 12);
    o.barHeight = 3 + int(rng() % 30);
    o.inputMode = info.inputMode;
    o.option2 = info.option2;
    if (rng() % 4 == 0) {
        o.dark = uint8_t(rng() % 128);
        o.light = uint8_t(128 + rng() % 128);
    }
    qvtest::Rendered r = qvtest::Render(info.zint, info.sample, o);
    Image img = r.error.empty() ? r.image : Image(80, 80, 200);

    const unsigned steps = rng() % 4;
    for (unsigned s = 0; s < steps; ++s) {
        const unsigned what = rng() % 11;
        char step[64] = "";
        switch (what) {
            case 0:
            case 1: {
                static const double kAngles[] = {45, 89.5, 90, 135, 180, 270, 359.5, -30, 0.7, 44.9};
                const double a = (rng() & 1) ? kAngles[rng() % 10] : double(rng() % 3600) / 10.0;
                img = qvtest::Rotate(img, a, uint8_t(rng() & 1 ? 255 : rng()));
                std::snprintf(step, sizeof step, " rotate %.1f", a);
                break;
            }
            case 2:
                img = CutOff(img, rng);
                std::snprintf(step, sizeof step, " cut %dx%d", img.width, img.height);
                break;
            case 3:
            case 4: {
                const int n = 1 + int(rng() % 5);
                for (int k = 0; k < n; ++k) PaintBlock(img, rng);
                std::snprintf(step, sizeof step, " paint %d", n);
                break;
            }
            case 5: {
                const double sigma = 5 + rng() % 40;
                img = qvtest::AddNoise(img, sigma, unsigned(rng()));
                std::snprintf(step, sizeof step, " noise %.0f", sigma);
                break;
            }
            case 6: {
                const double sigma = 0.5 + (rng() % 30) / 10.0;
                img = qvtest::Blur(img, sigma);
                std::snprintf(step, sizeof step, " blur %.1f", sigma);
                break;
            }
            case 7:
                img = (rng() & 1) ? qvtest::Invert(img) : qvtest::Mirror(img);
                std::snprintf(step, sizeof step, " invert/mirror");
                break;
            case 8: {
                const double f = 0.3 + (rng() % 30) / 10.0;
                img = qvtest::Scale(img, f);
                std::snprintf(step, sizeof step, " scale %.1f", f);
                break;
            }
            case 9:
                Scratch(img, rng);
                std::snprintf(step, sizeof step, " scratch");
                break;
            default: {
                const double k = (rng() % 20) / 10.0;
                img = qvtest::AdjustContrast(img, k, double(int(rng() % 101) - 50));
                std::snprintf(step, sizeof step, " contrast %.1f", k);
                break;
            }
        }
        img = Bound(img, 400 * 400);
        if (img.width < 1 || img.height < 1) img = Image(1, 1);
        c.description += step;
    }
    c.image = img;
    c.paramBytes = RandomParamBytes(rng);
    return c;
}

// Writes the case as an input of the raw fuzz target (sx = sy = 1, no region).
void DumpCase(const StressCase& c, const std::string& dir, int index) {
    if (c.image.width > 4096 || c.image.height > 4096 || c.image.pixels.size() > kMaxFuzzPixels) return;
    std::vector<uint8_t> out;
    PutField(out, 0, 1);
    out.insert(out.end(), c.paramBytes.begin(), c.paramBytes.end());
    PutField(out, uint32_t(c.image.width), 2);
    PutField(out, uint32_t(c.image.height), 2);
    PutField(out, 0, 16);
    out.insert(out.end(), c.image.pixels.begin(), c.image.pixels.end());
    std::ofstream f(dir + "/case-" + std::to_string(index), std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

TEST(Robustness, DamagedRenderedSymbols) {
    const int first = EnvInt("QV_STRESS_FIRST", 0);
    const int count = EnvInt("QV_STRESS_CASES", 2 * int(qvtest::AllSymbologies().size()));
    const bool verbose = EnvInt("QV_STRESS_VERBOSE", 0) != 0;
    const char* dump = std::getenv("QV_STRESS_DUMP");
    for (int i = first; i < first + count; ++i) {
        const StressCase c = MakeCase(i);
        SCOPED_TRACE(c.description);
        if (dump) DumpCase(c, dump, i);
        if (verbose) std::printf("%s (%dx%d)\n", c.description.c_str(), c.image.width, c.image.height), std::fflush(stdout);
        const DW_DECODEPARAMS p = ParamsFrom(c.paramBytes);
        const int found = DecodeChecked(c.image, p);
        if (verbose) std::printf("  %d result(s)\n", found);
        // Half the cases again through a random region.
        std::mt19937 rng{unsigned(i)};
        if (rng() & 1) {
            DW_RECT region = {int(rng() % 40) - 5, int(rng() % 40) - 5, int(rng() % 400), int(rng() % 400)};
            DecodeChecked(c.image, p, &region);
        }
    }
}

enum Fill : int;
Image Filled(int w, int h, Fill fill, unsigned seed);

// One decoder object through a run of damaged cases of changing sizes and settings: the
// work buffers sized to the largest image so far, the 1D rows kept for stacked symbols and
// the result list are reused from call to call.
TEST(Robustness, OneDecoderThroughManyCases) {
    const int first = EnvInt("QV_STRESS_FIRST", 0);
    const int count = EnvInt("QV_STRESS_CASES", 2 * int(qvtest::AllSymbologies().size()));
    CDecoderWrap w;
    ASSERT_EQ(w.InitLib(nullptr), 0);
    std::mt19937 rng{77};
    for (int i = first; i < first + count; ++i) {
        StressCase c = MakeCase(i);
        SCOPED_TRACE(c.description);
        if (rng() % 4 == 0) c.image = Filled(1 + int(rng() % 700), 1 + int(rng() % 120), Fill(rng() % 3), unsigned(i));
        ASSERT_EQ(w.SetDecoderParams(ParamsFrom(c.paramBytes)), 0);
        std::vector<uint8_t> pixels = c.image.pixels;
        DW_RECT region = {int(rng() % 30), int(rng() % 30), int(rng() % 500), int(rng() % 500)};
        const bool useRegion = rng() % 3 == 0;
        const int rc = w.Decode(pixels.data(), c.image.width, c.image.height, useRegion ? &region : nullptr);
        EXPECT_TRUE(rc == 0 || (useRegion && rc == 2)) << rc;
        EXPECT_TRUE(ReadResults(w, nullptr));
        // Now and then a refused call in between: the results of the last decode stay.
        if (rng() % 5 == 0) {
            int before = 0, after = 0;
            w.getResNum(&before);
            EXPECT_EQ(w.Decode(pixels.data(), 0, c.image.height, nullptr), 1);
            w.getResNum(&after);
            EXPECT_EQ(before, after);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Extreme shapes: every family on images at and around the sizes where they start to run,
// and very long and very thin images.

// Image content: a few kinds of picture that reach different stages.
enum Fill : int { kBars, kNoise, kChecker, kSymbol };

Image Filled(int w, int h, Fill fill, unsigned seed) {
    Image img(w, h, 255);
    std::mt19937 rng(seed);
    std::vector<uint8_t> row(size_t(w), 255);
    int x = 0;
    while (x < w) {  // random bar widths 1..6
        const int len = 1 + int(rng() % 6);
        const uint8_t v = (rng() & 1) ? 0 : 255;
        for (int k = 0; k < len && x < w; ++k, ++x) row[size_t(x)] = v;
    }
    for (int y = 0; y < h; ++y)
        for (int xx = 0; xx < w; ++xx) {
            uint8_t v = 255;
            switch (fill) {
                case kBars: v = row[size_t(xx)]; break;
                case kNoise: v = uint8_t(rng()); break;
                case kChecker: v = ((xx / 3 + y / 3) & 1) ? 0 : 255; break;
                case kSymbol: v = row[size_t(xx)]; break;
            }
            img.at(xx, y) = v;
        }
    return img;
}

// A Code 128 symbol and a QR Code placed into an image of the given size (cut off where it
// does not fit), on a noisy background.
Image WithSymbols(int w, int h, unsigned seed) {
    Image img = Filled(w, h, kNoise, seed);
    for (uint8_t& v : img.pixels) v = uint8_t(200 + v % 56);
    qvtest::RenderOptions o;
    o.moduleSize = 2;
    o.quietZone = 4;
    o.barHeight = 12;
    qvtest::Rendered bars = qvtest::Render(BARCODE_CODE128, "Stress 128", o);
    qvtest::Rendered qr = qvtest::Render(BARCODE_QRCODE, "stress", o);
    qvtest::Place(img, bars.image, 0, 0);
    if (w > bars.image.width) qvtest::Place(img, qr.image, bars.image.width, 0);
    if (h > bars.image.height) qvtest::Place(img, qr.image, 0, bars.image.height);
    return img;
}

TEST(Robustness, ExtremeImageShapes) {
    struct Shape {
        int w, h;
    };
    const Shape shapes[] = {{1, 1},    {1, 2},    {2, 1},     {2, 2},     {1, 5000}, {5000, 1},  {3, 4000},
                            {4000, 3}, {60, 25},  {59, 25},   {60, 24},   {61, 26},  {25, 60},   {24, 60},
                            {30, 30},  {29, 29},  {31, 31},   {29, 30},   {30, 29},  {11, 11},   {21, 21},
                            {12000, 30}, {30, 12000}, {65536, 2}, {2, 65536}, {65536, 1}, {1, 65536},
                            {65536, 25}, {25, 65536}, {65536, 30}, {30, 65536}};
    const DW_DECODEPARAMS every = AllFamilies(300);
    DW_DECODEPARAMS fast = every;
    fast.linearEffort = 1;
    fast.polarityMode = 1;
    for (const Shape& s : shapes) {
        for (Fill fill : {kBars, kNoise, kChecker, kSymbol}) {
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " fill " + std::to_string(int(fill)));
            const Image img = fill == kSymbol ? WithSymbols(s.w, s.h, 7) : Filled(s.w, s.h, fill, 11);
            DecodeChecked(img, every);
            DecodeChecked(img, fast);
            const DW_RECT region = {1, 1, s.w - 1, s.h - 1};
            DecodeChecked(img, every, &region);
        }
    }
}

// A symbol that still decodes on a long image: the 1D scan over 12000 columns finds it.
TEST(Robustness, SymbolOnAVeryWideImage) {
    Image img(12000, 30, 255);
    qvtest::RenderOptions o;
    o.moduleSize = 2;
    o.quietZone = 10;
    o.barHeight = 15;
    qvtest::Rendered bars = qvtest::Render(BARCODE_CODE128, "wide", o);
    ASSERT_EQ(bars.error, "");
    qvtest::Place(img, bars.image, 6000, -16);  // the bars fill the height
    DW_DECODEPARAMS p = qvtest::DefaultParams();
    p.typeMask = 0xFFFFFFFFu;
    p.timeLimitMs = 0;
    EXPECT_EQ(DecodeChecked(img, p), 1);
}

// ---------------------------------------------------------------------------------------
// Settings at their odd values on a rendered symbol: every mask bit alone, every polarity,
// effort, scan mode and mirror mode, maxima 0 to large.
TEST(Robustness, OddSettingsOnRenderedSymbols) {
    qvtest::RenderOptions o;
    o.moduleSize = 3;
    o.quietZone = 6;
    o.barHeight = 12;
    const Image bars = qvtest::Render(BARCODE_CODE128, "Odd settings", o).image;
    const Image qr = qvtest::Render(BARCODE_QRCODE, "odd settings", o).image;
    const Image micro = qvtest::Render(BARCODE_MICROQR, "123", o).image;
    for (const Image* img : {&bars, &qr, &micro}) {
        for (int bit = 0; bit < 32; ++bit) {
            DW_DECODEPARAMS p = AllFamilies(0);
            p.typeMask = 1u << bit;
            DecodeChecked(*img, p);
        }
        for (uint32_t v : {0u, 1u, 2u, 3u, 4u, 0xFFFFFFFFu}) {
            DW_DECODEPARAMS p = AllFamilies(0);
            p.polarityMode = v;
            p.linearEffort = v;
            p.qrScanMode = v;
            p.qrMirror = v;
            p.scanDirections = v;
            p.maxResults = v;
            p.maxLinearResults = v;
            p.maxQrResults = v;
            DecodeChecked(*img, p);
            p.code128MinLength = v;
            p.code128MaxLength = 0;
            p.i2of5MinLength = 0xFFFFFFFFu;
            p.gaussSigma = v == 3 ? 1e9 : -1.0;
            p.filters = v;
            DecodeChecked(*img, p);
        }
        for (double sigma : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e-300, 0.0, 1e308}) {
            DW_DECODEPARAMS p = AllFamilies(0);
            p.filters = 3;
            p.gaussSigma = sigma;
            DecodeChecked(*img, p);
        }
    }
}

// The PGM entry with every kind of maximum value in the header (one byte per pixel
// throughout: the reader takes the low byte of the value) and with damaged headers.
TEST(Robustness, PgmHeadersOfEveryMaximum) {
    qvtest::RenderOptions o;
    o.moduleSize = 3;
    o.quietZone = 4;
    o.barHeight = 10;
    const Image qr = qvtest::Render(BARCODE_QRCODE, "pgm max", o).image;
    const Image bars = qvtest::Render(BARCODE_CODE128, "pgm max", o).image;
    o.dark = 0;
    o.light = 1;  // pixels within a maximum of 1
    const Image qr01 = qvtest::Render(BARCODE_QRCODE, "pgm max", o).image;
    const Image bars01 = qvtest::Render(BARCODE_CODE128, "pgm max", o).image;
    const DW_DECODEPARAMS p = AllFamilies(0);
    for (const Image* img : {&qr, &bars, &qr01, &bars01})
        for (const char* maxValue : {"0", "1", "2", "127", "254", "255", "256", "1000", "65535", "2147483647"}) {
            SCOPED_TRACE(maxValue);
            const std::string header = "P5\n" + std::to_string(img->width) + " " + std::to_string(img->height) +
                                       "\n" + maxValue + "\n";
            std::vector<uint8_t> buffer(header.begin(), header.end());
            buffer.insert(buffer.end(), img->pixels.begin(), img->pixels.end());
            CDecoderWrap w;
            w.InitLib(nullptr);
            w.SetDecoderParams(p);
            EXPECT_EQ(w.Decode(buffer.data(), unsigned(buffer.size()), nullptr), 0);
            EXPECT_TRUE(ReadResults(w, nullptr));
            // The same with the last pixel missing, and with one byte too many.
            for (int extra : {-1, 1}) {
                std::vector<uint8_t> b = buffer;
                if (extra < 0) b.pop_back(); else b.push_back(0);
                CDecoderWrap v;
                v.InitLib(nullptr);
                v.SetDecoderParams(p);
                EXPECT_EQ(v.Decode(b.data(), unsigned(b.size()), nullptr), 3);
            }
        }
}

// ---------------------------------------------------------------------------------------
// Regressions.

// Thorough 1D effort follows every busy segment of a line, and each one samples and
// decodes the whole crossing line: on a line of random bars 200000 pixels long that took
// 26 s past a budget of 1 ms. The budget is asked again before each further segment, so
// once it is spent the line ends. A clock that is past the budget from its second reading
// on: the scan stops after a handful of readings instead of one per segment.
TEST(Robustness, ThoroughLineScanStopsWhenTheBudgetIsSpent) {
    const int W = 6000, H = 30;
    std::vector<unsigned char> pixels(size_t(W) * H, 255);
    std::mt19937 rng(3);
    for (int x = 0; x < W;) {
        const int len = 1 + int(rng() % 6);
        const unsigned char v = (rng() & 1) ? 0 : 255;
        for (int k = 0; k < len && x < W; ++k, ++x)
            for (int y = 0; y < H; ++y) pixels[size_t(y) * W + size_t(x)] = v;
    }
    qvtest::FamilyRig<CLinearDecoder> rig;
    rig.pixels = pixels;
    rig.AttachPixels(W, H);
    rig.settings.typeMask = TYPE_MASK_LINEAR;
    rig.settings.polarityMode = 3;
    rig.settings.maxLinearResults = 1000;
    rig.settings.linearEffort = 2;
    rig.settings.timeLimitMs = 1000;
    long reads = 0;
    rig.clock = [&] { return ++reads == 1 ? int64_t(0) : int64_t(2000000000); };
    rig.Decode();
    EXPECT_LE(reads, 12);
}

// A row of QR finder patterns side by side: every one is followed by second and third
// finder searches whose rays cross the whole image and verify every finder-like window on
// them, so one row of a 30000 x 100 picture of such patterns took 14 s past a budget of
// 1 ms. The budget is asked before each finder's searches: with a clock that is past the
// budget from its second reading on, no ray search runs.
TEST(Robustness, QrRowOfFindersStopsWhenTheBudgetIsSpent) {
    const int W = 2000, H = 76, m = 2;  // the middle row, scanned first, crosses finder centres
    std::vector<unsigned char> pixels(size_t(W) * H, 255);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int mx = (x / m) % 8, my = (y / m) % 8;
            const int ring = std::max(std::abs(mx - 3), std::abs(my - 3));
            if (mx < 7 && my < 7 && ring != 2) pixels[size_t(y) * W + size_t(x)] = 0;
        }
    qvtest::FamilyRig<CQRCodeDecoder> rig;
    rig.pixels = pixels;
    rig.AttachPixels(W, H);
    rig.settings.typeMask = TYPE_QR | TYPE_LOCATED_QR;
    rig.settings.polarityMode = 3;
    rig.settings.maxQrResults = 5;
    rig.settings.timeLimitMs = 1000;
    long reads = 0;
    rig.clock = [&] { return ++reads == 1 ? int64_t(0) : int64_t(2000000000); };
    rig.Decode();
    EXPECT_EQ(rig.dec.finder2.corners.count, 0u);  // no second finder search ran
    EXPECT_EQ(rig.results.count, 0u);
}

}  // namespace
