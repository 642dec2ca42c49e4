// Outline fitting of closed contours: rendered squares, a QR finder, side points,
// rejected shapes and degenerate contours.
#include <gtest/gtest.h>
#include <zint.h>

#include <cmath>
#include <vector>

#include "Harness.h"
#include "OutlineFit.h"

namespace {

// Bilinear grey value at a real position (clamped to the image).
double Bilinear(const qvtest::Image& im, double x, double y) {
    x -= 0.5;  // pixel centres
    y -= 0.5;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x > im.width - 1.001) x = im.width - 1.001;
    if (y > im.height - 1.001) y = im.height - 1.001;
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    const double fx = x - ix, fy = y - iy;
    const double top = im.at(ix, iy) + fx * (im.at(ix + 1, iy) - im.at(ix, iy));
    const double bottom = im.at(ix, iy + 1) + fx * (im.at(ix + 1, iy + 1) - im.at(ix, iy + 1));
    return top + fy * (bottom - top);
}

// The contour as the finders build it: one point per ray every 10 degrees from the
// centre, at the crossing number `crossing` (1-based) from dark to light.
bdvector<BD_RPOINT> RayContour(const qvtest::Image& im, double cx, double cy, int crossing, double maxLength) {
    bdvector<BD_RPOINT> contour;
    for (int k = 0; k < 36; ++k) {
        const double a = k * 10 * M_PI / 180, c = std::cos(a), s = std::sin(a);
        double previous = Bilinear(im, cx, cy);
        int seen = 0;
        for (double r = 0.1; r < maxLength; r += 0.1) {
            const double v = Bilinear(im, cx + r * c, cy + r * s);
            if (previous < 128 && v >= 128 && ++seen == crossing) {
                const double t = r - 0.1 + 0.1 * (128 - previous) / (v - previous);
                BD_RPOINT p;
                p.x = cx + t * c;
                p.y = cy + t * s;
                contour.Add(p);
                break;
            }
            previous = v;
        }
    }
    return contour;
}

// A dark square of side `side` centred at (cx, cy), turned by deg, 4 x 4 samples per pixel.
qvtest::Image Square(int size, double cx, double cy, double side, double deg) {
    qvtest::Image im(size, size, 230);
    const double t = deg * M_PI / 180, c = std::cos(t), s = std::sin(t);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int inside = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    double dx = x + (i + 0.5) / 4 - cx, dy = y + (j + 0.5) / 4 - cy;
                    double u = dx * c + dy * s, v = -dx * s + dy * c;
                    if (std::fabs(u) < side / 2 && std::fabs(v) < side / 2) ++inside;
                }
            im.at(x, y) = static_cast<uint8_t>(230 - 200 * inside / 16.0 + 0.5);
        }
    }
    return im;
}

// The exact contour of a polygon seen from (cx, cy): one ray every 10 degrees.
bdvector<BD_RPOINT> PolygonContour(const std::vector<BD_RPOINT>& poly, double cx, double cy) {
    bdvector<BD_RPOINT> contour;
    for (int k = 0; k < 36; ++k) {
        const double a = k * 10 * M_PI / 180, dx = std::cos(a), dy = std::sin(a);
        double best = 1e30;
        for (size_t i = 0; i < poly.size(); ++i) {
            const BD_RPOINT& p = poly[i];
            const BD_RPOINT& q = poly[(i + 1) % poly.size()];
            const double ex = q.x - p.x, ey = q.y - p.y;
            const double den = dx * ey - dy * ex;
            if (std::fabs(den) < 1e-12) continue;
            const double t = ((p.x - cx) * ey - (p.y - cy) * ex) / den;
            const double u = ((p.x - cx) * dy - (p.y - cy) * dx) / den;
            if (t > 0 && u >= 0 && u <= 1 && t < best) best = t;
        }
        BD_RPOINT pt;
        pt.x = cx + best * dx;
        pt.y = cy + best * dy;
        contour.Add(pt);
    }
    return contour;
}

double Distance(const BD_RPOINT& a, const BD_RPOINT& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Corners match the expected set within tol, and 0-1, 2-3, 0-2, 1-3 are sides (0-3 and
// 1-2 the diagonals).
void ExpectQuad(const bdvector<BD_RPOINT>& corners, const std::vector<BD_RPOINT>& expected, double tol,
                const std::string& what) {
    ASSERT_EQ(corners.count, 4u) << what;
    for (const BD_RPOINT& e : expected) {
        double best = 1e30;
        for (const BD_RPOINT& c : corners) best = std::min(best, Distance(c, e));
        EXPECT_LT(best, tol) << what << " corner (" << e.x << ", " << e.y << ")";
    }
    const double side01 = Distance(corners[0], corners[1]), side23 = Distance(corners[2], corners[3]);
    const double side02 = Distance(corners[0], corners[2]), side13 = Distance(corners[1], corners[3]);
    const double diag03 = Distance(corners[0], corners[3]), diag12 = Distance(corners[1], corners[2]);
    EXPECT_GT(diag03, 1.2 * std::max(side01, side02)) << what;
    EXPECT_GT(diag12, 1.2 * std::max(side23, side13)) << what;
}

std::vector<BD_RPOINT> SquareCorners(double cx, double cy, double side, double deg) {
    const double t = deg * M_PI / 180, c = std::cos(t), s = std::sin(t);
    std::vector<BD_RPOINT> out;
    for (int k = 0; k < 4; ++k) {
        const double u = (k == 0 || k == 3) ? -side / 2 : side / 2;
        const double v = k < 2 ? -side / 2 : side / 2;
        BD_RPOINT p;
        p.x = cx + u * c - v * s;
        p.y = cy + u * s + v * c;
        out.push_back(p);
    }
    return out;  // around the square
}

}  // namespace

TEST(FitQuad, RenderedSquaresInFiveDegreeSteps) {
    const double module = 10, side = 70;
    for (int deg = 0; deg < 90; deg += 5) {
        const double cx = 100.3, cy = 99.6;
        qvtest::Image im = Square(200, cx, cy, side, deg);
        bdvector<BD_RPOINT> contour = RayContour(im, cx, cy, 1, 90);
        ASSERT_EQ(contour.count, 36u);
        bdvector<BD_RPOINT> corners;
        double score = -1;
        ASSERT_TRUE(COutlineRect::FitQuad(&corners, &score, &contour, nullptr, nullptr, nullptr, module)) << deg;
        ExpectQuad(corners, SquareCorners(cx, cy, side, deg), 1.0, "square " + std::to_string(deg));
        EXPECT_GE(score, 0);
        EXPECT_LT(score, 0.09) << deg;
    }
}

// The finder of a rendered QR symbol, turned: the contour through the outer dark ring
// fits the finder's outer corners.
TEST(FitQuad, QrFinderContour) {
    const int module = 6;
    qvtest::RenderOptions opt;
    opt.moduleSize = module;
    opt.quietZone = 4;
    qvtest::Rendered r = qvtest::Render(BARCODE_QRCODE, "outline fit", opt);
    ASSERT_TRUE(r.error.empty()) << r.error;
    for (double deg : {0.0, 12.0, 33.0, 61.0}) {
        qvtest::Image im = qvtest::Rotate(r.image, deg);
        qvtest::Point tl = r.corners[0];
        qvtest::Point centre = {tl.x + 3.5 * module, tl.y + 3.5 * module};
        qvtest::Point c = qvtest::RotatedPoint(r.image, deg, centre);
        bdvector<BD_RPOINT> contour = RayContour(im, c.x, c.y, 2, 7 * module);
        ASSERT_EQ(contour.count, 36u) << deg;
        std::vector<BD_RPOINT> expected;
        for (int k = 0; k < 4; ++k) {
            qvtest::Point p = {tl.x + (k & 1) * 7.0 * module, tl.y + (k >> 1) * 7.0 * module};
            qvtest::Point q = qvtest::RotatedPoint(r.image, deg, p);
            BD_RPOINT e;
            e.x = q.x;
            e.y = q.y;
            expected.push_back(e);
        }
        bdvector<BD_RPOINT> corners;
        double score = -1;
        ASSERT_TRUE(COutlineRect::FitQuad(&corners, &score, &contour, nullptr, nullptr, nullptr, module)) << deg;
        ExpectQuad(corners, expected, 1.0, "finder " + std::to_string(deg));
        EXPECT_LT(score, 0.09) << deg;
    }
}

TEST(FitQuad, RejectedShapes) {
    bdvector<BD_RPOINT> corners;
    double score = 7;
    // A rhombus of 60 and 120 degrees: no perpendicular sides.
    const double s = 80, h = s * std::sin(M_PI / 3), w = s * std::cos(M_PI / 3);
    std::vector<BD_RPOINT> rhombus = {{60, 60}, {60 + s, 60}, {60 + s + w, 60 + h}, {60 + w, 60 + h}};
    bdvector<BD_RPOINT> contour = PolygonContour(rhombus, 60 + (s + w) / 2, 60 + h / 2);
    EXPECT_FALSE(COutlineRect::FitQuad(&corners, &score, &contour, nullptr, nullptr, nullptr, 10));
    EXPECT_EQ(score, 7);

    bdvector<LINEGENERALDESCR> sides;
    for (size_t i = 0; i < 4; ++i) {
        LINEGENERALDESCR l;
        l.FromPoints(rhombus[i], rhombus[(i + 1) % 4]);
        sides.Add(l);
    }
    EXPECT_FALSE(COutlineRect::CheckSides(sides));

    // A square turned 45 degrees against a reference at 0 degrees: rejected only when
    // the reference test is enabled (a null enable pointer disables it).
    std::vector<BD_RPOINT> sq = SquareCorners(100, 100, 70, 45);
    contour = PolygonContour(sq, 100, 100);
    LINEGENERALDESCR reference;
    BD_RPOINT p, q;
    q.x = 10;
    reference.FromPoints(p, q);
    int enable = 1;
    EXPECT_FALSE(COutlineRect::FitQuad(&corners, nullptr, &contour, &reference, &enable, nullptr, 10));
    EXPECT_TRUE(COutlineRect::FitQuad(&corners, nullptr, &contour, &reference, nullptr, nullptr, 10));
    sq = SquareCorners(100, 100, 70, 10);
    contour = PolygonContour(sq, 100, 100);
    EXPECT_TRUE(COutlineRect::FitQuad(&corners, nullptr, &contour, &reference, &enable, nullptr, 10));
}

TEST(FitQuad, DegenerateContoursFailCleanly) {
    bdvector<BD_RPOINT> corners;
    double score = 7;
    for (uint32_t n : {0u, 1u, 3u, 8u, 9u, 36u}) {
        bdvector<BD_RPOINT> contour;
        for (uint32_t i = 0; i < n; ++i) {
            BD_RPOINT p;
            p.x = 50 + 20 * std::cos(i * 2 * M_PI / n);
            p.y = 50 + 20 * std::sin(i * 2 * M_PI / n);
            contour.Add(p);
        }
        if (n < 36) {
            EXPECT_FALSE(COutlineRect::FitQuad(&corners, &score, &contour, nullptr, nullptr, nullptr, 10)) << n;
        }
        // All points in one place.
        for (BD_RPOINT& p : contour) p = BD_RPOINT();
        EXPECT_FALSE(COutlineRect::FitQuad(&corners, &score, &contour, nullptr, nullptr, nullptr, 10)) << n;
        BD_RPOINT sidePoints[4];
        EXPECT_FALSE(COutlineRect::FitQuad(&corners, &score, &contour, nullptr, nullptr, sidePoints, 10)) << n;
    }
    EXPECT_EQ(score, 7);
    EXPECT_FALSE(COutlineRect::FitQuad(&corners, &score, nullptr, nullptr, nullptr, nullptr, 10));
}

TEST(FitQuad, SidePoints) {
    const double side = 70, module = 10;
    for (int deg : {0, 20, 40}) {
        std::vector<BD_RPOINT> sq = SquareCorners(100, 100, side, deg);
        bdvector<BD_RPOINT> contour = PolygonContour(sq, 100, 100);
        // Labels 0 and 1 on opposite sides, 2 and 3 on the other pair.
        auto mid = [&](int a, int b) {
            BD_RPOINT m;
            m.x = (sq[a].x + sq[b].x) / 2;
            m.y = (sq[a].y + sq[b].y) / 2;
            return m;
        };
        BD_RPOINT sidePoints[4] = {mid(0, 1), mid(2, 3), mid(1, 2), mid(3, 0)};
        bdvector<BD_RPOINT> corners;
        double score = -1;
        ASSERT_TRUE(COutlineRect::FitQuad(&corners, &score, &contour, nullptr, nullptr, sidePoints, module)) << deg;
        ExpectQuad(corners, sq, 0.5, "side points " + std::to_string(deg));
        EXPECT_LT(score, 0.05);

        // One side point far from the contour: that side is rebuilt through it from the
        // opposite side's line, for each label in turn.
        for (int missing = 0; missing < 4; ++missing) {
            BD_RPOINT moved[4] = {sidePoints[0], sidePoints[1], sidePoints[2], sidePoints[3]};
            const double t = deg * M_PI / 180;
            const double nx = missing < 2 ? -std::sin(t) : std::cos(t), ny = missing < 2 ? std::cos(t) : std::sin(t);
            const double sign = (missing == 0 || missing == 3) ? -1 : 1;
            moved[missing].x += sign * 6 * module * nx;
            moved[missing].y += sign * 6 * module * ny;
            ASSERT_TRUE(COutlineRect::FitQuad(&corners, &score, &contour, nullptr, nullptr, moved, module))
                << deg << " missing " << missing;
            ASSERT_EQ(corners.count, 4u);
        }
    }
}

TEST(OutlineRect, AssignmentAndCorners) {
    std::vector<BD_RPOINT> sq = SquareCorners(50, 50, 40, 0);
    bdvector<LINEGENERALDESCR> sides;
    // Top, right, bottom, left.
    for (size_t i = 0; i < 4; ++i) {
        LINEGENERALDESCR l;
        l.FromPoints(sq[i], sq[(i + 1) % 4]);
        sides.Add(l);
    }
    EXPECT_TRUE(COutlineRect::CheckSides(sides));
    bdvector<BD_RPOINT> corners;
    ASSERT_TRUE(COutlineRect::CornersFromSides(&corners, sides));
    // Side 0 is the top: corners 0 and 1 on it (with the right and then the left side),
    // 2 and 3 on the bottom below them.
    EXPECT_NEAR(corners[0].x, 70, 1e-9);
    EXPECT_NEAR(corners[0].y, 30, 1e-9);
    EXPECT_NEAR(corners[1].x, 30, 1e-9);
    EXPECT_NEAR(corners[1].y, 30, 1e-9);
    EXPECT_NEAR(corners[2].x, 70, 1e-9);
    EXPECT_NEAR(corners[2].y, 70, 1e-9);
    EXPECT_NEAR(corners[3].x, 30, 1e-9);
    EXPECT_NEAR(corners[3].y, 70, 1e-9);

    bdvector<BD_RPOINT> contour = PolygonContour(sq, 50, 50);
    bdvector<uint32_t> lists[4];
    bdvector<double> sums;
    EXPECT_TRUE(COutlineRect::AssignContourPoints(lists, &sums, sides, contour, 10));
    uint32_t total = 0;
    for (int k = 0; k < 4; ++k) total += lists[k].count;
    EXPECT_EQ(total, 36u);
    ASSERT_EQ(sums.count, 4u);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_NEAR(sums[k], 0, 1e-9);
    // With module 0 no point is near enough.
    EXPECT_FALSE(COutlineRect::AssignContourPoints(lists, &sums, sides, contour, 0));
}

// Random contours, with and without side points: the fit never fails loudly, and the
// corners it reports are finite.
TEST(FitQuad, RandomContours) {
    uint32_t state = 777;
    auto unit = [&]() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    };
    for (int iter = 0; iter < 400; ++iter) {
        const uint32_t n = static_cast<uint32_t>(unit() * 40);
        bdvector<BD_RPOINT> contour;
        const double r = 10 + 40 * unit(), noise = unit() * 8;
        for (uint32_t i = 0; i < n; ++i) {
            const double a = i * 2 * M_PI / (n ? n : 1);
            BD_RPOINT p;
            const double rr = r / std::max(std::fabs(std::cos(a)), std::fabs(std::sin(a)));
            p.x = 100 + rr * std::cos(a) + noise * (unit() - 0.5);
            p.y = 100 + rr * std::sin(a) + noise * (unit() - 0.5);
            contour.Add(p);
        }
        BD_RPOINT sidePoints[4];
        for (BD_RPOINT& s : sidePoints) {
            s.x = 100 + (unit() - 0.5) * 3 * r;
            s.y = 100 + (unit() - 0.5) * 3 * r;
        }
        const double module = 1 + unit() * 12;
        bdvector<BD_RPOINT> corners;
        double score = 0;
        for (const BD_RPOINT* sp : {static_cast<const BD_RPOINT*>(nullptr), static_cast<const BD_RPOINT*>(sidePoints)}) {
            if (COutlineRect::FitQuad(&corners, &score, &contour, nullptr, nullptr, sp, module)) {
                ASSERT_EQ(corners.count, 4u);
                for (const BD_RPOINT& c : corners) {
                    EXPECT_TRUE(std::isfinite(c.x));
                    EXPECT_TRUE(std::isfinite(c.y));
                }
            }
        }
    }
}

// A clean square contour of 36 points with module 5: four sides, corners in the result
// order and a small score, for squares of several sizes and turns.
TEST(FitQuad, CleanSquareContourModule5) {
    for (double side : {40.0, 70.0, 120.0}) {
        for (int deg : {0, 15, 30, 45, 60, 75}) {
            std::vector<BD_RPOINT> sq = SquareCorners(150, 150, side, deg);
            bdvector<BD_RPOINT> contour = PolygonContour(sq, 150, 150);
            bdvector<BD_RPOINT> corners;
            double score = -1;
            ASSERT_TRUE(COutlineRect::FitQuad(&corners, &score, &contour, nullptr, nullptr, nullptr, 5))
                << side << " " << deg;
            ExpectQuad(corners, sq, 1e-6, "clean " + std::to_string(side) + " " + std::to_string(deg));
            EXPECT_LT(score, 1e-9);
        }
    }
}

// The corner sense: both ways round of one square come out with the cycle 2, 3, 1, 0
// turning like the image axes (0 with 2 and 1 with 3 swapped where needed); a second call
// changes nothing; fewer than four corners are left alone.
TEST(OutlineRect, NormaliseCornerSense) {
    // A square cycle a, b, c, d clockwise on screen (y down).
    const BD_RPOINT a = {10, 10}, b = {20, 11}, c = {19, 21}, d = {9, 20};
    struct Case {
        BD_RPOINT in[4];
        BD_RPOINT out[4];
    };
    // The cycle 2, 3, 1, 0 already a, b, c, d (or b, c, d, a); then the other sense.
    const Case cases[] = {{{d, c, a, b}, {d, c, a, b}}, {{a, b, d, c}, {d, c, a, b}},
                          {{a, d, b, c}, {a, d, b, c}}, {{b, c, a, d}, {a, d, b, c}}};
    for (const Case& k : cases) {
        bdvector<BD_RPOINT> corners;
        for (const BD_RPOINT& p : k.in) corners.Add(p);
        for (int pass = 0; pass < 2; ++pass) {
            COutlineRect::NormaliseCornerSense(&corners);
            for (uint32_t i = 0; i < 4; ++i) {
                EXPECT_EQ(corners[i].x, k.out[i].x) << "case " << (&k - cases) << " pass " << pass << " corner " << i;
                EXPECT_EQ(corners[i].y, k.out[i].y) << "case " << (&k - cases) << " pass " << pass << " corner " << i;
            }
        }
    }
    bdvector<BD_RPOINT> three;
    three.Add(a);
    three.Add(b);
    three.Add(c);
    COutlineRect::NormaliseCornerSense(&three);
    EXPECT_EQ(three[0].x, a.x);
    EXPECT_EQ(three[2].x, c.x);
}
