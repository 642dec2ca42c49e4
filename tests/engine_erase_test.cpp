// Painting quadrilaterals white and moving points across a slope.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "DecoderBase.h"
#include "TestDecoder.h"

namespace {

// Paints quadrilaterals into a zeroed image and compares each pixel with IsPixelInQuad, which
// serves as the reference for what EraseQuad and FillQuadWhite may whiten. The image lies in the
// middle of a larger buffer, so a write that leaves it at either end shows up as a non-zero guard
// byte. The comparison covers the whole image, so a Painter used for several shapes needs Clear
// before each one. The last test paints nothing and checks points moved at right angles to a
// slope.
const int kGuard = 4096;  // bytes before and after the image that painting must not touch

class Painter : public qvtest::TestDecoderBase {
public:
    Painter(int w, int h) {
        buffer.assign(size_t(w) * size_t(h) + 2 * kGuard, 0);
        // Points into buffer, which must not be resized afterwards; Clear therefore overwrites the
        // bytes in place.
        img.data = buffer.data() + kGuard;
        img.width = uint32_t(w);
        img.height = uint32_t(h);
        img.borrowed = true;
        image = &img;
    }
    unsigned char At(int x, int y) const { return img.data[size_t(y) * img.width + size_t(x)]; }
    bool GuardsClean() const {
        for (int i = 0; i < kGuard; ++i)
            if (buffer[size_t(i)] != 0 || buffer[buffer.size() - 1 - size_t(i)] != 0) return false;
        return true;
    }
    // Painted exactly where IsPixelInQuad says inside, and nothing else.
    void ExpectExact(const BD_POINT q[4], const char* what) {
        int wrong = 0, inside = 0;
        for (int y = 0; y < int(img.height); ++y)
            for (int x = 0; x < int(img.width); ++x) {
                const bool in = IsPixelInQuad({x, y}, q[0], q[1], q[2], q[3]);
                inside += in;
                // Counts errors both ways: an inside pixel left unpainted and an outside pixel
                // painted.
                if (in != (At(x, y) == 255)) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << what << " (" << inside << " inside)";
        EXPECT_TRUE(GuardsClean()) << what;
    }
    void Clear() { std::fill(buffer.begin(), buffer.end(), 0); }

    GREYIMAGE img;
    std::vector<unsigned char> buffer;
};

// A w x h rectangle centred at (cx, cy), turned by the angle, corners in result order.
void Rectangle(double cx, double cy, double w, double h, double degrees, BD_POINT q[4]) {
    const double t = degrees * M_PI / 180, c = std::cos(t), s = std::sin(t);
    // The corners go row by row, not round the outline: q[1] and q[2] are diagonally opposite.
    const double local[4][2] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {-w / 2, h / 2}, {w / 2, h / 2}};
    for (int i = 0; i < 4; ++i)
        q[i] = {RoundToInt(cx + c * local[i][0] - s * local[i][1]), RoundToInt(cy + s * local[i][0] + c * local[i][1])};
}

TEST(Erase, AxisParallelSquareFillsItsHalfOpenInterior) {
    Painter p(40, 40);
    const BD_POINT q[4] = {{10, 10}, {20, 10}, {10, 20}, {20, 20}};
    p.EraseQuad(q);
    p.ExpectExact(q, "square");
    // A count that does not rely on IsPixelInQuad, since ExpectExact would also pass if both
    // functions shared the same wrong border rule.
    int painted = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) painted += p.At(x, y) == 255;
    EXPECT_EQ(painted, 100);  // 10 x 10: one side of each pair of borders
}

TEST(Erase, TiltedRectanglesAreFilledExactly) {
    Painter p(320, 160);
    // From 45 to 135 degrees the long side no longer fits the height: at 90 degrees the corners
    // reach rows -20 and 180, so clipping is tested too.
    const double angles[] = {2, -2, 0.5, 10, 30, 45, 60, 89, 90, 135, 178};
    for (double a : angles) {
        BD_POINT q[4];
        Rectangle(160, 80, 200, 40, a, q);
        p.Clear();
        p.EraseQuad(q);
        p.ExpectExact(q, "tilted rectangle");
    }
}

TEST(Erase, AnyQuadrilateralIsFilledExactlyAndClipped) {
    Painter p(60, 40);
    srand(11);
    for (int trial = 0; trial < 2000; ++trial) {
        BD_POINT q[4];
        // Corners partly outside the image, some quadrilaterals self-crossing or degenerate.
        for (BD_POINT& c : q) c = {rand() % 100 - 20, rand() % 80 - 20};
        // Two equal corners reduce the shape to a triangle at most.
        if (trial % 7 == 0) q[3] = q[2];
        p.Clear();
        p.FillQuadWhite(q, 0);
        p.ExpectExact(q, "random quadrilateral");
        if (HasFailure()) break;
    }
}

TEST(Erase, FarAndHugeCornersWriteNothingOutside) {
    Painter p(50, 30);
    // Corner differences here exceed 32 bits: 2000000000 - (-2000000000) is 4000000000, and the
    // product of two such differences exceeds a signed 64-bit integer.
    const BD_POINT cases[][4] = {
        {{-2000000000, -2000000000}, {2000000000, -2000000000}, {-2000000000, 2000000000}, {2000000000, 2000000000}},
        {{1000000, 1000000}, {1000000, 1000000}, {1000000, 1000000}, {1000000, 1000000}},
        {{-100, 5}, {-10, 5}, {-100, 25}, {-10, 25}},
        {{40, -10}, {70, 10}, {30, 20}, {60, 40}},
        {{INT32_MIN, 0}, {INT32_MAX, 0}, {INT32_MIN, 29}, {INT32_MAX, 29}},
    };
    for (const auto& q : cases) {
        p.Clear();
        p.EraseQuad(q);
        EXPECT_TRUE(p.GuardsClean());
    }
    p.Clear();
    p.FillQuadWhite(cases[3], 0);
    p.ExpectExact(cases[3], "partly outside");
}

TEST(Erase, PaintingASymbolNeverWhitensItsNeighbour) {
    Painter p(100, 60);
    // Two tilted quadrilaterals sharing a side; the second one is dark after the first is painted.
    const BD_POINT a[4] = {{10, 10}, {50, 14}, {8, 40}, {48, 44}};
    // This is a moved by (40, 4), so its left side from (50, 14) to (48, 44) is the right side of
    // a, and pixels on that line may belong to only one of them.
    const BD_POINT b[4] = {{50, 14}, {90, 18}, {48, 44}, {88, 48}};
    p.EraseQuad(a);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            if (IsPixelInQuad({x, y}, b[0], b[1], b[2], b[3])) {
                ASSERT_EQ(p.At(x, y), 0) << x << "," << y;
            }
}

TEST(Erase, OffsetsAcrossASlope) {
    Painter p(100, 100);
    BD_POINT out;
    EXPECT_TRUE(p.OffsetPixelAcrossSlope(&out, {50, 50}, 5, 0));
    EXPECT_EQ(out.x, 50);
    EXPECT_EQ(out.y, 55);
    // Slope 1 moves the point by 5 / sqrt(2) = 3.54 left and down, giving (46.46, 53.54), rounded
    // to (46, 54).
    EXPECT_TRUE(p.OffsetPixelAcrossSlope(&out, {50, 50}, 5, 1));
    EXPECT_EQ(out.x, 46);
    EXPECT_EQ(out.y, 54);
    // Row 98 + 5 = 103 lies below the last row, 99, so the result is false.
    EXPECT_FALSE(p.OffsetPixelAcrossSlope(&out, {50, 98}, 5, 0));
    EXPECT_TRUE(p.OffsetPixelByRealAcrossSlope(&out, {50, 50}, 1, 2.5));
    BD_RPOINT r;
    EXPECT_TRUE(p.OffsetPointAcrossSlope(&r, {50, 50}, 1, 5));
    EXPECT_NEAR(r.x, 50 - 5 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(r.y, 50 + 5 / std::sqrt(2.0), 1e-9);
    // A negative distance moves up: 50.2 - 3 = 47.2 rounds to 47, and 49.6 rounds to 50.
    EXPECT_TRUE(p.OffsetPointAcrossSlopeToPixel(&out, {49.6, 50.2}, 0, -3));
    EXPECT_EQ(out.x, 50);
    EXPECT_EQ(out.y, 47);
    // Non-numbers and huge slopes give a point outside, never a crash.
    EXPECT_FALSE(p.OffsetPixelAcrossSlope(&out, {50, 50}, 5, NAN));
    EXPECT_FALSE(p.OffsetPointAcrossSlope(&r, {50, 50}, 1e300, 1e300));
}

}  // namespace
