// Perspective transform: quadrilateral to quadrilateral through the unit square.
#include "ProjectiveTransform.h"

#include <cmath>

namespace {

// Row-major 3 x 3 matrix.
struct Matrix {
    // Points are row vectors multiplied from the left, so m[6] and m[7] hold the translation and
    // the last column gives the divisor.
    double m[9];
};

// The mapping of the unit square (0,0), (1,0), (1,1), (0,1) onto q[0..3].
bool SquareToQuad(const BD_RPOINT q[4], Matrix* out) {
    double* a = out->m;
    const double x0 = q[0].x, y0 = q[0].y, x1 = q[1].x, y1 = q[1].y;
    const double x2 = q[2].x, y2 = q[2].y, x3 = q[3].x, y3 = q[3].y;
    // Both are zero for a parallelogram: (0,0), (4,0), (5,2), (1,2) gives 0 - 4 + 5 - 1 = 0 and 0
    // - 0 + 2 - 2 = 0.
    const double dx3 = x0 - x1 + x2 - x3;
    const double dy3 = y0 - y1 + y2 - y3;
    if (dx3 == 0 && dy3 == 0) {  // a parallelogram: affine
        a[0] = x1 - x0;
        a[1] = y1 - y0;
        a[2] = 0;
        a[3] = x2 - x1;
        a[4] = y2 - y1;
        a[5] = 0;
        a[6] = x0;
        a[7] = y0;
        a[8] = 1;
        return true;
    }
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double den = dx1 * dy2 - dx2 * dy1;
    // Zero means that corners 1, 2 and 3 lie on one line.
    if (den == 0) return false;
    // For (0,0), (4,0), (3,2), (1,2) den is -4, a13 is 0 and a23 is 1; the square's corner (1,1)
    // then maps to (6/2, 4/2) = (3,2).
    const double a13 = (dx3 * dy2 - dx2 * dy3) / den;
    const double a23 = (dx1 * dy3 - dx3 * dy1) / den;
    a[0] = x1 - x0 + a13 * x1;
    a[1] = y1 - y0 + a13 * y1;
    a[2] = a13;
    a[3] = x3 - x0 + a23 * x3;
    a[4] = y3 - y0 + a23 * y3;
    a[5] = a23;
    a[6] = x0;
    a[7] = y0;
    a[8] = 1;
    return true;
}

void Store(CPerspectiveTransform* t, const Matrix& a) {
    t->a11 = a.m[0];
    t->a12 = a.m[1];
    t->a13 = a.m[2];
    t->a21 = a.m[3];
    t->a22 = a.m[4];
    t->a23 = a.m[5];
    t->a31 = a.m[6];
    t->a32 = a.m[7];
    t->a33 = a.m[8];
}

}  // namespace

bool CPerspectiveTransform::QuadToQuad(const BD_RPOINT src[4], const BD_RPOINT dst[4]) {
    const Matrix zero = {{0, 0, 0, 0, 0, 0, 0, 0, 0}};
    Matrix s;
    if (!SquareToQuad(src, &s)) {
        Store(this, zero);
        return false;
    }
    // The inverse of s: its adjugate divided by its determinant.
    const double* a = s.m;
    Matrix adj;
    adj.m[0] = a[4] * a[8] - a[5] * a[7];
    adj.m[1] = a[2] * a[7] - a[1] * a[8];
    adj.m[2] = a[1] * a[5] - a[2] * a[4];
    adj.m[3] = a[5] * a[6] - a[3] * a[8];
    adj.m[4] = a[0] * a[8] - a[2] * a[6];
    adj.m[5] = a[2] * a[3] - a[0] * a[5];
    adj.m[6] = a[3] * a[7] - a[4] * a[6];
    adj.m[7] = a[1] * a[6] - a[0] * a[7];
    adj.m[8] = a[0] * a[4] - a[1] * a[3];
    const double det = a[0] * adj.m[0] + a[1] * adj.m[3] + a[2] * adj.m[6];
    // Also catches corners that all lie on one line but pass the parallelogram test, where
    // SquareToQuad returns true.
    if (det == 0 || !std::isfinite(det)) {
        Store(this, zero);
        return false;
    }
    Matrix inv;
    for (int i = 0; i < 9; ++i) inv.m[i] = adj.m[i] / det;
    Store(this, inv);

    Matrix t;
    if (!SquareToQuad(dst, &t)) return false;
    Matrix p;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            // A row vector meets inv first and t second, so inv has to be the left factor: src to
            // square, then square to dst.
            for (int k = 0; k < 3; ++k) sum += inv.m[r * 3 + k] * t.m[k * 3 + c];
            p.m[r * 3 + c] = sum;
        }
    }
    Store(this, p);
    return true;
}

double CPerspectiveTransform::TransformPoint(double* x, double* y) const {
    // Both inputs are read first because each result depends on both, and x and y are overwritten.
    const double px = *x, py = *y;
    const double d = a13 * px + a23 * py + a33;
    double nx = kFarCoordinate, ny = kFarCoordinate;
    if (d != 0) {
        nx = (a11 * px + a21 * py + a31) / d;
        ny = (a12 * px + a22 * py + a32) / d;
        // A tiny d can still overflow the quotient. One bad coordinate replaces both, so a point
        // is never half valid.
        if (!std::isfinite(nx) || !std::isfinite(ny)) {
            nx = kFarCoordinate;
            ny = kFarCoordinate;
        }
    }
    *x = nx;
    *y = ny;
    return ny;
}
