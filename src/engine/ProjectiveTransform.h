// Plane projective mapping between two quadrilaterals, as a 3 x 3 matrix applied to the
// row vector (x, y, 1):
//   d = a13 x + a23 y + a33,  x' = (a11 x + a21 y + a31) / d,  y' = (a12 x + a22 y + a32) / d.
#pragma once

#include "Geometry.h"

class CPerspectiveTransform {
public:
    double a11 = 1, a12 = 0, a13 = 0;
    double a21 = 0, a22 = 1, a23 = 0;
    double a31 = 0, a32 = 0, a33 = 1;

    // Builds the mapping of src[k] onto dst[k], k = 0..3, corners in cyclic order. False
    // for a degenerate src (then all nine coefficients are 0) or a degenerate dst (then
    // the coefficients map src onto the unit square).
    bool QuadToQuad(const BD_RPOINT src[4], const BD_RPOINT dst[4]);
    // Maps (x, y) in place and returns the new y. A point the mapping sends to infinity
    // (d = 0, or a result that is not finite) becomes (kFarCoordinate, kFarCoordinate).
    double TransformPoint(double* x, double* y) const;
};
