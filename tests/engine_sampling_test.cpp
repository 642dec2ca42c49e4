// Scan lines and pixel sampling of the decoder base.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "DecoderBase.h"
#include "TestDecoder.h"

namespace {

// Checks the decoder's samplers on small synthetic images whose pixel values follow from their
// position, so that a test can work out both where a sampler should read and what it should find
// there. A test fills the image through SetImage, runs a sampler into a buffer, and compares the
// count, the positions and the values with numbers worked out by hand or read back through At. The
// image has to be set before a sampler runs, because the base reads it through a pointer. Output
// buffers are reused from call to call, so several checks also show whether a call replaces,
// empties or keeps what was there.
class Sampler : public qvtest::TestDecoderBase {
public:
    // The base gets pointers to members of this same object, so a copied Sampler would still point
    // at the settings and results of the first one.
    Sampler() {
        settings = &ownSettings;
        results = &ownResults;
    }

    // A w x h image whose pixel at (x, y) is f(x, y).
    template <typename F>
    void SetImage(int w, int h, F f) {
        pixels.assign(size_t(w) * size_t(h), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pixels[size_t(y) * size_t(w) + size_t(x)] = static_cast<unsigned char>(f(x, y));
        // Taken after assign, which may move the storage. Image and vector then share the bytes,
        // so a later write to pixels is seen by the samplers.
        img.data = pixels.data();
        img.width = uint32_t(w);
        img.height = uint32_t(h);
        img.maxValue = 255;
        img.borrowed = true;
        image = &img;
    }
    // No bounds check: callers pass positions inside the image, rows being img.width bytes apart.
    unsigned char At(int x, int y) const { return pixels[size_t(y) * img.width + size_t(x)]; }

    DECODESETTINGS ownSettings;
    bdvector<DECODERESULT> ownResults;
    GREYIMAGE img;
    std::vector<unsigned char> pixels;
};

// The fatal count check comes first so that the loop cannot index past the samples. It leaves only
// this helper; the calling test carries on after it.
void ExpectPoints(const bdvector<SCANPOINT>& v, const std::vector<std::pair<int, int>>& want, const char* what) {
    ASSERT_EQ(v.count, want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(v[uint32_t(i)].x, want[i].first) << what << " sample " << i;
        EXPECT_EQ(v[uint32_t(i)].y, want[i].second) << what << " sample " << i;
    }
}

// A step in x changes the value by 7 and a step in y by 31 (mod 256), so swapped or shifted
// coordinates show up: (2, 1) gives 45, (1, 2) gives 69.
int Code(int x, int y) { return (x * 7 + y * 31) & 0xFF; }

TEST(Sampling, LineWalkRoundsTheMinorCoordinateHalfUp) {
    Sampler s;
    s.SetImage(10, 10, Code);
    bdvector<SCANPOINT> out;
    // The slope is 1/2, so y is 0.5 at x = 1 and 1.5 at x = 3; both halves go up, to 1 and 2.
    s.SampleSegmentProfile(&out, {0, 0}, {4, 2});
    ExpectPoints(out, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}, "x-major");
    for (const SCANPOINT& p : out) EXPECT_EQ(p.value, s.At(p.x, p.y));
    // Halves go up in this direction too, so the reversed walk visits the same pixels in reverse
    // order.
    s.SampleSegmentProfile(&out, {4, 2}, {0, 0});
    ExpectPoints(out, {{4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}}, "backwards");
    // Here y changes faster and is the stepped coordinate; x is 1.5 at y = 2 and rounds to 2.
    s.SampleSegmentProfile(&out, {1, 0}, {2, 4});
    ExpectPoints(out, {{1, 0}, {1, 1}, {2, 2}, {2, 3}, {2, 4}}, "y-major");
    s.SampleSegmentProfile(&out, {3, 3}, {3, 3});
    ExpectPoints(out, {{3, 3}}, "one point");
    // Room for at least 50 samples is reserved even when a single one is written.
    EXPECT_GE(out.capacity, 50u);
    // An end outside the image gives nothing.
    s.SampleSegmentProfile(&out, {3, 3}, {10, 3});
    // The buffer held one point before this call, so a count of 0 shows that it was emptied, not
    // left alone.
    EXPECT_EQ(out.count, 0u);
    bdvector<unsigned char> values;
    SampleSegmentImage(&values, &s.img, {0, 0}, {4, 2});
    ASSERT_EQ(values.count, 5u);
    EXPECT_EQ(values[2], s.At(2, 1));
}

TEST(Sampling, ScanLineRowsAndColumnsWithSignedIndexes) {
    Sampler s;
    s.SetImage(100, 50, Code);
    struct Case {
        double angle;
        int index;
        unsigned spacing;
        int wantLine;  // -1: empty
    };
    // The centre row is 25 and the centre column 50. Rows run against the index, 25 - index *
    // spacing, so index -1 at spacing 10 gives 35. Columns run with it, 50 + index * spacing, so
    // index -2 gives 30. At 45 degrees there is neither a row nor a column, and the result is
    // empty.
    const Case cases[] = {
        {0, 0, 12, 25}, {0, 3, 12, -1}, {0, -1, 10, 35}, {0, -3, 10, 55 /* beyond */},
        {180, 0, 12, 25}, {180, 2, 10, 5}, {90, 0, 10, 50}, {90, -2, 10, 30},
        {90, 5, 10, -1}, {90, -6, 10, -1}, {45, 0, 10, -1},
    };
    for (const Case& c : cases) {
        s.scanAngle = c.angle;
        s.SampleScanLine(c.index, c.spacing);
        // Index and spacing are recorded even for a line that turns out empty, hence the check
        // before the branch.
        EXPECT_EQ(s.scanLine, c.index);
        EXPECT_EQ(s.scanSpacing, int(c.spacing));
        // Also true for 45 degrees, which does no harm: that case expects an empty line and leaves
        // the loop before positions are compared.
        const bool rows = c.angle != 90;
        const int limit = rows ? 50 : 100;
        if (c.wantLine < 0 || c.wantLine >= limit) {
            EXPECT_EQ(s.scan.count, 0u) << c.angle << " " << c.index;
            continue;
        }
        // A row has one sample for each of the 100 columns, a column one for each of the 50 rows.
        ASSERT_EQ(s.scan.count, rows ? 100u : 50u) << c.angle << " " << c.index;
        for (uint32_t i = 0; i < s.scan.count; ++i) {
            const SCANPOINT& p = s.scan[i];
            EXPECT_EQ(rows ? p.y : p.x, c.wantLine);
            EXPECT_EQ(rows ? p.x : p.y, int(i));
            EXPECT_EQ(p.value, s.At(p.x, p.y));
        }
    }
    // An angle outside [0, 180] leaves the buffer as it was.
    s.scanAngle = 0;
    s.SampleScanLine(0, 10);
    s.scanAngle = 200;
    s.SampleScanLine(1, 10);
    EXPECT_EQ(s.scan.count, 100u);
    // Index 1 at angle 0 would have given row 15, so row 25 shows that the earlier samples were
    // kept.
    EXPECT_EQ(s.scan[0].y, 25);
    // The offset moves the line.
    s.scanAngle = 0;
    s.SampleScanLine(0, 10, 3);
    EXPECT_EQ(s.scan[0].y, 28);
}

TEST(Sampling, ScanLineReservesWhatItWritesOnAWideImage) {
    Sampler s;
    // 65536 squared is 2^32, which wraps to 0 in 32 bits; the diagonal would then be sqrt(100 *
    // 100) = 100, far below the 65536 samples of a row.
    s.SetImage(65536, 100, [](int x, int) { return x & 0xFF; });
    s.scan.Allocate(110);  // what a wrapped 32-bit diagonal would have given
    s.scanAngle = 0;
    s.SampleScanLine(0, 10);
    ASSERT_EQ(s.scan.count, 65536u);
    EXPECT_GE(s.scan.capacity, 65536u);
    EXPECT_EQ(s.scan[65535].value, 255);
}

TEST(Sampling, HalfAndQuarterPixelGrids) {
    Sampler s;
    s.SetImage(10, 6, Code);
    bdvector<SCANPOINT> out;
    s.SampleSegmentHalfProfile(&out, {0, 0}, {2, 0});
    ExpectPoints(out, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}, "half");
    // Grid position (2, 1) has an even x, column 1, and an odd y, halfway between rows 0 and 1.
    EXPECT_EQ(out[1].value, RoundToInt((s.At(1, 0) + s.At(1, 1)) * 0.5));
    // An end on the last column maps to the grid position of the column before it.
    s.SampleSegmentHalfProfile(&out, {5, 2}, {9, 2});
    ASSERT_GT(out.count, 0u);
    // 16 is 2 * 8: the end column 9 has no right neighbour to interpolate with, so column 8 is
    // used. With four steps per pixel the same column gives 4 * 8 = 32 below.
    EXPECT_EQ(out[out.count - 1].x, 16);
    s.SampleSegmentSubpixelProfile(&out, {5, 2}, {9, 2}, 4, 4);
    ASSERT_GT(out.count, 0u);
    EXPECT_EQ(out[out.count - 1].x, 32);
    // Values on the grid: both even is the pixel, odd x the mean of two columns.
    EXPECT_EQ(s.HalfPixelValue(4, 2), s.At(2, 1));
    EXPECT_EQ(s.HalfPixelValue(5, 2), RoundToInt((s.At(2, 1) + s.At(3, 1)) * 0.5));
    // With both coordinates odd, each row's mean is rounded before the two are averaged and
    // rounded again. With halves rounded up, 48.5 and 79.5 become 49 and 80 and the result is 65,
    // while the plain mean of the four pixels is 64.
    const int u = RoundToInt((s.At(2, 1) + s.At(3, 1)) * 0.5), v = RoundToInt((s.At(2, 2) + s.At(3, 2)) * 0.5);
    EXPECT_EQ(s.HalfPixelValue(5, 3), RoundToInt((u + v) * 0.5));
}

TEST(Sampling, ModuleSamplingRules) {
    Sampler s;
    s.SetImage(20, 20, [](int x, int y) { return (x == 10 && y == 10) ? 200 : 100; });
    // moduleSize 8 at the centre: five-point mean; on the border: the pixel.
    EXPECT_TRUE(s.SampleModule(120, true, 10, 10, 8));   // (200 + 4 * 100) / 5 = 120
    // With true the module must reach the threshold, with false it must lie below it. Passing at
    // 120 and failing at 121 therefore pins the value between the two.
    EXPECT_FALSE(s.SampleModule(121, true, 10, 10, 8));
    // The sum is 1000 and the mean 111.1, which passes 111 and fails 112 whether or not the
    // fraction is kept.
    EXPECT_TRUE(s.SampleModule(111, true, 10, 10, 11));  // 3 x 3: (200 + 8 * 100) / 9 = 111
    EXPECT_FALSE(s.SampleModule(112, true, 10, 10, 11));
    s.pixels[0] = 7;
    EXPECT_TRUE(s.SampleModule(8, false, 0.2, 0.3, 8));  // border: p(0, 0) = 7 < 8
    // Bilinear between (10, 10) = 200 and (11, 10) = 100 at x = 10.5: 150.
    EXPECT_TRUE(s.SampleModule(150, true, 10.5, 10, 3));
    EXPECT_FALSE(s.SampleModule(151, true, 10.5, 10, 3));
    // Outside, on the last column (no right neighbour) and NaN: false.
    EXPECT_FALSE(s.SampleModule(0, true, -0.1, 3, 3));
    // With threshold 0 and true, any pixel value would pass, so false can only come from the
    // position being refused.
    EXPECT_FALSE(s.SampleModule(0, true, 19.5, 3, 3));
    EXPECT_FALSE(s.SampleModule(0, true, NAN, 3, 12));
    EXPECT_FALSE(s.SampleModule(0, true, 3, 20, 12));
}

TEST(Sampling, RaysInABox) {
    Sampler s;
    // Inside the 0 .. 9 box a value reads as its row digit followed by its column digit: 75 is row
    // 7, column 5.
    s.SetImage(20, 20, [](int x, int y) { return x + 10 * y; });
    bdvector<unsigned char> out;
    BD_POINT start{5, 5};
    auto expect = [&](double angle, std::vector<int> want) {
        // The box is given as x from, x to, y from, y to, with both ends included. Angle 90 runs
        // towards larger y, down the image.
        s.SampleRayInBox(&out, &start, 0, 9, 0, 9, angle);
        std::vector<int> got(out.begin(), out.end());
        EXPECT_EQ(got, want) << angle;
    };
    expect(0, {55, 56, 57, 58, 59});
    expect(90, {55, 65, 75, 85, 95});
    expect(180, {55, 54, 53, 52, 51, 50});
    expect(270, {55, 45, 35, 25, 15, 5});
    expect(360, {55, 56, 57, 58, 59});
    // Angles wrap around: -90 gives the samples of 270, as 360 gives those of 0.
    expect(-90, {55, 45, 35, 25, 15, 5});
    // The box is clipped to the image.
    start = {18, 1};
    s.SampleRayInBox(&out, &start, -5, 100, -5, 100, 0);
    // Clipped to the last column, 19, the box leaves columns 18 and 19.
    EXPECT_EQ(out.count, 2u);
    // A start outside the image gives nothing.
    start = {20, 1};
    s.SampleRayInBox(&out, &start, 0, 19, 0, 19, 0);
    EXPECT_EQ(out.count, 0u);
    // At most maxSteps |cos t| samples after the first.
    start = {2, 2};
    s.SampleRayInBoxAveraged(&out, &start, 0, 19, 0, 19, 0, 0, 4);
    // The box alone would allow 18 samples, columns 2 .. 19; the limit of 4 steps stops the ray at
    // column 6.
    EXPECT_EQ(out.count, 5u);
    // Half-pixel rays run on the doubled box.
    s.SampleRayInBoxHalf(&out, &start, 0, 9, 0, 9, 0);
    // The start column 2 becomes 4 and the box end 9 becomes 18, so 18 - 4 + 1 = 15 samples.
    EXPECT_EQ(out.count, 15u);  // grid x 4 .. 18
}

TEST(Sampling, AlongASlope) {
    Sampler s;
    s.SetImage(20, 10, Code);
    bdvector<SCANPOINT> out;
    BD_POINT start{2, 3};
    s.SampleAlongSlope(&out, &start, true, 0.5f, 2.f);
    ASSERT_EQ(out.count, 13u);  // x 2 .. 14: row 10 would be next
    EXPECT_EQ(out[2].x, 4);
    EXPECT_EQ(out[2].y, 4);  // trunc(3 + 0.5 + 2 * 0.5)
    EXPECT_EQ(out[12].y, 9);
    s.SampleAlongSlope(&out, &start, false, 0.5f, 2.f);
    ASSERT_EQ(out.count, 3u);  // x 2, 1, 0
    EXPECT_EQ(out[2].y, 2);    // trunc(3 + 0.5 - 1)
    // Vertical, as a float division by zero gives it: down the column.
    const float vertical = 1.f / 0.f;
    // The inverse slope is 0, so x stays at 2 while y runs to the last row, 9.
    s.SampleAlongSlope(&out, &start, true, vertical, 0.f);
    ASSERT_EQ(out.count, 7u);  // y 3 .. 9
    for (const SCANPOINT& p : out) EXPECT_EQ(p.x, 2);
    // Steep with a negative slope: x falls as y grows.
    s.SampleAlongSlope(&out, &start, true, -2.f, -0.5f);
    ASSERT_GE(out.count, 3u);
    EXPECT_EQ(out[2].y, 5);
    EXPECT_EQ(out[2].x, 1);  // trunc(2 + 0.5 - 1)
}

TEST(Sampling, AverageAcrossStaysOffTheBorderRows) {
    Sampler s;
    // Pixels depend on the row alone, so each term of the expected sums names the row that was
    // read.
    s.SetImage(10, 8, [](int, int y) { return 10 * y; });
    // y = 1, slope 0, n = 3: no row above; rows 2, 3, 4 below.
    EXPECT_EQ(s.AveragePixelAcross(5, 1, 3, 0, 1e30), (10 + 20 + 30 + 40) / 4);
    // y = 5: rows 4, 3, 2 above and 6 below (7 is the last row).
    EXPECT_EQ(s.AveragePixelAcross(5, 5, 3, 0, 1e30), (50 + 40 + 30 + 20 + 60) / 5);
    // A window of 0 leaves the pixel itself.
    EXPECT_EQ(s.AveragePixelAcross(5, 5, 0, 0, 1e30), 50);
}

// The plan made once per slope reads the same neighbours as the positions worked out per
// sample: at slopes whose neighbour positions fall close to a pixel boundary, near every
// border, and for window sizes the plan does not hold.
TEST(Sampling, PlannedMeanAcrossMatchesThePerSampleMean) {
    Sampler s;
    uint32_t seed = 12345;
    // The fixed seed makes each run repeat the same cases. The low bits of such a generator have
    // short periods, so they are shifted away; the unsigned product wraps by definition.
    auto next = [&seed]() { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    const int sizes[][2] = {{9, 7}, {61, 43}, {1500, 1200}};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        s.SetImage(w, h, [&](int, int) { return int(next() & 0xFF); });
        for (int t = 0; t < 400; ++t) {
            // Small steps give slopes such as 1/6 and 3/2, whose multiples sit at half pixels.
            const int range = t % 2 ? 13 : 4001;
            const int dx = int(next() % range) - range / 2, dy = int(next() % range) - range / 2;
            // 1e30 takes the place of a division by zero, for vertical steps here and for
            // horizontal ones in the inverse below. A step of (0, 0) gets it in both.
            const double slope = dx == 0 ? 1e30 : double(dy) / dx;
            const double invSlope = dy == 0 ? 1e30 : double(dx) / dy;
            const int n = int(next() % 10);  // 0 and 9 lie outside what a plan holds
            ACROSSPLAN plan;
            s.PlanPixelAcross(&plan, n, slope, invSlope);
            for (int q = 0; q < 40; ++q) {
                // A quarter of the positions each goes to the left, right, top and bottom border,
                // with the other coordinate drawn freely. They run from -1 up to w or h, so some
                // lie outside the image, where both methods must still agree.
                const int x = q % 4 == 0 ? int(next() % 12) - 1 : q % 4 == 1 ? w - int(next() % 12) : int(next() % w);
                const int y = q % 4 == 2 ? int(next() % 12) - 1 : q % 4 == 3 ? h - int(next() % 12) : int(next() % h);
                ASSERT_EQ(s.AveragePixelAcrossPlanned(plan, x, y), s.AveragePixelAcross(x, y, n, slope, invSlope))
                    << "image " << w << "x" << h << ", step " << dx << "," << dy << ", n " << n << " at " << x
                    << "," << y;
            }
        }
    }
}

TEST(Sampling, GapFreePathOnALargeImageStaysInItsRows) {
    Sampler s;
    const int w = 5472, h = 3648;
    s.SetImage(w, h, [](int x, int y) { return (x ^ y) & 0xFF; });
    bdvector<SCANPOINT> out;
    const BD_POINT a{5051, 42}, b{5050, 3647};
    s.SampleSegmentProfileConnected(&out, a, b);
    // One sample per row from 42 to 3647, although the path also has to shift one column on the
    // way.
    ASSERT_EQ(out.count, uint32_t(3647 - 42 + 1));
    EXPECT_EQ(out[0].x, a.x);
    EXPECT_EQ(out[0].y, a.y);
    EXPECT_EQ(out[out.count - 1].x, b.x);
    EXPECT_EQ(out[out.count - 1].y, b.y);
    for (uint32_t i = 0; i < out.count; ++i) {
        ASSERT_LT(out[i].y, h);
        ASSERT_GE(out[i].y, 42);
        if (i) {
            ASSERT_LE(std::abs(out[i].x - out[i - 1].x), 1);
            ASSERT_LE(std::abs(out[i].y - out[i - 1].y), 1);
        }
    }
}

TEST(Sampling, GapFreePathIsConnectedFromUpperToLowerPoint) {
    Sampler s;
    s.SetImage(60, 45, Code);
    bdvector<SCANPOINT> out;
    // A fixed seed repeats the run with a given C library. The braces below evaluate their rand
    // calls from left to right, so the points do not depend on the compiler's argument order.
    srand(7);
    for (int trial = 0; trial < 3000; ++trial) {
        const BD_POINT p{rand() % 60, rand() % 45}, q{rand() % 60, rand() % 45};
        s.SampleSegmentProfileConnected(&out, p, q);
        // Equal ends give an empty path here, unlike SampleSegmentProfile, which returns the one
        // point. There is no out[0] to look at, so the trial ends.
        if (p.x == q.x && p.y == q.y) {
            EXPECT_EQ(out.count, 0u);
            continue;
        }
        ASSERT_GT(out.count, 0u);
        const BD_POINT first{out[0].x, out[0].y}, last{out[out.count - 1].x, out[out.count - 1].y};
        if (p.y != q.y) {
            // The path starts at the end with the smaller y whichever way round the points are
            // passed. For equal rows the order of the ends is left open.
            const BD_POINT u = p.y < q.y ? p : q, l = p.y < q.y ? q : p;
            ASSERT_TRUE(first.x == u.x && first.y == u.y) << p.x << "," << p.y << " " << q.x << "," << q.y;
            ASSERT_TRUE(last.x == l.x && last.y == l.y) << p.x << "," << p.y << " " << q.x << "," << q.y;
        }
        for (uint32_t i = 0; i < out.count; ++i) {
            ASSERT_GE(out[i].x, std::min(p.x, q.x));
            ASSERT_LE(out[i].x, std::max(p.x, q.x));
            ASSERT_GE(out[i].y, std::min(p.y, q.y));
            ASSERT_LE(out[i].y, std::max(p.y, q.y));
            ASSERT_EQ(out[i].value, s.At(out[i].x, out[i].y));
            // Diagonal steps are allowed: both coordinates may change by 1 at once, but neither by
            // more.
            if (i) {
                ASSERT_LE(std::abs(out[i].x - out[i - 1].x), 1);
                ASSERT_LE(std::abs(out[i].y - out[i - 1].y), 1);
            }
        }
    }
}

// Every sampler, run from and to every border pixel of small and odd-sized images, reads
// only inside the image (the sanitizer build checks the reads) and reports positions in it.
TEST(Sampling, EverySamplerBetweenBorderPixelsStaysInside) {
    // One-pixel widths and heights leave no neighbour to interpolate with, and in the narrow sizes
    // the border makes up most or all of the image.
    const int sizes[][2] = {{1, 1}, {2, 2}, {1, 5}, {5, 1}, {3, 7}, {7, 3}, {9, 6}};
    const double angles[] = {0, 20, 45, 60, 90, 135, 180, 225, 270, 300, 359, -30, 725, NAN};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        Sampler s;
        s.SetImage(w, h, Code);
        std::vector<BD_POINT> border;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x == 0 || y == 0 || x == w - 1 || y == h - 1) border.push_back({x, y});
        bdvector<SCANPOINT> prof;
        bdvector<unsigned char> vals;
        // A failed assertion leaves only this lambda, so the loops around it go on with the next
        // sampler.
        auto inImage = [&](const bdvector<SCANPOINT>& v, int factor) {
            for (const SCANPOINT& p : v) {
                ASSERT_GE(p.x, 0);
                ASSERT_GE(p.y, 0);
                ASSERT_LE(p.x, factor * (w - 1));
                ASSERT_LE(p.y, factor * (h - 1) + (factor > 1 ? 1 : 0));
            }
        };
        for (const BD_POINT& p : border) {
            for (const BD_POINT& q : border) {
                s.SampleSegmentProfile(&prof, p, q);
                inImage(prof, 1);
                s.SampleSegment(&vals, p, q);
                s.SampleSegmentProfileN(&prof, p, q, 3);
                inImage(prof, 1);
                s.SampleSegmentN(&vals, p, q, 2);
                s.SampleSegmentHalfProfile(&prof, p, q);
                s.SampleSegmentHalf(&vals, p, q);
                s.SampleSegmentSubpixelProfile(&prof, p, q, 4, 4);
                s.SampleSegmentProfileConnected(&prof, p, q);
                inImage(prof, 1);
                // The two rows come in either order, since p may lie below q.
                s.SampleColumn(&vals, unsigned(p.x), unsigned(p.y), unsigned(q.y));
            }
            for (double a : angles) {
                s.SampleRayInBox(&vals, &p, 0, w - 1, 0, h - 1, a);
                s.SampleRayInBoxAveraged(&vals, &p, -3, w + 3, -3, h + 3, 2, a, 0);
                s.SampleRayInBoxAveraged(&vals, &p, 0, w - 1, 0, h - 1, 2, a, 5);
                s.SampleRayInBoxHalf(&vals, &p, -1, w, -1, h, a);
            }
            const float slopes[] = {0.f, 0.3f, -0.7f, 1.f, -3.f, 1e30f, -1e30f, INFINITY, -INFINITY, NAN};
            for (float k : slopes) {
                for (bool forward : {true, false}) {
                    // The inverse slope follows the slope's special values: infinity gives 0, NaN
                    // stays NaN, and 0 is replaced by 1e30.
                    s.SampleAlongSlope(&prof, &p, forward, k, k == 0 ? 1e30f : 1 / k);
                    inImage(prof, 1);
                    // Whatever the slope, NaN included, the start pixel itself is sampled.
                    ASSERT_GE(prof.count, 1u);
                }
            }
            for (int dx = -2; dx <= 2; ++dx)
                for (int dy = -2; dy <= 2; ++dy) {
                    s.HalfPixelValue(2 * p.x + dx, 2 * p.y + dy);
                    s.AveragePixelAcross(p.x, p.y, 3, dx * 0.6, dy * 0.6);
                    // Module sizes run through 4, 8, 12, 16 and 20, and the positions go up to 0.6
                    // pixels past the border.
                    s.SampleModule(128, true, p.x + dx * 0.3, p.y + dy * 0.3, 4 + 4 * (dx + 2));
                }
        }
    }
}

TEST(Sampling, ScanLineRecordsAndOffsetLines) {
    Sampler s;
    s.SetImage(30, 20, Code);
    SCANLINEDESCR ref, out;
    ref.line = 10;
    ref.isRow = 1;
    ref.first = 0;
    ref.last = 29;
    s.scanAngle = 0;
    // The line lies 4 rows after the reference row: 10 + 4 = 14. A start of -1 gives the full
    // extent 0 .. 29.
    ASSERT_TRUE(s.SetupScanLine(&out, -1, 0, true, 4, &ref));
    EXPECT_EQ(out.line, 14);
    EXPECT_EQ(out.first, 0);
    EXPECT_EQ(out.last, 29);
    EXPECT_EQ(out.pixels[3], s.At(3, 14));
    // 10 + 10 = 20 is one past the last row, so the call is refused; with false the offset is
    // subtracted, which gives row 0 below.
    EXPECT_FALSE(s.SetupScanLine(&out, -1, 0, true, 10, &ref));
    ASSERT_TRUE(s.SetupScanLine(&out, 5, 9, false, 10, &ref));
    EXPECT_EQ(out.line, 0);
    // pixels[0] is the first position of the requested range, x = 5, not the start of the row.
    EXPECT_EQ(out.pixels[0], s.At(5, 0));
    // Columns: copied.
    s.scanAngle = 90;
    ASSERT_TRUE(s.SetupScanLine(&out, 2, 6, true, 3, &ref));  // row ref: column = first + 3
    EXPECT_EQ(out.isRow, 0);
    EXPECT_EQ(out.line, 3);
    // A column's pixels are a full row apart in memory, so positions 2 .. 6 are gathered into five
    // adjacent bytes.
    ASSERT_EQ(out.columnCopy.count, 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out.pixels[i], s.At(3, 2 + i));
    // The parallel line of the current scan line.
    s.scanAngle = 0;
    s.SampleScanLine(0, 10);  // row 10
    bdvector<SCANPOINT> prof;
    // Row 10 minus 3 is row 7, and positions 2 .. 8 give seven samples.
    ASSERT_TRUE(s.SampleOffsetScanLine(&prof, 2, 8, false, 3));
    ASSERT_EQ(prof.count, 7u);
    EXPECT_EQ(prof[0].y, 7);
    EXPECT_FALSE(s.SampleOffsetScanLine(&prof, 2, 8, true, 10));
    EXPECT_EQ(prof.count, 7u);  // untouched
    // SampleColumn: the mean with the right neighbour, with the left one on the last column.
    bdvector<unsigned char> col;
    s.SampleColumn(&col, 29, 3, 1);
    ASSERT_EQ(col.count, 3u);
    // Rows 3 and 1 were passed in falling order, yet the samples start at row 1. The shift drops
    // the half: (234 + 227) >> 1 = 230.
    EXPECT_EQ(col[0], (s.At(29, 1) + s.At(28, 1)) >> 1);
}

TEST(Sampling, BoundsAndClamps) {
    Sampler s;
    s.SetImage(10, 5, Code);
    BD_RPOINT r{-0.7, 4.4};
    // The nearest integer to -0.7 is -1, yet the point is accepted; this fits adding 0.5 and
    // cutting towards zero, which gives 0. By the same rule 9.5 becomes 10 and falls outside.
    EXPECT_TRUE(s.IsPointInImageRounded(&r));
    r = {9.5, 0};
    EXPECT_FALSE(s.IsPointInImageRounded(&r));
    // Comparisons with NaN are false, so a check written only as "reject if too small or too
    // large" would let it through.
    r = {NAN, 0};
    EXPECT_FALSE(s.IsPointInImageRounded(&r));
    EXPECT_FALSE(s.IsPointInImage(NAN, 1));
    EXPECT_FALSE(s.IsPointInImage(10, 1));
    EXPECT_TRUE(s.IsPointInImage(9.99, 4.99));
    BD_POINT p{-3, 7};
    s.ClampPixelToImage(&p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 4);
    BD_RPOINT q{12.5, -1};
    s.ClampPointToImage(&q);
    // The clamp goes to the last pixel index, 9, although IsPointInImage accepts real positions up
    // to just below 10.
    EXPECT_EQ(q.x, 9);
    EXPECT_EQ(q.y, 0);
}

}  // namespace
