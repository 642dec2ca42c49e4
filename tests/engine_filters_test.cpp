// Engine intake road without symbols: pre-filters through CDecoderWrap against a reference
// computation, the two-level/grey classification, and images too small or too wide for
// the classifier and the scan buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Decode.h"
#include "Harness.h"
#include "qvdecoder.h"

namespace {

typedef std::vector<unsigned char> Pixels;

Pixels RandomImage(int w, int h, unsigned seed) {
    Pixels p(size_t(w) * size_t(h));
    srand(seed);
    for (unsigned char& v : p) v = static_cast<unsigned char>(rand() % 256);
    return p;
}

// Reference median: rows 1..h-2, columns 1..w-2, in place, third smallest of five.
void ReferenceMedian(Pixels& p, int w, int h) {
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            unsigned char v[5] = {p[i], p[i - 1], p[i + 1], p[i - size_t(w)], p[i + size_t(w)]};
            std::sort(v, v + 5);
            p[i] = v[2];
        }
}

// Reference Gaussian: rows, then columns, each tap weighted exp(-k^2 / 2 sigma^2) over
// |k| <= int(3 sigma) + 1 inside the line, normalised by the weights used, truncated.
void ReferenceGauss(Pixels& p, int w, int h, double sigma) {
    const int r = int(3 * sigma) + 1;
    auto pass = [&](int lines, int length, auto at) {
        for (int line = 0; line < lines; ++line) {
            std::vector<unsigned char> out(static_cast<size_t>(length));
            for (int c = 0; c < length; ++c) {
                double sum = 0, wsum = 0;
                for (int k = -r; k <= r; ++k) {
                    if (c + k < 0 || c + k >= length) continue;
                    const double wk = std::exp(-double(k) * k / (2 * sigma * sigma));
                    sum += wk * at(line, c + k);
                    wsum += wk;
                }
                out[size_t(c)] = static_cast<unsigned char>(sum / wsum);
            }
            for (int c = 0; c < length; ++c) at(line, c) = out[size_t(c)];
        }
    };
    pass(h, w, [&](int y, int x) -> unsigned char& { return p[size_t(y) * size_t(w) + size_t(x)]; });
    pass(w, h, [&](int x, int y) -> unsigned char& { return p[size_t(y) * size_t(w) + size_t(x)]; });
}

DW_DECODEPARAMS NoFamilies(unsigned filters, double sigma) {
    DW_DECODEPARAMS p = qvtest::DefaultParams();
    p.typeMask = 0;
    p.filters = filters;
    p.gaussSigma = sigma;
    return p;
}

// Decodes in place; the number of results goes to *count when asked for, and must be 0
// otherwise.
int DecodeRaw(Pixels& pixels, int w, int h, const DW_DECODEPARAMS& params, const DW_RECT* region = nullptr,
              int* count = nullptr) {
    CDecoderWrap wrap;
    EXPECT_EQ(wrap.InitLib(nullptr), 0);
    EXPECT_EQ(wrap.SetDecoderParams(params), 0);
    const int rc = wrap.Decode(pixels.data(), w, h, region);
    int n = -1;
    EXPECT_EQ(wrap.getResNum(&n), 0);
    if (count)
        *count = n;
    else
        EXPECT_EQ(n, 0);
    return rc;
}

TEST(EngineFilters, FiltersThroughTheInterfaceMatchTheReference) {
    struct Case {
        unsigned filters;
        double sigma;
        bool median, gauss;
    };
    const Case cases[] = {
        {1, 1.0, true, false},   {2, 1.0, false, true},  {3, 1.0, true, true},   {2, 0.2, false, true},
        {2, 0.7, false, true},   {3, 2.5, true, true},   {0xFC, 1.0, false, false}, {0xFD, 1.0, true, false},
        {0xFFFFFFFE, 1.5, false, true}, {0, 1.0, false, false},
    };
    const int sizes[][2] = {{9, 7}, {31, 17}, {2, 40}, {40, 2}, {1, 1}, {3, 3}};
    for (const Case& c : cases) {
        for (const auto& size : sizes) {
            const int w = size[0], h = size[1];
            Pixels got = RandomImage(w, h, unsigned(w * 131 + h));
            Pixels want = got;
            if (c.median) ReferenceMedian(want, w, h);
            if (c.gauss) ReferenceGauss(want, w, h, c.sigma);
            EXPECT_EQ(DecodeRaw(got, w, h, NoFamilies(c.filters, c.sigma)), 0);
            EXPECT_EQ(got, want) << "filters " << std::hex << c.filters << std::dec << " sigma " << c.sigma << " size "
                                 << w << "x" << h;
        }
    }
}

TEST(EngineFilters, GaussianSigmaFromTheCallerIsSafe) {
    const int w = 50, h = 40;
    const Pixels original = RandomImage(w, h, 5);
    // Not a positive number: nothing changes.
    for (double sigma : {0.0, -1.0, double(NAN), -double(INFINITY)}) {
        Pixels p = original;
        EXPECT_EQ(DecodeRaw(p, w, h, NoFamilies(2, sigma)), 0);
        EXPECT_EQ(p, original) << sigma;
    }
    // Huge: every tap weighs 1 and reaches the whole line; each row becomes its truncated
    // mean, then each column the truncated mean of those.
    for (double sigma : {1e300, double(INFINITY), 3e9}) {
        Pixels p = original;
        EXPECT_EQ(DecodeRaw(p, w, h, NoFamilies(2, sigma)), 0);
        std::vector<int> rowMean(static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) {
            int sum = 0;
            for (int x = 0; x < w; ++x) sum += original[size_t(y * w + x)];
            rowMean[size_t(y)] = sum / w;
        }
        int sum = 0;
        for (int v : rowMean) sum += v;
        const Pixels want(size_t(w * h), static_cast<unsigned char>(sum / h));
        EXPECT_EQ(p, want) << sigma;
    }
}

TEST(EngineFilters, MedianLeavesTheBorderUntouched) {
    const int w = 12, h = 9;
    Pixels p = RandomImage(w, h, 9);
    const Pixels original = p;
    EXPECT_EQ(DecodeRaw(p, w, h, NoFamilies(1, 1.0)), 0);
    for (int x = 0; x < w; ++x) {
        EXPECT_EQ(p[size_t(x)], original[size_t(x)]);
        EXPECT_EQ(p[size_t((h - 1) * w + x)], original[size_t((h - 1) * w + x)]);
    }
    for (int y = 0; y < h; ++y) {
        EXPECT_EQ(p[size_t(y * w)], original[size_t(y * w)]);
        EXPECT_EQ(p[size_t(y * w + w - 1)], original[size_t(y * w + w - 1)]);
    }
}

struct Classified {
    int kind;
    int threshold;
    uint32_t samples;
};

template <typename F>
Classified Classify(int w, int h, F f) {
    CDecode engine;
    Pixels p(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[size_t(y) * size_t(w) + size_t(x)] = static_cast<unsigned char>(f(x, y));
    GREYIMAGE img;
    img.data = p.data();
    img.width = uint32_t(w);
    img.height = uint32_t(h);
    img.borrowed = true;
    engine.ClassifyImage(img);
    return Classified{img.kind, img.threshold, engine.byteBuffer.count};
}

TEST(EngineFilters, ClassificationFromTheDiagonals) {
    // First diagonal only 0 and 255: two-level at once, the second diagonal unread (the
    // buffer holds the first diagonal's samples: 199 steps along x, both ends).
    Classified c = Classify(200, 120, [](int x, int y) {
        if (x <= 198 && y == int(0.5 + x * 115.0 / 198)) return ((x / 9) % 2) ? 255 : 0;
        return 128;
    });
    EXPECT_EQ(c.kind, IMAGE_KIND_TWOLEVEL);
    EXPECT_EQ(c.threshold, 127);
    EXPECT_EQ(c.samples, 199u);
    // Uniform grey: one bin, score 0: grey.
    c = Classify(200, 120, [](int, int) { return 128; });
    EXPECT_EQ(c.kind, IMAGE_KIND_GREY);
    EXPECT_EQ(c.threshold, 0);
    // Two levels that are not 0 and 255, far apart: both diagonals rate two-level.
    c = Classify(200, 120, [](int x, int y) { return ((x / 8 + y / 8) % 2) ? 250 : 10; });
    EXPECT_EQ(c.kind, IMAGE_KIND_TWOLEVEL);
    EXPECT_EQ(c.threshold, 127);
    // Close levels: grey.
    c = Classify(200, 120, [](int x, int y) { return ((x / 8 + y / 8) % 2) ? 150 : 100; });
    EXPECT_EQ(c.kind, IMAGE_KIND_GREY);
    // A ramp fills every bin: grey.
    c = Classify(256, 256, [](int x, int) { return x; });
    EXPECT_EQ(c.kind, IMAGE_KIND_GREY);
}

TEST(EngineFilters, SmallImagesAreGreyWithoutSampling) {
    const int sizes[][2] = {{1, 1}, {2, 2}, {4, 3}, {6, 100}, {100, 5}, {6, 5}};
    for (const auto& s : sizes) {
        const Classified c = Classify(s[0], s[1], [](int x, int) { return (x % 2) * 255; });
        EXPECT_EQ(c.kind, IMAGE_KIND_GREY) << s[0] << "x" << s[1];
        EXPECT_EQ(c.threshold, 0);
        EXPECT_EQ(c.samples, 0u);
    }
    // The smallest image the classifier reads: 7 x 6 (two-level pattern on both diagonals).
    const Classified c = Classify(7, 6, [](int x, int) { return (x % 2) * 255; });
    EXPECT_EQ(c.kind, IMAGE_KIND_TWOLEVEL);
}

TEST(EngineFilters, HistogramRating) {
    unsigned h[26] = {0};
    int kind;
    unsigned char threshold;
    // Fewer than 100 samples: every bin is full, score 0.
    h[0] = 40;
    h[25] = 40;
    CDecode::AssessHistogram(h, 80, &kind, &threshold);
    EXPECT_EQ(kind, IMAGE_KIND_GREY);
    // 0 and 200 only: 19 + 5 sparse bins, last full bin 20: 24 - 25 + 20 = 19 > 18.2.
    for (unsigned& v : h) v = 0;
    h[0] = 500;
    h[20] = 500;
    CDecode::AssessHistogram(h, 1000, &kind, &threshold);
    EXPECT_EQ(kind, IMAGE_KIND_TWOLEVEL);
    EXPECT_EQ(threshold, 127);
    // 30 and 220: 21 sparse, last full 22: 18, grey.
    for (unsigned& v : h) v = 0;
    h[3] = 500;
    h[22] = 500;
    CDecode::AssessHistogram(h, 1000, &kind, &threshold);
    EXPECT_EQ(kind, IMAGE_KIND_GREY);
    EXPECT_EQ(threshold, 0);
}

DW_DECODEPARAMS AllFamilies() {
    DW_DECODEPARAMS p = qvtest::DefaultParams();
    p.typeMask = 0xFFFFFFFF;
    p.maxPdf417Results = 2;
    p.maxDataMatrixResults = 2;
    p.maxQrResults = 2;
    p.maxAztecResults = 2;
    p.maxLinearResults = 2;
    p.microPdf417 = 1;
    p.microQr = 1;
    p.filters = 3;
    return p;
}

TEST(EngineFilters, TinyAndWideImagesDecodeToNothing) {
    const int sizes[][2] = {{1, 1}, {2, 2}, {4, 3}, {59, 25}, {7, 6}, {65536, 100}, {3, 5000}};
    for (const auto& s : sizes) {
        Pixels p = RandomImage(s[0], s[1], 3);
        int found = 0;  // noise: whatever the families make of it, the call succeeds
        EXPECT_EQ(DecodeRaw(p, s[0], s[1], AllFamilies(), nullptr, &found), 0) << s[0] << "x" << s[1];
        Pixels blank(size_t(s[0]) * size_t(s[1]), 255);
        EXPECT_EQ(DecodeRaw(blank, s[0], s[1], AllFamilies()), 0) << s[0] << "x" << s[1];
    }
    // A 1 x 1 region.
    Pixels p(100, 255);
    DW_RECT region{3, 3, 1, 1};
    EXPECT_EQ(DecodeRaw(p, 10, 10, AllFamilies(), &region), 0);
    // A 4 x 3 PGM.
    std::string pgm = "P5\n4 3\n255\n";
    for (int i = 0; i < 12; ++i) pgm += char(i * 20);
    CDecoderWrap wrap;
    ASSERT_EQ(wrap.InitLib(nullptr), 0);
    ASSERT_EQ(wrap.SetDecoderParams(AllFamilies()), 0);
    EXPECT_EQ(wrap.Decode(&pgm[0], unsigned(pgm.size()), nullptr), 0);
    DW_RECT pgmRegion{1, 1, 1, 1};
    EXPECT_EQ(wrap.Decode(&pgm[0], unsigned(pgm.size()), &pgmRegion), 0);
    int n = -1;
    EXPECT_EQ(wrap.getResNum(&n), 0);
    EXPECT_EQ(n, 0);
}

}  // namespace
