// Line records, angles, intersections, points at a distance, containment and fits.
#include "Geometry.h"

#include <cmath>

#include "DmRegion.h"

namespace {

// Computes angles, distances, crossings, offsets, containment and fits for lines held either as
// general records a x + b y + c = 0 or as slopes taken from two points. General records cope with
// any direction, while the slope forms replace an infinite slope by a large finite one. No state
// is kept between calls: results go to the record, the return value or out parameters, and most
// pixel forms solve in double before rounding. Parallel lines are reported by false, by the far
// point or by both, so callers must check before using a crossing.
constexpr double kRadToDeg = 180.0 / M_PI;

// Sets the angles of a line from its a and b: exactly 90 degrees when b = 0.
void SetAngles(LINEGENERALDESCR* L) {
    if (L->b == 0) {
        L->angleDeg = 90.0;
        L->angleRad = M_PI / 2;
        return;
    }
    // The slope dy/dx is -a / b, so a = -1, b = 1 gives 45 degrees. Negating both leaves the angle
    // alone, hence the call may come before or after Normalize. sinAngle and cosAngle are not
    // updated.
    L->angleRad = std::atan(-L->a / L->b);
    L->angleDeg = L->angleRad * kRadToDeg;
}

// The projection factor of direction t on the nearer image axis.
double AxisFactor(double tRad) {
    // Taking the larger of |cos| and |sin| keeps the factor at about 0.707 or more, so callers can
    // divide by it. At 60 degrees the tangent is 1.73 and the sine, 0.866, is used.
    return std::fabs(std::tan(tRad)) < 1 ? std::fabs(std::cos(tRad)) : std::fabs(std::sin(tRad));
}

}  // namespace

// ---- Line records -------------------------------------------------------------------

double LINEGENERALDESCR::FromPoints(BD_RPOINT P, BD_RPOINT Q) {
    // P = (0, 2) and Q = (4, 2) give (0, 4, -8), normalised to (0, 1, -2), which is y = 2.
    // Swapping P and Q negates all three, and Normalize undoes that unless the line passes through
    // the origin.
    a = P.y - Q.y;
    b = Q.x - P.x;
    c = P.x * Q.y - P.y * Q.x;
    Normalize();
    SetAngles(this);
    return angleRad;
}

void LINEGENERALDESCR::FromPixelSlope(BD_POINT P, double k) {
    // This is y = k (x - P.x) + P.y with everything moved to one side. k must be finite, so a
    // vertical line cannot be described exactly.
    a = -k;
    b = 1;
    c = k * P.x - P.y;
    Normalize();
    SetAngles(this);
}

void LINEGENERALDESCR::ParallelThroughPoint(BD_RPOINT P, const LINEGENERALDESCR& ref) {
    *this = ref;
    // Keeping the normal and solving for c puts P on the line. c may come out positive, so code
    // that relies on c <= 0 must call Normalize afterwards.
    c = -a * P.x - b * P.y;
    SetAngles(this);
}

void LINEGENERALDESCR::PerpendicularThroughPoint(BD_RPOINT P, const LINEGENERALDESCR& ref) {
    // Both values are read before a or b is written, so ref may be this same record.
    double na = -ref.b;
    double nb = ref.a;
    a = na;
    b = nb;
    c = -a * P.x - b * P.y;
    SetAngles(this);
}

void LINEGENERALDESCR::Normalize() {
    double norm = std::sqrt(a * a + b * b);
    if (norm == 0) return;
    double s = 1.0 / norm;
    // The sign folded into the scale picks one of the two opposite normals: (3, 4, 10) becomes
    // (-0.6, -0.8, -2).
    if (c > 0) s = -s;
    a *= s;
    b *= s;
    c *= s;
}

double LINEGENERALDESCR::DistanceToPixel(BD_POINT P) const { return std::fabs(a * P.x + b * P.y + c); }

double LINEGENERALDESCR::DistanceToPoint(BD_RPOINT P) const { return std::fabs(a * P.x + b * P.y + c); }

// ---- Angles and lengths ---------------------------------------------------------------

double LineAngleDegPixels(BD_POINT P, BD_POINT Q) {
    if (P.x == Q.x) return 90.0;
    // The casts make the differences in double, so distant int coordinates cannot overflow.
    return std::atan((double(P.y) - Q.y) / (double(P.x) - Q.x)) * kRadToDeg;
}

double LineAngleDegPoints(BD_RPOINT P, BD_RPOINT Q) {
    if (P.x == Q.x) return 90.0;
    return std::atan((P.y - Q.y) / (P.x - Q.x)) * kRadToDeg;
}

double LineAngle180Points(BD_RPOINT P, BD_RPOINT Q) {
    double t = LineAngleDegPoints(P, Q);
    // Adding a half turn names the same undirected line: -45 becomes 135.
    return t < 0 ? t + 180.0 : t;
}

double LineAngleRadPixels(BD_POINT P, BD_POINT Q) {
    if (P.x == Q.x) return M_PI / 2;
    return std::atan((double(P.y) - Q.y) / (double(P.x) - Q.x));
}

double DirectionAngle(BD_RPOINT P, BD_RPOINT Q) {
    // Coincident points also end here and get 3 pi / 2.
    if (P.x == Q.x) return Q.y > P.y ? M_PI / 2 : 3 * M_PI / 2;
    double t = std::atan((P.y - Q.y) / (P.x - Q.x));
    // The arctangent covers only directions with Q to the right of P. From (0, 0) to (-1, -1) it
    // gives pi / 4, and the half turn makes that 5 pi / 4.
    if (P.x > Q.x) return t + M_PI;
    return t > 0 ? t : t + 2 * M_PI;
}

bool IsNearParallel(const LINEGENERALDESCR* L1, const LINEGENERALDESCR* L2) {
    double d = std::fabs(L1->angleDeg - L2->angleDeg);
    // Steep lines on either side of vertical have angles of opposite sign: 88 and -87 differ by
    // 175, yet the lines are only 5 degrees apart.
    return d < 9 || std::fabs(d - 180) < 9;
}

bool IsNearPerpendicular(const LINEGENERALDESCR* L1, const LINEGENERALDESCR* L2) {
    double d = std::fabs(L1->angleDeg - L2->angleDeg);
    return d > 76 && d < 104;
}

double DivideByAxisCosDeg(double* length, double tDeg) { return DivideByAxisCos(length, DegToRad(tDeg)); }

// Turns an extent along the nearer axis into a length along the line: 10 at 60 degrees becomes 10
// / 0.866 = 11.55.
double SlantLengthDeg(double a, double tDeg) { return a / AxisFactor(DegToRad(tDeg)); }

double DivideByAxisCos(double* length, double tRad) {
    double f = AxisFactor(tRad);
    *length /= f;
    return f;
}

double MultiplyByAxisCos(double* length, double tRad) {
    double f = AxisFactor(tRad);
    *length *= f;
    return f;
}

// ---- Intersections and projections ----------------------------------------------------

bool IntersectPixelLines(BD_POINT* out, BD_POINT P1, BD_POINT P2, BD_POINT Q1, BD_POINT Q2) {
    bool vertical1 = P1.x == P2.x;
    bool vertical2 = Q1.x == Q2.x;
    if (vertical1 && vertical2) return false;
    double k1 = vertical1 ? 1000000.0 : (double(P1.y) - P2.y) / (double(P1.x) - P2.x);
    double k2 = vertical2 ? 1000000.0 : (double(Q1.y) - Q2.y) / (double(Q1.x) - Q2.x);
    // Only exactly equal slopes count as parallel, so nearly parallel lines still give a crossing,
    // possibly far away.
    if (k1 == k2) return false;
    // The intercepts are rounded but kept in double: with the vertical sentinel slope
    // they leave the int range from x = 2148 on.
    double t1 = RoundToWhole(P1.y - k1 * P1.x);
    double t2 = RoundToWhole(Q1.y - k2 * Q1.x);
    if (out) {
        // Setting k1 x + t1 equal to k2 x + t2 gives x. For y = x and y = -x + 4 the result is 4 /
        // 2 = 2 for both coordinates.
        out->x = RoundToInt((t2 - t1) / (k1 - k2));
        out->y = RoundToInt((t2 * k1 - t1 * k2) / (k1 - k2));
    }
    return true;
}

bool IntersectPointLines(double out[2], BD_RPOINT P1, BD_RPOINT P2, BD_RPOINT Q1, BD_RPOINT Q2) {
    bool vertical1 = P1.x == P2.x;
    bool vertical2 = Q1.x == Q2.x;
    if (vertical1 && vertical2) return false;
    double k1 = vertical1 ? 1000000.0 : (P1.y - P2.y) / (P1.x - P2.x);
    double k2 = vertical2 ? 1000000.0 : (Q1.y - Q2.y) / (Q1.x - Q2.x);
    if (k1 == k2) return false;
    double t1 = P1.y - k1 * P1.x;
    double t2 = Q1.y - k2 * Q1.x;
    double x = (t2 - t1) / (k1 - k2);
    double y = (t2 * k1 - t1 * k2) / (k1 - k2);
    // A vertical or horizontal line gives its own coordinate exactly, so that the
    // crossing lies on a vertical or horizontal segment and passes its range test.
    if (vertical1) {
        x = P1.x;
        // The other line cannot be vertical here, because two verticals have already returned, so
        // k2 is a real slope.
        y = k2 * x + t2;
    } else if (vertical2) {
        x = Q1.x;
        y = k1 * x + t1;
    }
    // These run after the vertical cases so that a horizontal line has the last word on y.
    if (P1.y == P2.y) y = P1.y;
    if (Q1.y == Q2.y) y = Q1.y;
    if (out) {
        out[0] = x;
        out[1] = y;
    }
    return true;
}

bool IntersectPointSegments(double out[2], BD_RPOINT P1, BD_RPOINT P2, BD_RPOINT Q1, BD_RPOINT Q2) {
    double c[2];
    if (!IntersectPointLines(c, P1, P2, Q1, Q2)) return false;
    // The segment ends may come in either order, and touching an end counts. On a vertical segment
    // the x range has no width, so the test passes only because IntersectPointLines hands back
    // that x exactly.
    auto within = [](double v, double e1, double e2) {
        return v >= std::fmin(e1, e2) && v <= std::fmax(e1, e2);
    };
    if (!within(c[0], P1.x, P2.x) || !within(c[1], P1.y, P2.y)) return false;
    if (!within(c[0], Q1.x, Q2.x) || !within(c[1], Q1.y, Q2.y)) return false;
    if (out) {
        out[0] = c[0];
        out[1] = c[1];
    }
    return true;
}

bool IntersectGeneralLinesReal(BD_RPOINT* out, const LINEGENERALDESCR& L1, const LINEGENERALDESCR& L2) {
    double den = L1.a * L2.b - L2.a * L1.b;
    // For normalised lines the determinant is, up to sign, the sine of the angle between them.
    // Normals that make it NaN or infinite are treated as parallel.
    if (den == 0 || !std::isfinite(den)) {
        out->x = kFarCoordinate;
        out->y = kFarCoordinate;
        return false;
    }
    // Cramer's rule: x = 2 as (1, 0, -2) and y = 3 as (0, 1, -3) give den = 1 and the point (2,
    // 3).
    out->x = (L1.b * L2.c - L2.b * L1.c) / den;
    out->y = (L2.a * L1.c - L1.a * L2.c) / den;
    return true;
}

bool IntersectGeneralLines(BD_POINT* out, const LINEGENERALDESCR& L1, const LINEGENERALDESCR& L2) {
    BD_RPOINT p;
    bool crossed = IntersectGeneralLinesReal(&p, L1, L2);
    // The far coordinate is whole and survives rounding, so failure needs no branch of its own.
    out->x = RoundToInt(p.x);
    out->y = RoundToInt(p.y);
    return crossed;
}

bool IntersectPolarLines(BD_POINT* out, const int L1[2], const int L2[2]) {
    // Lines whose whole-degree angles differ by a multiple of 180 are parallel; the test
    // is made on the integers since sin(180 degrees) is not exactly 0 in double.
    if ((static_cast<long long>(L1[1]) - L2[1]) % 180 == 0) {
        out->x = kFarCoordinate;
        out->y = kFarCoordinate;
        return false;
    }
    double t1 = DegToRad(L1[1]);
    double t2 = DegToRad(L2[1]);
    double s1 = std::sin(t1), c1 = std::cos(t1);
    double s2 = std::sin(t2), c2 = std::cos(t2);
    double rho1 = L1[0], rho2 = L2[0];
    // The two denominators are the same sine with opposite signs. {5, 0} and {7, 90} give x = -5 /
    // -1 = 5 and y = 7 / 1 = 7.
    out->x = RoundToInt((rho2 * s1 - rho1 * s2) / (s1 * c2 - s2 * c1));
    out->y = RoundToInt((rho2 * c1 - rho1 * c2) / (s2 * c1 - s1 * c2));
    return true;
}

void FootOfPerpendicular(double out[2], const LINEGENERALDESCR& L, BD_RPOINT P) {
    double n = L.a * L.a + L.b * L.b;
    if (n == 0) {
        out[0] = P.x;
        out[1] = P.y;
        return;
    }
    // e is constant along the perpendicular through P. Dividing by n is what admits lines that are
    // not normalised. For y = 2 as (0, 1, -2) and P = (5, 9), e is 5 and the foot is (5, 2).
    double e = L.b * P.x - L.a * P.y;
    out[0] = (L.b * e - L.a * L.c) / n;
    out[1] = -(L.a * e + L.b * L.c) / n;
}

void ProjectPixelOntoLine(BD_POINT* out, const LINEGENERALDESCR& L, BD_POINT P) {
    LINEGENERALDESCR perpendicular;
    // The turned normal makes the determinant a a + b b, so a finite line fails only when its
    // normal is zero. Then out is the far point, whereas FootOfPerpendicular returns P.
    perpendicular.a = -L.b;
    perpendicular.b = L.a;
    perpendicular.c = L.b * P.x - L.a * P.y;
    IntersectGeneralLines(out, L, perpendicular);
}

BD_POINT PerpendicularCrossing(BD_POINT P, BD_POINT Q, BD_POINT R, BD_POINT S) {
    // s is the negative reciprocal of the slope of PQ: (0, 0) to (4, 2) has slope 0.5 and gives
    // -2. A horizontal PQ needs the sentinel, and P = Q is treated the same way.
    double s = P.y == Q.y ? 1000000.0 : (double(Q.x) - P.x) / (double(P.y) - Q.y);
    double f = P.y - s * P.x;
    double d = R.x == S.x ? 1000000.0 : (double(R.y) - S.y) / (double(R.x) - S.x);
    double e = S.y - d * S.x;
    BD_POINT out;
    if (d == s) {
        out.x = kFarCoordinate;
        out.y = kFarCoordinate;
        return out;
    }
    out.x = RoundToInt((e - f) / (s - d));
    out.y = RoundToInt((s * e - d * f) / (s - d));
    return out;
}

double PerpendicularCrossingDistance(BD_POINT P, BD_POINT Q, BD_POINT R, BD_POINT S) {
    BD_POINT c = PerpendicularCrossing(P, Q, R, S);
    // When the lines are parallel the far point yields a distance of over a million for ordinary
    // pixels, so MinPairedDistance prefers a real crossing nearby.
    double dx = double(c.x) - double(P.x);
    double dy = double(c.y) - double(P.y);
    return std::sqrt(dx * dx + dy * dy);
}

double MinPairedDistance(const BD_POINT A[4], const BD_POINT B[4]) {
    const double d[4] = {PerpendicularCrossingDistance(A[0], A[1], B[0], B[1]),
                         PerpendicularCrossingDistance(A[0], A[1], B[2], B[3]),
                         PerpendicularCrossingDistance(A[2], A[3], B[0], B[1]),
                         PerpendicularCrossingDistance(A[2], A[3], B[2], B[3])};
    double best = 3.4e38;
    for (double v : d) {
        if (std::isnan(v)) continue;
        if (v < best) best = v;
    }
    return best;
}

BD_POINT FootOfPerpendicularPixel(BD_POINT P, BD_POINT Q, BD_POINT R) {
    // c1 is the slope of the line projected onto, and c2 that of PQ carried through R. A vertical
    // PQ makes c1 zero, which is why its reciprocal is replaced by the sentinel.
    double c1 = P.y == Q.y ? 1000000.0 : (double(Q.x) - P.x) / (double(P.y) - Q.y);
    double c2 = P.x == Q.x ? 1000000.0 : -1.0 / c1;
    if (c1 == c2) return P;  // P = Q: there is no line to project onto
    double d1 = P.y - c1 * P.x;
    double d2 = R.y - c2 * R.x;
    BD_POINT out;
    out.x = RoundToInt((d2 - d1) / (c1 - c2));
    out.y = RoundToInt((c1 * d2 - c2 * d1) / (c1 - c2));
    return out;
}

BD_POINT QuadCentre(const BD_POINT quad[4]) {
    const BD_POINT& p0 = quad[0];
    const BD_POINT& p1 = quad[1];
    const BD_POINT& p2 = quad[2];
    const BD_POINT& p3 = quad[3];
    // Corners 0 and 3 are opposite, as are 1 and 2. For (0, 0), (4, 0), (0, 4), (4, 4) the slopes
    // are -1 and 1 and the centre is (2, 2).
    double k1 = p2.x == p1.x ? 10000.0 : (double(p2.y) - p1.y) / (double(p2.x) - p1.x);
    double k2 = p0.x == p3.x ? 10000.0 : (double(p0.y) - p3.y) / (double(p0.x) - p3.x);
    BD_POINT out;
    if (k1 == k2) {
        out.x = kFarCoordinate;
        out.y = kFarCoordinate;
        return out;
    }
    double t1 = p1.y - k1 * p1.x;
    double t2 = p3.y - k2 * p3.x;
    out.x = RoundToInt((t2 - t1) / (k1 - k2));
    out.y = RoundToInt((t2 * k1 - t1 * k2) / (k1 - k2));
    return out;
}

void IntersectFinderLines(BD_DM_REGION* R, const LINEGENERALDESCR& L0, const LINEGENERALDESCR& L1) {
    // end2 is always overwritten, with the far point if the lines are parallel. end1 keeps its old
    // value when the angle test fails, and that test needs angleDeg to be current in both lines.
    IntersectGeneralLinesReal(&R->end2, R->side2.line, L0);
    double d = std::fabs(R->side1.line.angleDeg - L1.angleDeg);
    if (d > 76 && d < 104) IntersectGeneralLinesReal(&R->end1, R->side1.line, L1);
}

// ---- Points at a distance -------------------------------------------------------------

void PerpendicularPoint(double* x, double* y, BD_RPOINT A, BD_RPOINT B, double dist) {
    double k;
    double m;  // slope of the perpendicular
    if (A.x == B.x) {
        // Each sentinel slope is paired with its negative reciprocal, so the lines stay
        // perpendicular and k - m cannot be zero.
        k = 1000000.0;
        m = -1e-6;
    } else {
        k = (B.y - A.y) / (B.x - A.x);
        if (k == 0) {
            k = 1e-6;
            m = -1000000.0;
        } else {
            m = -1.0 / k;
        }
    }
    // The parallel to AB shifted by dist sqrt(1 + k^2) in its intercept, crossed with the
    // perpendicular through B. y is taken from the flatter of the two lines.
    double t = B.y - k * B.x + dist * std::sqrt(1 + k * k);
    double u = B.y - m * B.x;
    double px = (u - t) / (k - m);
    *x = px;
    *y = std::fabs(k) <= 1 ? k * px + t : m * px + u;
}

namespace {

// Since y grows downward, a positive value means right of the way from A to B on screen: (0, 0),
// (4, 0) and the point (4, 3) give 12.
double Cross(BD_RPOINT A, BD_RPOINT B, double x, double y) {
    return (B.x - A.x) * (y - A.y) - (B.y - A.y) * (x - A.x);
}

}  // namespace

void PerpendicularPointNeg(double* x, double* y, BD_RPOINT A, BD_RPOINT B, double dist) {
    PerpendicularPoint(x, y, A, B, dist);
    // One side is tried and the other taken if the sign is wrong, so the sign of dist does not
    // matter. A value of exactly 0 also switches.
    if (Cross(A, B, *x, *y) < 0) return;
    PerpendicularPoint(x, y, A, B, -dist);
}

void PerpendicularPixel(int* x, int* y, BD_RPOINT A, BD_RPOINT B, int dist) {
    double px, py;
    PerpendicularPoint(&px, &py, A, B, dist);
    *x = TruncToInt(px);
    *y = TruncToInt(py);
}

void PerpendicularPixelNeg(int* x, int* y, BD_RPOINT A, BD_RPOINT B, int dist) {
    PerpendicularPixel(x, y, A, B, dist);
    // The side is judged on the truncated pixel, which may have landed on AB itself. That zero
    // switches sides here but is accepted by PerpendicularPixelPos.
    if (Cross(A, B, *x, *y) < 0) return;
    PerpendicularPixel(x, y, A, B, -dist);
}

void PerpendicularPixelPos(int* x, int* y, BD_RPOINT A, BD_RPOINT B, int dist) {
    PerpendicularPixel(x, y, A, B, dist);
    if (Cross(A, B, *x, *y) >= 0) return;
    PerpendicularPixel(x, y, A, B, -dist);
}

void PointBeyond(double out[2], BD_RPOINT P, BD_RPOINT Q, int d) {
    double dx = P.x - Q.x;
    double dy = P.y - Q.y;
    double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0) {  // no direction: stay at P
        out[0] = P.x;
        out[1] = P.y;
        return;
    }
    double k = P.x == Q.x ? 10000.0 : (Q.y - P.y) / (Q.x - P.x);
    if (k == 0) k = 1e-5;
    double t = P.y - k * P.x;
    // Stepping along the axis the line follows more closely keeps errors small in the other
    // coordinate. With P = (3, 4), Q = (0, 0), d = 5 the step in y is 5 * 4 / 5 = 4, giving (6,
    // 8).
    if (P.x != Q.x && std::fabs(k) < 1) {
        double step = d * std::fabs(dx) / length;
        double x = P.x < Q.x ? P.x - step : P.x + step;
        out[0] = x;
        out[1] = k * x + t;
    } else {
        double step = d * std::fabs(dy) / length;
        double y = P.y < Q.y ? P.y - step : P.y + step;
        out[0] = (y - t) / k;
        out[1] = y;
    }
}

void PointBeyondPixel(BD_POINT* out, BD_RPOINT P, BD_RPOINT Q, int d) {
    double p[2];
    PointBeyond(p, P, Q, d);
    out->x = RoundToInt(p[0]);
    out->y = RoundToInt(p[1]);
}

void OffsetPointFromLine(double out[2], BD_RPOINT origin, bool xPositive, bool yPositive, const LINEGENERALDESCR& L,
                         double dist) {
    // The flags alone choose the direction. The caller must have filled cosAngle and sinAngle:
    // with both at their default 0 the point stays at origin.
    out[0] = origin.x + (xPositive ? 1 : -1) * std::fabs(L.cosAngle) * dist;
    out[1] = origin.y + (yPositive ? 1 : -1) * std::fabs(L.sinAngle) * dist;
}

void IsShiftedPointInRange(bool* inX, bool* inY, BD_RPOINT P1, BD_RPOINT P2, double d) {
    // d may be negative. Where P1 and P2 share a coordinate, only a shift of 0 stays in range.
    double x = P1.x + d;
    double y = P1.y + d;
    *inX = x >= std::fmin(P1.x, P2.x) && x <= std::fmax(P1.x, P2.x);
    *inY = y >= std::fmin(P1.y, P2.y) && y <= std::fmax(P1.y, P2.y);
}

void OrderMinMax(double* lo, double* hi, double a, double b) {
    if (a <= b) {
        *lo = a;
        *hi = b;
    } else {
        *lo = b;
        *hi = a;
    }
}

// ---- Containment ------------------------------------------------------------------------

bool IsPixelInQuad(BD_POINT P, BD_POINT c0, BD_POINT c1, BD_POINT c2, BD_POINT c3) {
    // Taking the corners as 0, 2, 3, 1 walks round the edge, while 0, 1, 2, 3 would cross itself.
    const BD_POINT outline[4] = {c0, c2, c3, c1};
    bool inside = false;
    for (int i = 0; i < 4; ++i) {
        const BD_POINT& u = outline[i];
        const BD_POINT& v = outline[(i + 1) % 4];
        // Counting an end as above only when its y is strictly greater makes a shared corner count
        // once. It also skips horizontal edges, which would divide by zero below.
        if ((u.y > P.y) == (v.y > P.y)) continue;
        double x = u.x + double(P.y - double(u.y)) * (double(v.x) - u.x) / (double(v.y) - u.y);
        if (P.x > x) inside = !inside;
    }
    return inside;
}

bool QuadsOverlapByCentre(const BD_POINT A[4], const BD_POINT B[4]) {
    BD_POINT ca = QuadCentre(A);
    // Only centres are tested, so quads that overlap just at a corner give false. The test is made
    // both ways because a small quad inside a large one may miss the large one's centre.
    if (IsPixelInQuad(ca, B[0], B[1], B[2], B[3])) return true;
    BD_POINT cb = QuadCentre(B);
    return IsPixelInQuad(cb, A[0], A[1], A[2], A[3]);
}

bool IsPointNearSegment(BD_RPOINT P, const EDGEDESCR2D& seg, int tol) {
    double lo, hi;
    OrderMinMax(&lo, &hi, seg.start.x, seg.end.x);
    // The box test is needed because the line distance alone would accept points far beyond the
    // ends. The box includes its limits but the distance must be below tol, so tol = 0 accepts
    // nothing.
    if (P.x < lo - tol || P.x > hi + tol) return false;
    OrderMinMax(&lo, &hi, seg.start.y, seg.end.y);
    if (P.y < lo - tol || P.y > hi + tol) return false;
    return seg.line.DistanceToPoint(P) < tol;
}

// ---- Least-squares lines ------------------------------------------------------------------

namespace {

// Spreads below this fraction of the sum of squares count as none: rounding leaves a
// small remainder when all points share one coordinate that is not a whole number.
constexpr double kSpreadTolerance = 1e-10;

// Sums are gathered in one pass, in double so that int products cannot overflow. An empty list
// gets the sentinel slope and intercept 0.
template <typename Point>
void FitLine(double* slope, double* intercept, const bdvector<Point>& points, bool xOnY) {
    double n = points.size();
    double sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
    for (const Point& p : points) {
        double x = p.x, y = p.y;
        sx += x;
        sy += y;
        sxy += x * y;
        sxx += x * x;
        syy += y * y;
    }
    // Points (0, 0), (1, 2), (2, 4) give num = 30 - 18 = 12 and den = 15 - 9 = 6, so slope 2 and
    // intercept 0.
    double num = n * sxy - sx * sy;
    if (!xOnY) {
        double den = n * sxx - sx * sx;
        *slope = std::fabs(den) <= kSpreadTolerance * n * sxx ? 1000000.0 : num / den;
    } else {
        double den = n * syy - sy * sy;
        if (std::fabs(den) <= kSpreadTolerance * n * syy) {
            *slope = 9.999999999180667e-7;  // tan(pi/2 - atan(1e6))
        } else {
            // A run on one column leaves a rounding remainder in num: count it as 0.
            if (std::fabs(num) <= kSpreadTolerance * n * std::sqrt(sxx * syy)) num = 0;
            // num / den is dx/dy, and the complement of its angle turns it into dy/dx: 0.5 becomes
            // 2. A value of 0 takes the second branch and gives a huge negative slope.
            double t = std::atan(num / den);
            *slope = t > 0 ? std::tan(M_PI / 2 - t) : std::tan(-(M_PI / 2 - std::fabs(t)));
        }
    }
    *intercept = n > 0 ? (sy - *slope * sx) / n : 0;
}

}  // namespace

void FitLineToPoints(double* slope, double* intercept, const bdvector<BD_RPOINT>& points, bool xOnY) {
    FitLine(slope, intercept, points, xOnY);
}

void FitLineToPixels(double* slope, double* intercept, const bdvector<BD_POINT>& points, bool xOnY) {
    FitLine(slope, intercept, points, xOnY);
}
