// Edge tracing along rows and columns, and the fitted edge segments.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DecoderBase.h"
#include "Edges.h"
#include "TestDecoder.h"

namespace {

class TestDecoder : public qvtest::TestDecoderBase {
public:
    DECODESETTINGS ownSettings;
    GREYIMAGE ownImage;
    std::vector<unsigned char> pixels;
    TestDecoder(int w, int h, unsigned char fill) {
        settings = &ownSettings;
        pixels.assign(static_cast<size_t>(w) * h, fill);
        ownImage.data = pixels.data();
        ownImage.width = static_cast<uint32_t>(w);
        ownImage.height = static_cast<uint32_t>(h);
        ownImage.borrowed = true;
        image = &ownImage;
    }
    unsigned char& at(int x, int y) { return pixels[static_cast<size_t>(y) * ownImage.width + x]; }
};

// A dark rectangle of w x h centred at (cx, cy), turned by deg (image coordinates),
// anti-aliased by 4 x 4 samples per pixel.
void DrawRect(TestDecoder& d, double cx, double cy, double w, double h, double deg, int dark, int light) {
    const double t = deg * M_PI / 180, c = std::cos(t), s = std::sin(t);
    for (uint32_t y = 0; y < d.ownImage.height; ++y) {
        for (uint32_t x = 0; x < d.ownImage.width; ++x) {
            int inside = 0;
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i) {
                    double dx = x + (i + 0.5) / 4 - cx, dy = y + (j + 0.5) / 4 - cy;
                    double u = dx * c + dy * s, v = -dx * s + dy * c;
                    if (std::fabs(u) < w / 2 && std::fabs(v) < h / 2) ++inside;
                }
            }
            d.at(static_cast<int>(x), static_cast<int>(y)) =
                static_cast<unsigned char>(light + (dark - light) * inside / 16.0 + 0.5);
        }
    }
}

double AngleDifference(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 180.0);
    return d > 90 ? 180 - d : d;
}

EDGEPOINT Seed(int x, int y, int polarity, double lineDeg) {
    EDGEPOINT s;
    s.point.x = x;
    s.point.y = y;
    s.polarity = static_cast<unsigned char>(polarity);
    BD_RPOINT p, q;
    p.x = x;
    p.y = y;
    q.x = x + 10 * std::cos(lineDeg * M_PI / 180);
    q.y = y + 10 * std::sin(lineDeg * M_PI / 180);
    s.line.FromPoints(p, q);
    return s;
}

// The pixel beside (x, y) with the strongest gradient across the edge (the first of
// equal ones), as a scan-line producer would place the seed.
BD_POINT StrongestAcross(TestDecoder& d, int x, int y, bool alongRows) {
    BD_POINT best;
    best.x = x;
    best.y = y;
    int g = -1;
    for (int k = -1; k <= 1; ++k) {
        int v = alongRows ? std::abs(GradientX(&d.ownImage, x + k, y)) : std::abs(GradientY(&d.ownImage, x, y + k));
        if (v > g) {
            g = v;
            best.x = alongRows ? x + k : x;
            best.y = alongRows ? y : y + k;
        }
    }
    return best;
}

bool Vertical(const LINEGENERALDESCR* local, const LINEGENERALDESCR*) { return std::fabs(local->angleDeg) > 80; }

}  // namespace

TEST(FitEdgeLine, HorizontalVerticalAndSloped) {
    bdvector<BD_POINT> pts;
    for (int x = 0; x < 5; ++x) {
        BD_POINT p;
        p.x = x;
        p.y = 7;
        pts.Add(p);
    }
    LINEGENERALDESCR L;
    FitEdgeLine(&L, pts, false);
    EXPECT_DOUBLE_EQ(L.a, 6.123233995736766e-17);
    EXPECT_DOUBLE_EQ(L.b, 1);
    EXPECT_DOUBLE_EQ(L.c, -7);
    EXPECT_DOUBLE_EQ(L.angleDeg, -3.5083546492674384e-15);
    EXPECT_DOUBLE_EQ(L.angleRad, DegToRad(-3.5083546492674384e-15));

    pts.count = 0;
    for (int y = 0; y < 5; ++y) {
        BD_POINT p;
        p.x = 99;
        p.y = y;
        pts.Add(p);
    }
    FitEdgeLine(&L, pts, true);
    EXPECT_GE(L.a, 0);
    EXPECT_NEAR(L.a, 1, 1e-12);
    EXPECT_NEAR(L.c, -99, 1e-9);
    EXPECT_NEAR(std::fabs(L.angleDeg), 90, 1e-9);

    // y = 2 x + 1: unit normal with a >= 0, the sign of c free.
    pts.count = 0;
    for (int x = -2; x <= 2; ++x) {
        BD_POINT p;
        p.x = x;
        p.y = 2 * x + 1;
        pts.Add(p);
    }
    FitEdgeLine(&L, pts, false);
    EXPECT_NEAR(L.a * L.a + L.b * L.b, 1, 1e-12);
    EXPECT_GE(L.a, 0);
    for (const BD_POINT& p : pts) EXPECT_NEAR(L.DistanceToPixel(p), 0, 1e-9);
    EXPECT_NEAR(L.angleDeg, std::atan(2.0) * 180 / M_PI, 1e-9);
}

// A vertical step from 0 to 255 at x = 100: every traced pixel lies at x = 99, the
// trace runs from row 4 to row 196 in steps of 3, and the fitted line is vertical.
TEST(TraceEdgeAndFit, VerticalStep) {
    TestDecoder d(200, 200, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 100; x < 200; ++x) d.at(x, y) = 255;
    EDGEPOINT seed = Seed(100, 100, 1, 90);
    EDGEDESCR2D out;
    ASSERT_TRUE(d.TraceEdgeAndFit(&out, &seed, false));
    int minY = 1000, maxY = -1;
    for (uint32_t i = 1; i < d.tracePoints.count; ++i) {
        EXPECT_EQ(d.tracePoints[i].x, 99);
        EXPECT_EQ((d.tracePoints[i].y - 100) % 3, 0);
        minY = std::min(minY, d.tracePoints[i].y);
        maxY = std::max(maxY, d.tracePoints[i].y);
    }
    EXPECT_EQ(minY, 4);
    EXPECT_EQ(maxY, 196);
    EXPECT_EQ(d.tracePoints.count, 1u + 32 + 32);
    EXPECT_NEAR(std::fabs(out.line.angleDeg), 90, 0.1);
    EXPECT_DOUBLE_EQ(out.start.y, 4);
    EXPECT_DOUBLE_EQ(out.end.y, 196);
    EXPECT_DOUBLE_EQ(out.length, 192);
    EXPECT_EQ(out.polarity, 1);
    // Every fifth pixel went to the refit list.
    EXPECT_EQ(d.tracePoints2.count, d.tracePoints.count / 5);
}

TEST(TraceEdgeAndFit, RejectedSeeds) {
    TestDecoder d(200, 200, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 100; x < 200; ++x) d.at(x, y) = 255;
    EDGEDESCR2D out;
    out.length = -5;
    EDGEPOINT nearBorder = Seed(5, 100, 1, 90);
    EXPECT_FALSE(d.TraceEdgeAndFit(&out, &nearBorder, false));
    EDGEPOINT wrongPolarity = Seed(100, 100, 0, 90);
    EXPECT_FALSE(d.TraceEdgeAndFit(&out, &wrongPolarity, false));
    EXPECT_EQ(out.length, -5);  // not written

    // Contrast 10: gradient 160, too weak.
    TestDecoder weak(200, 200, 100);
    for (int y = 0; y < 200; ++y)
        for (int x = 100; x < 200; ++x) weak.at(x, y) = 110;
    EDGEPOINT seed = Seed(100, 100, 1, 90);
    EXPECT_FALSE(weak.TraceEdgeAndFit(&out, &seed, false));
    EXPECT_FALSE(weak.TraceEdgeAndFitBy(&out, &seed, nullptr, nullptr, false));
}

// A seed line at 0 degrees on a vertical edge: the predicted column lies far outside the
// image at once, and must not be converted to an int.
TEST(TraceEdgeAndFit, HorizontalSeedLineStopsAtOnce) {
    TestDecoder d(200, 200, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 100; x < 200; ++x) d.at(x, y) = 255;
    EDGEPOINT seed = Seed(100, 100, 1, 0);
    EDGEDESCR2D out;
    EXPECT_FALSE(d.TraceEdgeAndFit(&out, &seed, false));
    EXPECT_EQ(d.tracePoints.count, 1u);
    seed = Seed(100, 100, 1, 180);
    EXPECT_FALSE(d.TraceEdgeAndFit(&out, &seed, true));
}

// Rectangles turned 0 to 90 degrees in 5-degree steps: the near-vertical side traced
// along rows and the near-horizontal side along columns fit within 0.5 degree.
TEST(TraceEdgeAndFit, RotatedRectangles) {
    const double W = 200, H = 140;
    for (int deg = 0; deg <= 90; deg += 5) {
        TestDecoder d(400, 400, 220);
        DrawRect(d, 200, 200, W, H, deg, 30, 220);
        const double t = deg * M_PI / 180, c = std::cos(t), s = std::sin(t);
        // Side at u = +W/2 runs along (-s, c) at deg + 90; side at v = -H/2 along (c, s) at deg.
        struct Side {
            double mx, my, angle, length;
        };
        const Side uSide = {200 + W / 2 * c, 200 + W / 2 * s, deg + 90.0, H};
        const Side vSide = {200 + H / 2 * s, 200 - H / 2 * c, static_cast<double>(deg), W};
        const Side& vertical = deg <= 45 ? uSide : vSide;
        const Side& horizontal = deg <= 45 ? vSide : uSide;

        for (bool refine : {false, true}) {
            // Near-vertical: the outward normal points to +x, so the seed is rising.
            BD_POINT v = StrongestAcross(d, static_cast<int>(vertical.mx), static_cast<int>(vertical.my), true);
            EDGEPOINT seed = Seed(v.x, v.y, 1, vertical.angle);
            EDGEDESCR2D out;
            ASSERT_TRUE(d.TraceEdgeAndFit(&out, &seed, refine)) << deg;
            EXPECT_LT(AngleDifference(out.line.angleDeg, vertical.angle), 0.5) << deg << " refine " << refine;
            EXPECT_GT(out.length, 0.7 * vertical.length) << deg;
            EXPECT_LE(out.start.y, out.end.y);

            BD_POINT h = StrongestAcross(d, static_cast<int>(horizontal.mx), static_cast<int>(horizontal.my), false);
            EDGEPOINT hseed = Seed(h.x, h.y, 0, horizontal.angle);
            ASSERT_TRUE(d.TraceEdgeAndFitBy(&out, &hseed, nullptr, nullptr, refine)) << deg;
            EXPECT_LT(AngleDifference(out.line.angleDeg, horizontal.angle), 0.5) << deg << " refine " << refine;
            EXPECT_GT(out.length, 0.7 * horizontal.length) << deg;
            EXPECT_LE(out.start.x, out.end.x);
        }
    }
}

// A seed line 8 degrees off the edge: with refinement the local line follows the edge,
// without it the trace stops where the rough line leaves the edge by 3 pixels.
TEST(TraceEdgeAndFit, RefinedLineFollowsTheEdge) {
    TestDecoder d(400, 400, 220);
    DrawRect(d, 200, 200, 200, 300, 10, 30, 220);
    const double t = 10 * M_PI / 180;
    BD_POINT v = StrongestAcross(d, static_cast<int>(200 + 100 * std::cos(t)), static_cast<int>(200 + 100 * std::sin(t)),
                                 true);
    EDGEPOINT seed = Seed(v.x, v.y, 1, 100 + 8);
    EDGEDESCR2D rough, refined;
    ASSERT_TRUE(d.TraceEdgeAndFit(&refined, &seed, true));
    EXPECT_LT(AngleDifference(refined.line.angleDeg, 100), 0.5);
    EXPECT_GT(refined.length, 200);
    if (d.TraceEdgeAndFit(&rough, &seed, false)) {
        EXPECT_LT(rough.length, refined.length);
    }
}

// With a predicate that the first refit fails, each direction ends there: the left trace
// at the tenth pixel, the right one at the twentieth.
TEST(TraceEdgeAndFitBy, PredicateEndsEachDirectionAtItsFirstRefit) {
    TestDecoder d(300, 100, 0);
    for (int y = 50; y < 100; ++y)
        for (int x = 0; x < 300; ++x) d.at(x, y) = 255;
    EDGEPOINT seed = Seed(150, 50, 1, 0);
    LINEGENERALDESCR reference;
    BD_RPOINT p, q;
    q.x = 10;
    q.y = 10;
    reference.FromPoints(p, q);  // 45 degrees
    EDGEDESCR2D out;
    ASSERT_TRUE(d.TraceEdgeAndFitBy(&out, &seed, IsNearParallel, &reference, false));
    EXPECT_EQ(d.tracePoints.count, 20u);
    EXPECT_DOUBLE_EQ(out.start.x, 150 - 9);
    EXPECT_DOUBLE_EQ(out.end.x, 150 + 10);

    // Without the reference no test is made: the edge is followed to the margins.
    ASSERT_TRUE(d.TraceEdgeAndFitBy(&out, &seed, IsNearParallel, nullptr, false));
    EXPECT_DOUBLE_EQ(out.start.x, 2);
    EXPECT_DOUBLE_EQ(out.end.x, 297);
    EXPECT_NEAR(out.line.angleDeg, 0, 0.01);

    // The refined line is tested from the fourth pixel on: each direction ends at once.
    ASSERT_FALSE(d.TraceEdgeAndFitBy(&out, &seed, Vertical, &reference, true));
    EXPECT_EQ(d.tracePoints.count, 5u);
}

// Seeds at the margin limits, on edges that run toward the border: every traced pixel
// keeps the margins and nothing outside the image is read.
TEST(TraceEdges, SeedsAtTheMarginLimits) {
    {
        // Near-vertical edge leaning toward the left border as it rises.
        TestDecoder d(40, 40, 0);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (x >= 7 + (y - 5) / 6) d.at(x, y) = 255;
        EDGEPOINT seed = Seed(6, 5, 1, 80);
        EDGEDESCR2D out;
        d.TraceEdgeAndFit(&out, &seed, true);
        for (const BD_POINT& p : d.tracePoints) {
            EXPECT_GE(p.x, 2);
            EXPECT_LE(p.x, 40 - 3);
            EXPECT_GE(p.y, 2);
            EXPECT_LE(p.y, 40 - 2);
        }
        EXPECT_GT(d.tracePoints.count, 1u);
        // A seed one column further left is refused.
        seed = Seed(5, 5, 1, 80);
        EXPECT_FALSE(d.TraceEdgeAndFit(&out, &seed, true));
    }
    {
        // Near-horizontal edge climbing to the top border on both sides of the seed.
        TestDecoder d(60, 40, 0);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                if (y >= 3 + std::abs(x - 30) / 8) d.at(x, y) = 255;
        for (int sx : {2, 30, 57}) {
            int sy = 2 + std::abs(sx - 30) / 8;
            if (sy > 37) continue;
            EDGEPOINT seed = Seed(sx, sy < 2 ? 2 : sy, 1, 0);
            EDGEDESCR2D out;
            d.TraceEdgeAndFitBy(&out, &seed, nullptr, nullptr, true);
            for (const BD_POINT& p : d.tracePoints) {
                EXPECT_GE(p.x, 2);
                EXPECT_LT(p.x, 60 - 2);
                EXPECT_GE(p.y, 2);
                EXPECT_LT(p.y, 40 - 2);
            }
        }
        // A seed on the second row from the bottom border is refused.
        EDGEPOINT low = Seed(30, 38, 1, 0);
        EDGEDESCR2D out;
        EXPECT_FALSE(d.TraceEdgeAndFitBy(&out, &low, nullptr, nullptr, false));
    }
}

TEST(TraceEdges, LineOutIsSetOnlyAfterARefit) {
    TestDecoder d(200, 200, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 100; x < 200; ++x) d.at(x, y) = 255;
    EDGEPOINT seed = Seed(99, 100, 1, 90);
    LINEGENERALDESCR record;
    LINEGENERALDESCR* out = &record;
    BD_POINT end;
    d.tracePoints.count = 0;
    d.tracePoints2.count = 0;
    d.tracePoints.Add(seed.point);
    d.TraceEdgeAlongRows(&end, &d.tracePoints, &d.tracePoints2, &seed, true, 0, &out);
    EXPECT_EQ(out, &record);
    EXPECT_NEAR(record.c, -99, 1e-6);
    EXPECT_EQ(end.y, 4);

    // maxSteps limits the distance from the seed; no refit happens (the list already
    // holds three pixels), so the pointer is cleared.
    d.tracePoints.count = 3;
    out = &record;
    d.TraceEdgeAlongRows(&end, &d.tracePoints, &d.tracePoints2, &seed, false, 5, &out);
    EXPECT_EQ(end.y, 106);
    EXPECT_EQ(out, nullptr);
}

// Random blocky images and seeds anywhere: the tracers read nothing outside the image
// and every traced pixel lies inside it.
TEST(TraceEdges, RandomImagesAndSeeds) {
    uint32_t state = 99;
    auto next = [&]() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int iter = 0; iter < 300; ++iter) {
        const int w = 3 + static_cast<int>(next() % 40), h = 3 + static_cast<int>(next() % 40);
        TestDecoder d(w, h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) d.at(x, y) = ((x / 4 + y / 3 + static_cast<int>(next() % 2)) % 2) ? 255 : 0;
        EDGEPOINT seed = Seed(static_cast<int>(next() % w), static_cast<int>(next() % h), static_cast<int>(next() % 2),
                              static_cast<double>(next() % 180));
        EDGEDESCR2D out;
        for (bool refine : {false, true}) {
            if (d.TraceEdgeAndFit(&out, &seed, refine)) {
                EXPECT_GE(out.start.x, 0);
                EXPECT_LT(out.start.x, w);
                EXPECT_GE(out.end.y, 0);
                EXPECT_LT(out.end.y, h);
            }
            for (const BD_POINT& p : d.tracePoints) {
                EXPECT_GE(p.x, 0);
                EXPECT_LT(p.x, w);
                EXPECT_GE(p.y, 0);
                EXPECT_LT(p.y, h);
            }
            d.TraceEdgeAndFitBy(&out, &seed, IsNearPerpendicular, &seed.line, refine);
            for (const BD_POINT& p : d.tracePoints) {
                EXPECT_GE(p.x, 0);
                EXPECT_LT(p.x, w);
                EXPECT_GE(p.y, 0);
                EXPECT_LT(p.y, h);
            }
        }
    }
}
