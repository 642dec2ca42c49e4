// Plane geometry: points, lines in general form, and the records built from them, with
// the free functions every decoder uses to join, cross, measure and fit lines.
//
// Image coordinates: x grows to the right, y downward; a slope is dy/dx. Vertical and
// horizontal lines are carried by the sentinel slopes each function names (1000000,
// 10000, 1e-5, 1e-6), since results are rounded to pixels afterwards.
//
// Where it lives:
//   Geometry.h    records, RoundToInt, DegToRad
//   Geometry.cpp  line records, angles, intersections, points at a distance,
//                 containment, least-squares fits
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>

#include "Containers.h"

struct BD_POINT {
    int x = 0;
    int y = 0;
};

struct BD_RPOINT {
    double x = 0;
    double y = 0;
};

// The line a x + b y + c = 0 with its direction.
struct LINEGENERALDESCR {
    double a = 0;
    double b = 0;
    double c = 0;
    double angleDeg = 0;
    double angleRad = 0;
    double sinAngle = 0;
    double cosAngle = 0;

    // The line through P and Q, normalised ((a, b) a unit normal, c <= 0), with its
    // angles; returns angleRad. P = Q gives a = b = c = 0 and the vertical angles.
    double FromPoints(BD_RPOINT P, BD_RPOINT Q);
    // The line through P with slope k, normalised, with its angles.
    void FromPixelSlope(BD_POINT P, double k);
    // A copy of ref moved through P (c not normalised), angles recomputed.
    void ParallelThroughPoint(BD_RPOINT P, const LINEGENERALDESCR& ref);
    // The perpendicular to ref through P; sinAngle and cosAngle are left as they were.
    void PerpendicularThroughPoint(BD_RPOINT P, const LINEGENERALDESCR& ref);
    // Scales (a, b, c) to a unit normal with c <= 0; angles untouched. A zero normal is left.
    void Normalize();
    // |a x + b y + c|: the distance when the line is normalised.
    double DistanceToPixel(BD_POINT P) const;
    double DistanceToPoint(BD_RPOINT P) const;
};

// A seed for edge tracing: the pixel, its polarity and the expected line through it.
struct EDGEPOINT {
    unsigned char polarity = 0;
    BD_POINT point;
    int scanPos = 0;
    LINEGENERALDESCR line;
};

// A traced and fitted edge segment.
struct EDGEDESCR2D {
    BD_RPOINT start;
    BD_RPOINT end;
    double length = 0;
    LINEGENERALDESCR line;
    unsigned char polarity = 0;
};

struct BD_DM_REGION;  // DmRegion.h

// The point the crossings of parallel lines report: far outside any image.
constexpr int kFarCoordinate = 1000000;

// The integral part of v (toward zero), plus 1 when the fractional part is 0.5 or more:
// 2.5 gives 3, -2.5 gives -2, -0.7 gives 0. Values beyond the int range saturate to
// INT_MAX or INT_MIN; NaN gives INT_MIN, which every image range test refuses.
inline int RoundToInt(double v) {
    if (std::isnan(v)) return INT_MIN;
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    double whole = std::trunc(v);
    if (v - whole >= 0.5) whole += 1.0;
    return static_cast<int>(whole);
}

// The same rule kept in double, for values that may leave the int range.
inline double RoundToWhole(double v) {
    double whole = std::trunc(v);
    if (v - whole >= 0.5) whole += 1.0;
    return whole;
}

// Truncation toward zero with the same saturation as RoundToInt.
inline int TruncToInt(double v) {
    if (std::isnan(v)) return INT_MIN;
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return static_cast<int>(v);
}

// A point that can be rounded safely: finite and not absurdly far outside any image.
inline bool IsUsablePoint(double x, double y) {
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) < 1e7 && std::fabs(y) < 1e7;
}

inline double DegToRad(double degrees) { return degrees * M_PI / 180.0; }

// Euclidean distance of two points, and the cross product u.x v.y - u.y v.x.
inline double PointDistance(BD_RPOINT P, BD_RPOINT Q) { return std::hypot(P.x - Q.x, P.y - Q.y); }
inline double CrossProduct(BD_RPOINT u, BD_RPOINT v) { return u.x * v.y - u.y * v.x; }

// The line L with d added to its c (moved by d along its normal when L is normalised).
inline LINEGENERALDESCR ShiftedLine(const LINEGENERALDESCR& L, double d) {
    LINEGENERALDESCR moved = L;
    moved.c += d;
    return moved;
}

// Angles and lengths
double LineAngleDegPixels(BD_POINT P, BD_POINT Q);         // (-90, 90], 90 for P.x = Q.x
double LineAngleDegPoints(BD_RPOINT P, BD_RPOINT Q);
double LineAngle180Points(BD_RPOINT P, BD_RPOINT Q);       // [0, 180)
double LineAngleRadPixels(BD_POINT P, BD_POINT Q);         // pi/2 for P.x = Q.x
double DirectionAngle(BD_RPOINT P, BD_RPOINT Q);           // direction P to Q in (0, 2 pi]
// Acceptance tests of the edge tracer: the angles differ by less than 9 degrees (or lie
// within 9 of 180 apart); the angles differ by more than 76 and less than 104 degrees.
bool IsNearParallel(const LINEGENERALDESCR* L1, const LINEGENERALDESCR* L2);
bool IsNearPerpendicular(const LINEGENERALDESCR* L1, const LINEGENERALDESCR* L2);
// f = |cos t| when |tan t| < 1, else |sin t|: the projection factor on the nearer axis.
double DivideByAxisCosDeg(double* length, double tDeg);    // *length /= f; returns f
double SlantLengthDeg(double a, double tDeg);              // a / f
double DivideByAxisCos(double* length, double tRad);       // *length /= f; returns f
double MultiplyByAxisCos(double* length, double tRad);     // *length *= f; returns f

// Intersections and projections
// Crossing of line P1P2 with line Q1Q2; intercepts rounded before solving. False for
// parallel lines (out untouched). out may be null.
bool IntersectPixelLines(BD_POINT* out, BD_POINT P1, BD_POINT P2, BD_POINT Q1, BD_POINT Q2);
// The same in real arithmetic; false for parallel lines. out may be null.
bool IntersectPointLines(double out[2], BD_RPOINT P1, BD_RPOINT P2, BD_RPOINT Q1, BD_RPOINT Q2);
// IntersectPointLines, and false unless the crossing lies within the closed ranges of
// both segments; out is written only on success. out may be null.
bool IntersectPointSegments(double out[2], BD_RPOINT P1, BD_RPOINT P2, BD_RPOINT Q1, BD_RPOINT Q2);
// Crossing of two general-form lines, rounded. Parallel lines give the far point
// (kFarCoordinate, kFarCoordinate) and false.
bool IntersectGeneralLines(BD_POINT* out, const LINEGENERALDESCR& L1, const LINEGENERALDESCR& L2);
// The same crossing unrounded. Parallel lines give the far point and false.
bool IntersectGeneralLinesReal(BD_RPOINT* out, const LINEGENERALDESCR& L1, const LINEGENERALDESCR& L2);
// The unrounded crossing when the lines meet in a finite point; else false and out
// untouched.
bool IntersectGeneralLinesFinite(BD_RPOINT* out, const LINEGENERALDESCR& L1, const LINEGENERALDESCR& L2);
// Lines {rho, theta in whole degrees}: x cos(theta) + y sin(theta) = rho. Parallel lines
// give the far point and false.
bool IntersectPolarLines(BD_POINT* out, const int L1[2], const int L2[2]);
// Orthogonal projection of P onto L (L need not be normalised).
void FootOfPerpendicular(double out[2], const LINEGENERALDESCR& L, BD_RPOINT P);
// P projected onto L, rounded.
void ProjectPixelOntoLine(BD_POINT* out, const LINEGENERALDESCR& L, BD_POINT P);
// Crossing of line RS with the line through P perpendicular to PQ; the far point when
// they are parallel.
BD_POINT PerpendicularCrossing(BD_POINT P, BD_POINT Q, BD_POINT R, BD_POINT S);
double PerpendicularCrossingDistance(BD_POINT P, BD_POINT Q, BD_POINT R, BD_POINT S);
// The smallest PerpendicularCrossingDistance over the pairings (A0 A1, B0 B1),
// (A0 A1, B2 B3), (A2 A3, B0 B1), (A2 A3, B2 B3).
double MinPairedDistance(const BD_POINT A[4], const BD_POINT B[4]);
// R projected onto the line through P perpendicular to PQ; P itself when P = Q.
BD_POINT FootOfPerpendicularPixel(BD_POINT P, BD_POINT Q, BD_POINT R);
// Crossing of the diagonals 1-2 and 3-0; the far point when they are parallel.
BD_POINT QuadCentre(const BD_POINT quad[4]);
// R.end2 = side2 crossed with L0; R.end1 = side1 crossed with L1 when those two meet at
// 76 to 104 degrees. Unrounded.
void IntersectFinderLines(BD_DM_REGION* R, const LINEGENERALDESCR& L0, const LINEGENERALDESCR& L1);

// Points at a distance
// The point at signed distance dist from B on the perpendicular to AB through B.
void PerpendicularPoint(double* x, double* y, BD_RPOINT A, BD_RPOINT B, double dist);
// PerpendicularPoint on the side where the cross product with AB is negative.
void PerpendicularPointNeg(double* x, double* y, BD_RPOINT A, BD_RPOINT B, double dist);
// PerpendicularPoint truncated toward zero, and its one-sided forms.
void PerpendicularPixel(int* x, int* y, BD_RPOINT A, BD_RPOINT B, int dist);
void PerpendicularPixelNeg(int* x, int* y, BD_RPOINT A, BD_RPOINT B, int dist);
void PerpendicularPixelPos(int* x, int* y, BD_RPOINT A, BD_RPOINT B, int dist);
// The point on line QP at distance d from P on the far side from Q; P itself when P = Q.
void PointBeyond(double out[2], BD_RPOINT P, BD_RPOINT Q, int d);
void PointBeyondPixel(BD_POINT* out, BD_RPOINT P, BD_RPOINT Q, int d);
// origin moved by dist |cos| along x and dist |sin| along y of L, with the given signs.
void OffsetPointFromLine(double out[2], BD_RPOINT origin, bool xPositive, bool yPositive, const LINEGENERALDESCR& L,
                         double dist);
// Whether P1 shifted by d in x (and in y) stays within the closed range up to P2.
void IsShiftedPointInRange(bool* inX, bool* inY, BD_RPOINT P1, BD_RPOINT P2, double d);
void OrderMinMax(double* lo, double* hi, double a, double b);

// Containment
// Even-odd test against the outline c0, c2, c3, c1.
bool IsPixelInQuad(BD_POINT P, BD_POINT c0, BD_POINT c1, BD_POINT c2, BD_POINT c3);
bool QuadsOverlapByCentre(const BD_POINT A[4], const BD_POINT B[4]);
bool IsPointNearSegment(BD_RPOINT P, const EDGEDESCR2D& seg, int tol);

// Least-squares lines y = slope x + intercept; xOnY regresses x on y (steep edges).
void FitLineToPoints(double* slope, double* intercept, const bdvector<BD_RPOINT>& points, bool xOnY);
void FitLineToPixels(double* slope, double* intercept, const bdvector<BD_POINT>& points, bool xOnY);
