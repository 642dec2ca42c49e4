// Plane geometry: rounding, line records, angles, crossings, distances, containment, fits.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "DmRegion.h"
#include "Geometry.h"

namespace {

// Builds an integer pixel in one expression, so that table rows and calls can hold coordinates
// directly. R does the same for real points, and the choice between them also picks the coordinate
// type the tested function receives.
BD_POINT P(int x, int y) {
    BD_POINT p;
    p.x = x;
    p.y = y;
    return p;
}

BD_RPOINT R(double x, double y) {
    BD_RPOINT p;
    p.x = x;
    p.y = y;
    return p;
}

}  // namespace

// The rows fix three rules. A positive half goes up, a negative value is cut toward zero rather
// than rounded (-2.7 gives -2, -0.7 gives 0), and a value beyond the int range saturates, with NaN
// landing on INT_MIN. Without saturation, converting such a double to int is undefined in C++.
TEST(RoundToInt, HalvesRoundUpAndNegativesKeepTheirIntegralPart) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double v;
        int expected;
    } cases[] = {
        {2.5, 3},
        {2.4999, 2},
        {0.49999999999999994, 0},  // (int)(v + 0.5) would give 1
        {0.5, 1},
        {0, 0},
        {-2.5, -2},
        {-2.7, -2},
        {-0.5, 0},
        {-0.7, 0},
        {-3.99, -3},
        {2147483646.5, INT_MAX},
        {2147483647.0, INT_MAX},
        {1e300, INT_MAX},
        {inf, INT_MAX},
        {-2147483648.0, INT_MIN},
        {-2147483647.9, -2147483647},
        {-1e300, INT_MIN},
        {-inf, INT_MIN},
        {std::nan(""), INT_MIN},
    };
    // The input is streamed into the message because all rows share this one check; otherwise a
    // failure would not tell which value caused it.
    for (const auto& c : cases) EXPECT_EQ(RoundToInt(c.v), c.expected) << c.v;
}

// TruncToInt drops the fraction for both signs, so 2.9 gives 2. Its limits match those of
// RoundToInt: 3e9 exceeds 2147483647 and stops at INT_MAX, and NaN again gives INT_MIN.
TEST(RoundToInt, TruncationSaturatesAlike) {
    EXPECT_EQ(TruncToInt(-2.9), -2);
    EXPECT_EQ(TruncToInt(2.9), 2);
    EXPECT_EQ(TruncToInt(3e9), INT_MAX);
    EXPECT_EQ(TruncToInt(-3e9), INT_MIN);
    EXPECT_EQ(TruncToInt(std::nan("")), INT_MIN);
    EXPECT_DOUBLE_EQ(DegToRad(180), M_PI);
}

// A record holds the line as a*x + b*y + c = 0. FromPoints fills it and also returns the angle in
// radians, while angleDeg keeps the same angle in degrees. One record is refilled throughout, so
// each call has to overwrite what the last one left.
TEST(LineRecord, FromPointsNormalisesWithNonPositiveC) {
    LINEGENERALDESCR L;
    // Vertical: a = -10, b = 0, c = 0 before scaling, a = -1 after.
    EXPECT_DOUBLE_EQ(L.FromPoints(R(0, 0), R(0, 10)), M_PI / 2);
    EXPECT_DOUBLE_EQ(L.a, -1);
    EXPECT_DOUBLE_EQ(L.b, 0);
    EXPECT_DOUBLE_EQ(L.c, 0);
    EXPECT_DOUBLE_EQ(L.angleDeg, 90);
    // Horizontal y = 5: a = 0, b = 10, c = -50 before scaling.
    EXPECT_DOUBLE_EQ(L.FromPoints(R(0, 5), R(10, 5)), 0);
    EXPECT_DOUBLE_EQ(L.a, 0);
    EXPECT_DOUBLE_EQ(L.b, 1);
    EXPECT_DOUBLE_EQ(L.c, -5);
    EXPECT_DOUBLE_EQ(L.angleDeg, 0);
    // c would be positive: the sign is turned; the distance of the origin is -c.
    L.FromPoints(R(10, 0), R(0, 10));
    // The line is x + y = 10. Divided by sqrt(2) it has a = b = 0.707 and c = -7.07, so the origin
    // is 7.07 away, and the pixel (5, 5) gives 3.535 + 3.535 - 7.07 = 0.
    EXPECT_LE(L.c, 0);
    EXPECT_NEAR(-L.c, 10 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(L.DistanceToPoint(R(0, 0)), 10 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(L.DistanceToPixel(P(5, 5)), 0, 1e-12);
    EXPECT_NEAR(L.angleDeg, -45, 1e-12);
    // Equal points give a defined, empty line.
    L.FromPoints(R(3, 3), R(3, 3));
    // Equal points leave no length to divide by. Comparing with zero also rules out NaN, which is
    // unequal to everything.
    EXPECT_EQ(L.a, 0);
    EXPECT_EQ(L.b, 0);
    EXPECT_EQ(L.c, 0);
}

TEST(LineRecord, SlopeParallelAndPerpendicular) {
    LINEGENERALDESCR L;
    // In general form this is x - y + 3 = 0, whose c is positive, so the record has to hold the
    // negated form, -x + y - 3 = 0 divided by sqrt(2). The point (2, 5) satisfies it: -2 + 5 - 3 =
    // 0.
    L.FromPixelSlope(P(0, 3), 1);  // y = x + 3
    EXPECT_NEAR(L.angleDeg, 45, 1e-12);
    EXPECT_NEAR(L.a * L.a + L.b * L.b, 1, 1e-12);
    EXPECT_LE(L.c, 0);
    EXPECT_NEAR(L.DistanceToPoint(R(2, 5)), 0, 1e-12);

    // Neither value fits a 45 degree line. Finding 0.25 in par afterwards therefore shows that the
    // field was copied from L and not computed from the direction.
    L.sinAngle = 0.25;
    L.cosAngle = 0.75;
    LINEGENERALDESCR par;
    par.ParallelThroughPoint(R(10, 0), L);
    EXPECT_EQ(par.a, L.a);
    EXPECT_EQ(par.b, L.b);
    EXPECT_EQ(par.sinAngle, 0.25);
    EXPECT_NEAR(par.DistanceToPoint(R(10, 0)), 0, 1e-12);
    EXPECT_NEAR(par.angleDeg, 45, 1e-12);

    LINEGENERALDESCR perp;
    // No sine can be 7, so the value survives only if PerpendicularThroughPoint does not write
    // this field.
    perp.sinAngle = 7;
    perp.PerpendicularThroughPoint(R(1, 1), L);
    EXPECT_EQ(perp.sinAngle, 7);  // left as it was
    EXPECT_NEAR(perp.DistanceToPoint(R(1, 1)), 0, 1e-12);
    // The products of the two normals add up to zero exactly when the lines stand at a right
    // angle.
    EXPECT_NEAR(perp.a * L.a + perp.b * L.b, 0, 1e-12);
    EXPECT_NEAR(perp.angleDeg, -45, 1e-12);

    LINEGENERALDESCR vertical;
    // This call leaves an angle of about -45 degrees in the record. The coefficients are then
    // replaced by x - 4 = 0, so the 90 checked below has to be worked out anew from b = 0.
    vertical.PerpendicularThroughPoint(R(4, 0), par);
    vertical.a = 1;
    vertical.b = 0;
    vertical.c = -4;
    // Source and target are the same record here, so its coefficients must still be usable while
    // it is being rewritten. Through (7, 0) with a = 1 and b = 0, c becomes -7.
    vertical.ParallelThroughPoint(R(7, 0), vertical);
    EXPECT_EQ(vertical.angleDeg, 90);
    EXPECT_DOUBLE_EQ(vertical.c, -7);

    LINEGENERALDESCR n;
    n.a = 3;
    n.b = 4;
    n.c = 10;
    n.angleDeg = 12;
    // The length of (3, 4) is 5 and c is positive, so everything is divided by -5: 3 gives -0.6, 4
    // gives -0.8 and 10 gives -2. The unrelated angle of 12 stays, because Normalize does not
    // recompute it.
    n.Normalize();
    EXPECT_DOUBLE_EQ(n.a, -0.6);
    EXPECT_DOUBLE_EQ(n.b, -0.8);
    EXPECT_DOUBLE_EQ(n.c, -2);
    EXPECT_EQ(n.angleDeg, 12);
}

// DirectionAngle tells the two ways along a line apart and reports the positive x direction as 2
// pi, not 0. The LineAngle functions describe an undirected line, with 90 degrees for a vertical
// one.
TEST(Angles, LineAndDirectionAngles) {
    EXPECT_DOUBLE_EQ(DirectionAngle(R(0, 0), R(5, 0)), 2 * M_PI);
    EXPECT_DOUBLE_EQ(DirectionAngle(R(0, 0), R(-5, 0)), M_PI);
    EXPECT_DOUBLE_EQ(DirectionAngle(R(0, 0), R(0, 5)), M_PI / 2);
    EXPECT_DOUBLE_EQ(DirectionAngle(R(0, 0), R(0, -5)), 3 * M_PI / 2);
    // A zero-length direction gets the same result as straight down, so a caller who must tell
    // them apart has to compare the points first.
    EXPECT_DOUBLE_EQ(DirectionAngle(R(0, 0), R(0, 0)), 3 * M_PI / 2);
    EXPECT_DOUBLE_EQ(DirectionAngle(R(0, 0), R(5, 5)), M_PI / 4);
    EXPECT_DOUBLE_EQ(DirectionAngle(R(0, 0), R(5, -5)), 7 * M_PI / 4);

    EXPECT_DOUBLE_EQ(LineAngleRadPixels(P(3, 0), P(3, 9)), M_PI / 2);
    EXPECT_DOUBLE_EQ(LineAngleDegPixels(P(3, 0), P(3, 9)), 90);
    EXPECT_NEAR(LineAngleDegPixels(P(0, 0), P(10, 10)), 45, 1e-12);
    EXPECT_NEAR(LineAngleDegPoints(R(0, 0), R(10, -10)), -45, 1e-12);
    // The 180 variant moves a negative angle up by half a turn: -45 + 180 = 135. Positive angles
    // such as 45 stay as they are.
    EXPECT_NEAR(LineAngle180Points(R(0, 0), R(10, -10)), 135, 1e-12);
    EXPECT_NEAR(LineAngle180Points(R(0, 0), R(10, 10)), 45, 1e-12);
}

// Line angles repeat after 180 degrees, so 89 and -89.5 are only 1.5 apart. Parallel means less
// than 9 degrees apart: 90 and -81 differ by 171, which is exactly 9 the other way round, and
// fail. Perpendicular means less than 14 degrees from 90, so 76 and 104 fail while 76.5 passes.
TEST(Angles, ParallelAndPerpendicularPredicatesAreStrict) {
    LINEGENERALDESCR a, b;
    const struct {
        double a, b;
        bool parallel, perpendicular;
    } cases[] = {
        {0, 8.9, true, false},     {0, 9, false, false},    {85, -85, false, false},
        {89, -89.5, true, false},  {90, -81, false, false}, {0, 76, false, false},
        {0, 76.5, false, true},    {10, -80, false, true},  {0, 104, false, false},
        {-45, 45, false, true},
    };
    // Only angleDeg is assigned for each row; the expectations rest on the predicates judging by
    // that field and not by the coefficients.
    for (const auto& c : cases) {
        a.angleDeg = c.a;
        b.angleDeg = c.b;
        EXPECT_EQ(IsNearParallel(&a, &b), c.parallel) << c.a << " " << c.b;
        EXPECT_EQ(IsNearPerpendicular(&a, &b), c.perpendicular) << c.a << " " << c.b;
    }
}

TEST(Angles, AxisFactors) {
    double len = 10;
    // The factor is the cosine to the nearer axis, which at 60 degrees is sin 60 = 0.866 rather
    // than cos 60 = 0.5. The function returns the factor and also divides len in place: 10 / 0.866
    // = 11.55.
    EXPECT_NEAR(DivideByAxisCosDeg(&len, 60), std::sin(DegToRad(60)), 1e-12);
    EXPECT_NEAR(len, 10 / std::sin(DegToRad(60)), 1e-12);
    EXPECT_NEAR(SlantLengthDeg(10, 30), 10 / std::cos(DegToRad(30)), 1e-12);
    EXPECT_NEAR(SlantLengthDeg(10, 0), 10, 1e-12);
    // At 90 degrees the nearer axis is the vertical one, so the divisor is 1. A plain cosine would
    // be zero here.
    EXPECT_NEAR(SlantLengthDeg(10, 90), 10, 1e-12);
    len = 10;
    // This variant and DivideByAxisCos take radians, not degrees. The factor stays positive for a
    // negative angle, so the length keeps its sign.
    EXPECT_NEAR(MultiplyByAxisCos(&len, DegToRad(-30)), std::cos(DegToRad(30)), 1e-12);
    EXPECT_NEAR(len, 10 * std::cos(DegToRad(30)), 1e-12);
    len = 4;
    DivideByAxisCos(&len, DegToRad(135));
    EXPECT_NEAR(len, 4 * std::sqrt(2.0), 1e-9);
}

TEST(Intersections, PixelLinesRoundInterceptsAndStayInRangeForFarVerticals) {
    // The value -7 is no expected coordinate, so finding it after the two parallel pairs shows
    // that a failed crossing does not write the output.
    BD_POINT out = P(-7, -7);
    EXPECT_FALSE(IntersectPixelLines(&out, P(0, 0), P(0, 5), P(3, 0), P(3, 5)));
    EXPECT_FALSE(IntersectPixelLines(&out, P(0, 0), P(5, 5), P(1, 0), P(6, 5)));
    EXPECT_EQ(out.x, -7);
    // The output pointer is optional; passing null asks only whether the lines cross.
    EXPECT_TRUE(IntersectPixelLines(nullptr, P(0, 0), P(10, 10), P(0, 10), P(10, 0)));
    EXPECT_TRUE(IntersectPixelLines(&out, P(0, 0), P(10, 10), P(0, 10), P(10, 0)));
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.y, 5);
    // A vertical line at x = 3000 crossed with y = 150: the intercept is -3e9.
    EXPECT_TRUE(IntersectPixelLines(&out, P(3000, 0), P(3000, 10), P(0, 150), P(10, 150)));
    // An intercept of -3e9 lies below INT_MIN, so clamping it to int would move the crossing. Kept
    // as a double with slope 1e6 it gives x = (150 + 3e9) / 1e6 = 3000.00015, which rounds to
    // 3000.
    EXPECT_EQ(out.x, 3000);
    EXPECT_EQ(out.y, 150);
    EXPECT_TRUE(IntersectPixelLines(&out, P(0, 150), P(10, 150), P(20000, 7), P(20000, 90)));
    EXPECT_EQ(out.x, 20000);
    EXPECT_EQ(out.y, 150);
}

TEST(Intersections, PointLinesAndSegments) {
    double out[2] = {-1, -1};
    EXPECT_FALSE(IntersectPointLines(out, R(0, 0), R(0, 1), R(2, 0), R(2, 1)));
    EXPECT_FALSE(IntersectPointLines(out, R(0, 0), R(1, 1), R(0, 1), R(1, 2)));
    EXPECT_EQ(out[0], -1);
    // The lines are y = x / 2 and y = 3 - x, which meet where 1.5 x = 3, at (2, 1). Unlike the
    // pixel version, the result is not rounded.
    EXPECT_TRUE(IntersectPointLines(out, R(0, 0), R(4, 2), R(0, 3), R(3, 0)));
    EXPECT_NEAR(out[0], 2, 1e-12);
    EXPECT_NEAR(out[1], 1, 1e-12);
    // Segments: the lines cross at (2, 1) but the second segment stops short of it.
    out[0] = -1;
    EXPECT_FALSE(IntersectPointSegments(out, R(0, 0), R(4, 2), R(0, 3), R(1, 2)));
    EXPECT_EQ(out[0], -1);
    EXPECT_TRUE(IntersectPointSegments(out, R(0, 0), R(4, 2), R(0, 3), R(3, 0)));
    EXPECT_TRUE(IntersectPointSegments(nullptr, R(0, 0), R(4, 2), R(0, 3), R(3, 0)));
    // A vertical segment crossed by a horizontal one: the crossing lies exactly on both.
    EXPECT_TRUE(IntersectPointSegments(out, R(100.3, 0), R(100.3, 50), R(0, 20.7), R(200, 20.7)));
    // Neither 100.3 nor 20.7 has an exact binary form. A crossing that is off by a rounding error
    // could fall outside a segment that has no width in one direction, and the call would wrongly
    // return false.
    EXPECT_DOUBLE_EQ(out[0], 100.3);
    EXPECT_DOUBLE_EQ(out[1], 20.7);
    EXPECT_TRUE(IntersectPointSegments(out, R(0, 20.7), R(200, 20.7), R(100.3, 50), R(100.3, 0)));
    EXPECT_DOUBLE_EQ(out[0], 100.3);
    // Diagonals of a square cross at its centre.
    EXPECT_TRUE(IntersectPointSegments(out, R(10, 10), R(110, 110), R(110, 10), R(10, 110)));
    EXPECT_NEAR(out[0], 60, 1e-9);
    EXPECT_NEAR(out[1], 60, 1e-9);
}

TEST(Intersections, GeneralAndPolarLines) {
    LINEGENERALDESCR L1, L2;
    L1.FromPoints(R(0, 0), R(10, 10));
    L2.FromPoints(R(0, 10), R(10, 0));
    BD_POINT out;
    EXPECT_TRUE(IntersectGeneralLines(&out, L1, L2));
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.y, 5);
    BD_RPOINT r;
    L1.FromPoints(R(0, 0.5), R(10, 0.5));
    L2.FromPoints(R(2.25, 0), R(2.25, 10));
    EXPECT_TRUE(IntersectGeneralLinesReal(&r, L1, L2));
    EXPECT_NEAR(r.x, 2.25, 1e-12);
    EXPECT_NEAR(r.y, 0.5, 1e-12);
    EXPECT_TRUE(IntersectGeneralLines(&out, L1, L2));
    // The real crossing (2.25, 0.5) is rounded by the half-up rule: 2.25 gives 2 and 0.5 gives 1.
    EXPECT_EQ(out.x, 2);
    EXPECT_EQ(out.y, 1);
    // Parallel lines: the far point, no division by zero.
    L2.FromPoints(R(0, 7), R(10, 7));
    EXPECT_FALSE(IntersectGeneralLinesReal(&r, L1, L2));
    // Here a failed crossing does write the output, unlike the pixel and point versions above, so
    // a caller must test the return value before using the point.
    EXPECT_EQ(r.x, kFarCoordinate);
    EXPECT_FALSE(IntersectGeneralLines(&out, L1, L2));
    EXPECT_EQ(out.x, kFarCoordinate);
    EXPECT_EQ(out.y, kFarCoordinate);

    // x = 10 (theta 0) and y = 20 (theta 90).
    const int a[2] = {10, 0}, b[2] = {20, 90}, c[2] = {-30, 180};
    // Each pair is a distance and an angle in degrees, for the line x cos(theta) + y sin(theta) =
    // distance. The pair {-30, 180} means -x = -30, so x = 30, which is parallel to the first
    // line.
    EXPECT_TRUE(IntersectPolarLines(&out, a, b));
    EXPECT_EQ(out.x, 10);
    EXPECT_EQ(out.y, 20);
    EXPECT_FALSE(IntersectPolarLines(&out, a, c));
    EXPECT_EQ(out.x, kFarCoordinate);
    const int d[2] = {0, 45}, e[2] = {0, 135};
    EXPECT_TRUE(IntersectPolarLines(&out, d, e));
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
}

TEST(Intersections, FiniteCrossingsShiftedLinesAndDistances) {
    LINEGENERALDESCR L1, L2;
    L1.FromPoints(R(0, 0.5), R(10, 0.5));
    L2.FromPoints(R(2.25, 0), R(2.25, 10));
    BD_RPOINT r = R(-1, -1);
    EXPECT_TRUE(IntersectGeneralLinesFinite(&r, L1, L2));
    EXPECT_NEAR(r.x, 2.25, 1e-12);
    EXPECT_NEAR(r.y, 0.5, 1e-12);
    // Parallel lines leave the point alone (the plain crossing reports the far point).
    r = R(-1, -1);
    EXPECT_FALSE(IntersectGeneralLinesFinite(&r, L1, ShiftedLine(L1, 3)));
    EXPECT_EQ(r.x, -1);
    EXPECT_EQ(r.y, -1);
    // A shift changes c only.
    LINEGENERALDESCR moved = ShiftedLine(L1, 3);
    EXPECT_EQ(moved.a, L1.a);
    EXPECT_EQ(moved.b, L1.b);
    // L1 is normalised with c = -0.5, so adding 3 moves the line by 3 units, from y = 0.5 to y =
    // -2.5. The new c of 2.5 is positive, so a shifted line need not keep the sign that FromPoints
    // gives.
    EXPECT_EQ(moved.c, L1.c + 3);
    EXPECT_EQ(moved.angleDeg, L1.angleDeg);
    EXPECT_DOUBLE_EQ(PointDistance(R(1, 2), R(4, 6)), 5);
    // The result is ax * by - ay * bx, so swapping the arguments turns the sign.
    EXPECT_DOUBLE_EQ(CrossProduct(R(1, 0), R(0, 1)), 1);
    EXPECT_DOUBLE_EQ(CrossProduct(R(0, 1), R(1, 0)), -1);
}

TEST(Intersections, Projections) {
    LINEGENERALDESCR L;
    L.a = 1;  // x + y - 10 = 0, not normalised
    L.b = 1;
    L.c = -10;
    double out[2];
    // At the origin the line expression is -10. Divided by a*a + b*b = 2 it gives a step of 5
    // along each coefficient, so the foot is (5, 5). That division is what lets the coefficients
    // stay unscaled.
    FootOfPerpendicular(out, L, R(0, 0));
    EXPECT_NEAR(out[0], 5, 1e-12);
    EXPECT_NEAR(out[1], 5, 1e-12);
    FootOfPerpendicular(out, L, R(7, 3));
    EXPECT_NEAR(out[0], 7, 1e-12);
    EXPECT_NEAR(out[1], 3, 1e-12);
    BD_POINT p;
    ProjectPixelOntoLine(&p, L, P(10, 10));
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 5);

    // Perpendicular to a horizontal PQ is vertical; RS vertical too: the far point.
    BD_POINT c = PerpendicularCrossing(P(0, 0), P(10, 0), P(5, 0), P(5, 10));
    EXPECT_EQ(c.x, 1000000);
    EXPECT_EQ(c.y, 1000000);
    EXPECT_NEAR(PerpendicularCrossingDistance(P(0, 0), P(10, 0), P(5, 0), P(5, 10)), 1000000 * std::sqrt(2.0), 1e-6);
    c = PerpendicularCrossing(P(0, 0), P(10, 0), P(-5, 7), P(5, 7));
    // The perpendicular is raised at the first point, giving x = 0, and meets y = 7 at (0, 7). The
    // distance version measures from that first point, hence 7.
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 7);
    EXPECT_NEAR(PerpendicularCrossingDistance(P(0, 0), P(10, 0), P(-5, 7), P(5, 7)), 7, 1e-12);
    // Far from the origin the differences stay in range.
    EXPECT_GT(PerpendicularCrossingDistance(P(-2000000000, 0), P(-2000000000, 10), P(0, 0), P(0, 10)), 1e6);

    const BD_POINT A[4] = {P(0, 0), P(10, 0), P(0, 20), P(10, 20)};
    const BD_POINT B[4] = {P(0, 3), P(10, 3), P(0, 15), P(10, 15)};
    // Corners are compared by index only, giving distances of 3, 3, 5 and 5, of which the smallest
    // is returned.
    EXPECT_NEAR(MinPairedDistance(A, B), 3, 1e-12);

    // The foot lies on the perpendicular raised at the first point, not on the line through the
    // first two. Here that perpendicular is x = 0, so (7, 4) drops to (0, 4); in the diagonal case
    // it is y = -x, and (10, 0) drops to (5, -5).
    BD_POINT f = FootOfPerpendicularPixel(P(0, 0), P(10, 0), P(7, 4));
    EXPECT_EQ(f.x, 0);
    EXPECT_EQ(f.y, 4);
    f = FootOfPerpendicularPixel(P(0, 0), P(0, 10), P(7, 4));
    EXPECT_EQ(f.x, 7);
    EXPECT_EQ(f.y, 0);
    f = FootOfPerpendicularPixel(P(0, 0), P(10, 10), P(10, 0));
    EXPECT_EQ(f.x, 5);
    EXPECT_EQ(f.y, -5);
    // Equal points define no direction, and the result is that point itself.
    f = FootOfPerpendicularPixel(P(3, 4), P(3, 4), P(10, 0));
    EXPECT_EQ(f.x, 3);
    EXPECT_EQ(f.y, 4);
}

TEST(Intersections, QuadCentreAndFinderLines) {
    // Corners are stored row by row, not around the outline, so the diagonals join 0 with 3 and 1
    // with 2. Passing them in outline order would cross two sides instead.
    const BD_POINT square[4] = {P(0, 0), P(10, 0), P(0, 10), P(10, 10)};
    BD_POINT c = QuadCentre(square);
    EXPECT_EQ(c.x, 5);
    EXPECT_EQ(c.y, 5);
    const BD_POINT tilted[4] = {P(10, 0), P(20, 10), P(0, 10), P(10, 20)};
    c = QuadCentre(tilted);
    EXPECT_EQ(c.x, 10);
    EXPECT_EQ(c.y, 10);
    // All corners on one line: the diagonals are parallel.
    const BD_POINT flat[4] = {P(0, 0), P(1, 1), P(2, 2), P(3, 3)};
    c = QuadCentre(flat);
    EXPECT_EQ(c.x, kFarCoordinate);

    BD_DM_REGION region;
    region.side1.line.FromPoints(R(0, 0), R(0, 100));   // vertical, 90 degrees
    region.side2.line.FromPoints(R(0, 100), R(100, 100));  // horizontal, 0 degrees
    region.end1 = R(-1, -1);
    LINEGENERALDESCR clock1, clock2;
    clock2.FromPoints(R(80, 0), R(80, 100));
    clock1.FromPoints(R(0, 20), R(100, 20));
    // clock2 is passed before clock1. The second end comes from side2 and clock2, at (80, 100),
    // and the first from side1 and clock1, at (0, 20).
    IntersectFinderLines(&region, clock2, clock1);
    EXPECT_NEAR(region.end2.x, 80, 1e-12);
    EXPECT_NEAR(region.end2.y, 100, 1e-12);
    EXPECT_NEAR(region.end1.x, 0, 1e-12);
    EXPECT_NEAR(region.end1.y, 20, 1e-12);
    // side1 and a clock line at 45 degrees: end1 is left.
    region.end1 = R(-1, -1);
    clock1.FromPoints(R(0, 0), R(10, 10));
    IntersectFinderLines(&region, clock2, clock1);
    // These lines do cross, at (0, 0), so the untouched -1 comes from their angle and not from a
    // missing crossing.
    EXPECT_EQ(region.end1.x, -1);
}

// The point lies beside the second argument, at the given distance, on the side where the cross
// product with the direction is positive. For (10, 10) and sqrt(2) the offset is (-1, 1), which
// gives (9, 11).
TEST(PointsAtDistance, PerpendicularPoints) {
    double x, y;
    PerpendicularPoint(&x, &y, R(0, 0), R(0, 10), 3);
    EXPECT_NEAR(x, -3, 1e-5);
    EXPECT_NEAR(y, 10, 1e-5);
    PerpendicularPoint(&x, &y, R(0, 0), R(10, 0), 3);
    EXPECT_NEAR(x, 10, 1e-5);
    EXPECT_NEAR(y, 3, 1e-5);
    PerpendicularPoint(&x, &y, R(0, 0), R(10, 10), std::sqrt(2.0));
    EXPECT_NEAR(x, 9, 1e-9);
    EXPECT_NEAR(y, 11, 1e-9);
    PerpendicularPoint(&x, &y, R(5, 5), R(5, 5), 2);  // equal points: defined
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));

    // Neg: the side where the cross product with AB is negative.
    PerpendicularPointNeg(&x, &y, R(0, 0), R(10, 0), 3);
    EXPECT_NEAR(y, -3, 1e-5);
    // The sign of the distance does not matter: -3 lands on the same side as 3. The Pos variant
    // below likewise keeps its own side when given -3.
    PerpendicularPointNeg(&x, &y, R(0, 0), R(10, 0), -3);
    EXPECT_NEAR(y, -3, 1e-5);

    int ix, iy;
    PerpendicularPixel(&ix, &iy, R(0, 0), R(10, 10), 3);  // (7.88, 12.12) truncated
    EXPECT_EQ(ix, 7);
    EXPECT_EQ(iy, 12);
    PerpendicularPixelNeg(&ix, &iy, R(0, 0), R(10, 0), 3);
    EXPECT_EQ(iy, -2);  // -2.99999... truncated toward zero
    EXPECT_EQ(ix, 10);
    PerpendicularPixelPos(&ix, &iy, R(0, 0), R(10, 0), -3);
    EXPECT_EQ(iy, 2);
}

TEST(PointsAtDistance, PointBeyond) {
    double out[2];
    // The sentinel slopes 1e-5 (flat) and 10000 (vertical) shift the result slightly.
    PointBeyond(out, R(2, 2), R(10, 2), 5);
    EXPECT_NEAR(out[0], -3, 1e-9);
    EXPECT_NEAR(out[1], 2, 1e-4);
    PointBeyond(out, R(2, 2), R(2, 10), 5);
    EXPECT_NEAR(out[0], 2, 1e-3);
    EXPECT_NEAR(out[1], -3, 1e-9);
    // The point lies beyond the first argument, away from the second. The direction (-3, -4) has
    // length 5, so going 10 the opposite way gives (6, 8).
    PointBeyond(out, R(0, 0), R(-3, -4), 10);
    EXPECT_NEAR(out[0], 6, 1e-9);
    EXPECT_NEAR(out[1], 8, 1e-9);
    PointBeyond(out, R(0, 0), R(4, -3), 5);
    EXPECT_NEAR(out[0], -4, 1e-9);
    EXPECT_NEAR(out[1], 3, 1e-9);
    PointBeyond(out, R(7, 8), R(7, 8), 5);  // no direction: stays
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 8);
    BD_POINT p;
    PointBeyondPixel(&p, R(0, 0), R(-3, -4), 10);
    EXPECT_EQ(p.x, 6);
    EXPECT_EQ(p.y, 8);

    LINEGENERALDESCR L;
    L.cosAngle = -0.6;
    L.sinAngle = 0.8;
    // The point moves by 10 * 0.6 = 6 in x and 10 * 0.8 = 8 in y. With these flags x rises to 7
    // although the cosine is negative, and y falls to -7.
    OffsetPointFromLine(out, R(1, 1), true, false, L, 10);
    EXPECT_NEAR(out[0], 7, 1e-12);
    EXPECT_NEAR(out[1], -7, 1e-12);

    bool inX, inY;
    // The first point is shifted and then compared with the span between the two points, for each
    // axis separately. With 3, x becomes 3, inside 0 to 5, and y becomes 13, outside 0 to 10; with
    // -3 they become -3 and 7, and the answers swap.
    IsShiftedPointInRange(&inX, &inY, R(0, 10), R(5, 0), 3);
    EXPECT_TRUE(inX);
    EXPECT_FALSE(inY);
    IsShiftedPointInRange(&inX, &inY, R(0, 10), R(5, 0), -3);
    EXPECT_FALSE(inX);
    EXPECT_TRUE(inY);
    double lo, hi;
    OrderMinMax(&lo, &hi, 4, -1);
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, 4);
}

TEST(Containment, PixelInQuadBorders) {
    // The right and top borders belong to the quad, the left and bottom ones do not, so of two
    // upright quads that share a side only one claims a pixel on it.
    const BD_POINT c0 = P(0, 0), c1 = P(10, 0), c2 = P(0, 10), c3 = P(10, 10);
    const struct {
        int x, y;
        bool inside;
    } cases[] = {
        {5, 5, true}, {10, 5, true}, {0, 5, false}, {5, 0, true}, {5, 10, false},
        {-1, 5, false}, {11, 5, false}, {5, -1, false}, {5, 11, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPixelInQuad(P(c.x, c.y), c0, c1, c2, c3), c.inside) << c.x << "," << c.y;
    // Far and saturated points are outside, without overflow.
    EXPECT_FALSE(IsPixelInQuad(P(INT_MAX, INT_MAX), P(INT_MIN, INT_MIN), P(INT_MAX, INT_MIN), P(INT_MIN, INT_MAX),
                               P(INT_MAX, INT_MAX)));
    // These sides are 4294967295 long, which does not fit a 32-bit int, so coordinate differences
    // need a wider type to give the right answer.
    EXPECT_TRUE(IsPixelInQuad(P(0, 0), P(INT_MIN, INT_MIN), P(INT_MAX, INT_MIN), P(INT_MIN, INT_MAX),
                              P(INT_MAX, INT_MAX)));
    EXPECT_FALSE(IsPixelInQuad(P(INT_MIN, INT_MIN), c0, c1, c2, c3));

    const BD_POINT A[4] = {P(0, 0), P(10, 0), P(0, 10), P(10, 10)};
    const BD_POINT B[4] = {P(6, 6), P(30, 6), P(6, 30), P(30, 30)};
    const BD_POINT C[4] = {P(50, 50), P(60, 50), P(50, 60), P(60, 60)};
    const BD_POINT D[4] = {P(2, 2), P(8, 2), P(2, 8), P(8, 8)};
    // The quads share the area from 6 to 10, yet the centres (5, 5) and (18, 18) each lie outside
    // the other quad. The result is a test of centres, not of shared area.
    EXPECT_FALSE(QuadsOverlapByCentre(A, B));  // neither centre lies in the other
    EXPECT_FALSE(QuadsOverlapByCentre(A, C));
    EXPECT_TRUE(QuadsOverlapByCentre(A, D));
    EXPECT_TRUE(QuadsOverlapByCentre(D, A));
}

TEST(Containment, PointNearSegment) {
    EDGEDESCR2D seg;
    seg.start = R(0, 0);
    seg.end = R(100, 0);
    // The segment holds its end points and its line separately, so both must be filled before the
    // call. Distance is measured to the endless line; the range along the segment is widened by
    // the tolerance, here to -3 through 103.
    seg.line.FromPoints(seg.start, seg.end);
    EXPECT_TRUE(IsPointNearSegment(R(50, 2.9), seg, 3));
    EXPECT_FALSE(IsPointNearSegment(R(50, 3), seg, 3));   // distance strictly below
    EXPECT_TRUE(IsPointNearSegment(R(-3, 1), seg, 3));    // range inclusive
    EXPECT_FALSE(IsPointNearSegment(R(-3.1, 1), seg, 3));
    EXPECT_FALSE(IsPointNearSegment(R(103.5, 0), seg, 3));
}

TEST(Fits, LeastSquaresLines) {
    bdvector<BD_RPOINT> pts;
    for (int i = 0; i < 10; ++i) pts.Add(R(i, 2.0 * i + 1));
    double k, t;
    FitLineToPoints(&k, &t, pts, false);
    EXPECT_NEAR(k, 2, 1e-12);
    EXPECT_NEAR(t, 1, 1e-12);
    FitLineToPoints(&k, &t, pts, true);
    EXPECT_NEAR(k, 2, 1e-9);
    EXPECT_NEAR(t, 1, 1e-8);

    // All on one row.
    pts.count = 0;
    // Setting count to zero makes Add start again from the front, so the vector is reused without
    // the earlier points.
    for (int i = 0; i < 5; ++i) pts.Add(R(i, 7.1));
    FitLineToPoints(&k, &t, pts, true);
    // With the flag set, a level row gives this small fixed slope instead of zero. The intercept
    // follows from it as (sum of y - k * sum of x) / n, where the x values 0 to 4 add up to 10.
    EXPECT_EQ(k, 9.999999999180667e-7);
    EXPECT_NEAR(t, (5 * 7.1 - k * 10) / 5, 1e-12);
    FitLineToPoints(&k, &t, pts, false);
    EXPECT_NEAR(k, 0, 1e-12);

    // All on the column x = 100.3, which does not sum to zero exactly.
    pts.count = 0;
    for (int i = 0; i < 9; ++i) pts.Add(R(100.3, 3.7 * i));
    FitLineToPoints(&k, &t, pts, false);
    // A vertical column has no finite slope, and 1e6 stands for it. The spread of x may differ
    // from zero by rounding, so an exact comparison with zero would not be enough to recognise the
    // column.
    EXPECT_EQ(k, 1000000.0);
    FitLineToPoints(&k, &t, pts, true);
    // In floating point this tangent is a huge finite number, not infinity, so the intercept below
    // can still be computed from it.
    EXPECT_EQ(k, std::tan(-M_PI / 2));
    double sx = 9 * 100.3, sy = 0;
    for (int i = 0; i < 9; ++i) sy += 3.7 * i;
    EXPECT_DOUBLE_EQ(t, (sy - k * sx) / 9);

    // Steep line x = 0.1 y + 5 regressed x on y.
    pts.count = 0;
    for (int i = 0; i < 20; ++i) pts.Add(R(0.1 * i * 10 + 5, i * 10.0));
    FitLineToPoints(&k, &t, pts, true);
    // The points are (i + 5, 10 i). Turning x = 0.1 y + 5 round gives y = 10 x - 50, which is the
    // form the function returns whichever way it regressed.
    EXPECT_NEAR(k, 10, 1e-9);
    EXPECT_NEAR(t, -50, 1e-7);

    bdvector<BD_POINT> px;
    for (int i = 0; i < 6; ++i) px.Add(P(4, i));
    FitLineToPixels(&k, &t, px, false);
    EXPECT_EQ(k, 1000000.0);
    px.count = 0;
    for (int i = 0; i < 6; ++i) px.Add(P(i, -i));
    FitLineToPixels(&k, &t, px, false);
    EXPECT_NEAR(k, -1, 1e-12);
    EXPECT_NEAR(t, 0, 1e-12);

    bdvector<BD_RPOINT> none;
    FitLineToPoints(&k, &t, none, false);
    // An empty set gives the same slope as a vertical column, with intercept 0, so the result
    // alone does not show that there were no points.
    EXPECT_EQ(k, 1000000.0);
    EXPECT_EQ(t, 0);
}
