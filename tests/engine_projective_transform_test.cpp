// Perspective transform: quadrilateral to quadrilateral, degenerate corners, far points.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "ProjectiveTransform.h"

namespace {

BD_RPOINT R(double x, double y) {
    BD_RPOINT p;
    p.x = x;
    p.y = y;
    return p;
}

// A random convex quadrilateral in cyclic order around a centre.
void RandomConvexQuad(std::mt19937& rng, BD_RPOINT q[4]) {
    std::uniform_real_distribution<double> centre(50, 900), radius(20, 300), jitter(-0.6, 0.6);
    double cx = centre(rng), cy = centre(rng);
    double start = jitter(rng) * M_PI;
    for (int k = 0; k < 4; ++k) {
        // Each step between corners is pi / 2 plus the difference of two jitters, so between about
        // 0.37 and 2.77 radians. The corners therefore keep their turning order around the centre.
        // Unequal radii can still pull one corner inwards, so callers filter the result with
        // IsConvex.
        double angle = start + k * M_PI / 2 + jitter(rng);  // gaps stay below pi
        double r = radius(rng);
        q[k] = R(cx + r * std::cos(angle), cy + r * std::sin(angle));
    }
}

// Takes the cross product of the two edges meeting at each following corner and requires one
// common sign. A zero cross product counts as negative, so a straight corner fails a quadrilateral
// with positive turns but passes one with negative turns.
bool IsConvex(const BD_RPOINT q[4]) {
    int sign = 0;
    for (int k = 0; k < 4; ++k) {
        const BD_RPOINT &a = q[k], &b = q[(k + 1) % 4], &c = q[(k + 2) % 4];
        double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        int s = cross > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return true;
}

// TransformPoint overwrites both coordinates in place and returns the new y, so the return value
// is compared with y after the call. A tol of 0 asks for an exact match.
void ExpectMaps(const CPerspectiveTransform& t, BD_RPOINT from, BD_RPOINT to, double tol) {
    double x = from.x, y = from.y;
    double ret = t.TransformPoint(&x, &y);
    EXPECT_EQ(ret, y);
    EXPECT_NEAR(x, to.x, tol);
    EXPECT_NEAR(y, to.y, tol);
}

}  // namespace

TEST(Perspective, IdentityAndSameQuad) {
    CPerspectiveTransform t;
    ExpectMaps(t, R(12.5, -3), R(12.5, -3), 0);
    const BD_RPOINT q[4] = {R(10, 20), R(200, 35), R(180, 220), R(5, 190)};
    ASSERT_TRUE(t.QuadToQuad(q, q));
    // The coefficients are defined only up to a common factor, so the diagonal ones are compared
    // after division by a33. Those expected to be zero need no such scaling.
    EXPECT_NEAR(t.a11 / t.a33, 1, 1e-12);
    EXPECT_NEAR(t.a22 / t.a33, 1, 1e-12);
    EXPECT_NEAR(t.a12, 0, 1e-12);
    EXPECT_NEAR(t.a13, 0, 1e-12);
    EXPECT_NEAR(t.a31, 0, 1e-9);
    ExpectMaps(t, R(77, 88), R(77, 88), 1e-9);
}

TEST(Perspective, UnitSquareSourceGivesDiagonalCrossing) {
    const BD_RPOINT unit[4] = {R(0, 0), R(1, 0), R(1, 1), R(0, 1)};
    const BD_RPOINT dst[4] = {R(10, 10), R(110, 20), R(130, 140), R(0, 100)};
    CPerspectiveTransform t;
    ASSERT_TRUE(t.QuadToQuad(unit, dst));
    for (int k = 0; k < 4; ++k) ExpectMaps(t, unit[k], dst[k], 1e-9);
    double c[2];
    // A perspective mapping keeps straight lines straight, so the centre of the unit square must
    // land where the destination diagonals cross, at about (55.7, 59.5). A plain average of the
    // corners would give (62.5, 67.5) instead.
    ASSERT_TRUE(IntersectPointLines(c, dst[0], dst[2], dst[1], dst[3]));
    ExpectMaps(t, R(0.5, 0.5), R(c[0], c[1]), 1e-9);
}

TEST(Perspective, ParallelogramsGiveAffineMapping) {
    // In both shapes corner 0 - corner 1 + corner 2 - corner 3 is zero, here 0 - 10 + 15 - 5 in x
    // for src. Nothing is left for the divisor terms a13 and a23, which must be exactly 0.
    const BD_RPOINT src[4] = {R(0, 0), R(10, 0), R(15, 10), R(5, 10)};
    const BD_RPOINT dst[4] = {R(100, 100), R(100, 200), R(0, 200), R(0, 100)};
    CPerspectiveTransform t;
    ASSERT_TRUE(t.QuadToQuad(src, dst));
    EXPECT_EQ(t.a13, 0);
    EXPECT_EQ(t.a23, 0);
    EXPECT_EQ(t.a33, 1);
    for (int k = 0; k < 4; ++k) ExpectMaps(t, src[k], dst[k], 1e-12);
}

TEST(Perspective, DegenerateQuadrilateralsFailCleanly) {
    const BD_RPOINT good[4] = {R(0, 0), R(10, 0), R(12, 9), R(-1, 11)};
    // Three collinear corners: S is built but singular: all coefficients 0.
    const BD_RPOINT collinear[4] = {R(0, 0), R(1, 0), R(2, 0), R(0, 1)};
    CPerspectiveTransform t;
    EXPECT_FALSE(t.QuadToQuad(collinear, good));
    // Reads the nine coefficients as one run starting at a11, so they must stay adjacent members
    // with a11 first. The pointer remains valid when t is assigned again below, since assignment
    // keeps the object in place.
    const double* c = &t.a11;
    for (int i = 0; i < 9; ++i) EXPECT_EQ(c[i], 0) << i;
    double x = 3, y = 4;
    t.TransformPoint(&x, &y);  // d = 0: the far point, no division by zero
    EXPECT_EQ(x, kFarCoordinate);
    EXPECT_EQ(y, kFarCoordinate);

    // All corners on one line: den = 0 in the first step.
    const BD_RPOINT line[4] = {R(0, 0), R(1, 1), R(3, 3), R(2, 2)};
    // Starts again from the default mapping, so the zeros checked next come from this call and not
    // from the previous failure.
    t = CPerspectiveTransform();
    EXPECT_FALSE(t.QuadToQuad(line, good));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(c[i], 0) << i;

    // A degenerate destination leaves the mapping of src onto the unit square.
    const BD_RPOINT flat[4] = {R(0, 0), R(1, 1), R(2, 2), R(5, 5)};
    // A false result does not imply zeroed coefficients: here t still maps points, but into unit
    // square coordinates, so callers have to look at the return value.
    EXPECT_FALSE(t.QuadToQuad(good, flat));
    const BD_RPOINT unit[4] = {R(0, 0), R(1, 0), R(1, 1), R(0, 1)};
    for (int k = 0; k < 4; ++k) ExpectMaps(t, good[k], unit[k], 1e-12);
}

TEST(Perspective, PointsSentToInfinityBecomeFar) {
    CPerspectiveTransform t;
    t.a13 = 1;
    t.a33 = -5;  // d = x - 5
    double x = 5, y = 1;
    t.TransformPoint(&x, &y);
    EXPECT_EQ(x, kFarCoordinate);
    EXPECT_EQ(y, kFarCoordinate);
    // One unit past the vanishing line d is 6 - 5 = 1, so the default coefficients give back x =
    // 6.
    x = 6;
    y = 1;
    t.TransformPoint(&x, &y);
    EXPECT_DOUBLE_EQ(x, 6);
}

TEST(Perspective, RandomConvexQuadsMapCornersAndInvert) {
    std::mt19937 rng(99);
    int built = 0;
    for (int trial = 0; trial < 500; ++trial) {
        BD_RPOINT src[4], dst[4];
        RandomConvexQuad(rng, src);
        RandomConvexQuad(rng, dst);
        if (!IsConvex(src) || !IsConvex(dst)) continue;
        ++built;
        CPerspectiveTransform forward, reverse;
        ASSERT_TRUE(forward.QuadToQuad(src, dst));
        ASSERT_TRUE(reverse.QuadToQuad(dst, src));
        for (int k = 0; k < 4; ++k) ExpectMaps(forward, src[k], dst[k], 1e-9);
        std::uniform_real_distribution<double> w(0, 1);
        for (int k = 0; k < 5; ++k) {
            // A point inside src: a convex mix of its corners.
            double u = w(rng), v = w(rng);
            // The four weights are not negative and sum to 1, for example 0.25 each at u = v =
            // 0.5, which keeps p within the convex source, away from the line sent to infinity.
            BD_RPOINT p = R((1 - u) * (1 - v) * src[0].x + u * (1 - v) * src[1].x + u * v * src[2].x +
                                (1 - u) * v * src[3].x,
                            (1 - u) * (1 - v) * src[0].y + u * (1 - v) * src[1].y + u * v * src[2].y +
                                (1 - u) * v * src[3].y);
            double x = p.x, y = p.y;
            forward.TransformPoint(&x, &y);
            reverse.TransformPoint(&x, &y);
            // Two mappings of points up to 1200 pixels out: a few units in the 13th digit.
            EXPECT_NEAR(x, p.x, 1e-8);
            EXPECT_NEAR(y, p.y, 1e-8);
        }
    }
    // Trials with a quadrilateral that is not convex are skipped, so this makes sure that enough
    // of the 500 were really tested.
    EXPECT_GT(built, 300);
}
