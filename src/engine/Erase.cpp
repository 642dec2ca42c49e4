// Decoder base, painting stage: quadrilaterals filled white so that later scans skip a
// symbol already read, and points moved across a line of given slope.
#include <cmath>

#include "DecoderBase.h"

namespace {

// floor(n / d) for d > 0.
inline __int128 FloorDiv(__int128 n, __int128 d) {
    __int128 q = n / d;
    if ((n % d != 0) && (n < 0)) --q;
    return q;
}

// The crossing of line k (through P, shifted by dist across itself) with the
// perpendicular through P: P + dist (-k, 1) / sqrt(1 + k^2). k = 0 is taken as 1e-5.
void OffsetAcross(double px, double py, double k, double dist, double* x, double* y) {
    if (k == 0) k = 1e-5;
    const double shifted = py - k * px + dist * std::sqrt(1.0 + k * k);  // intercept of the moved line
    const double m = -1.0 / k;                                          // slope of the perpendicular
    const double across = py - m * px;                                   // its intercept
    *x = (across - shifted) / (k - m);
    *y = k * *x + shifted;
}

}  // namespace

void CDecoderBase::EraseQuad(const BD_POINT quad[4]) {
    const double slope =
        quad[0].x == quad[1].x ? 10000.0 : static_cast<double>((int64_t(quad[0].y) - quad[1].y) / (int64_t(quad[0].x) - quad[1].x));
    FillQuadWhite(quad, slope);
}

// Paints the pixels (x, y) that IsPixelInQuad places inside the outline 0, 2, 3, 1: on
// each row, the edges crossing it (one end above the row, the other on or below it) give
// crossings s, and a pixel is inside when an odd number of crossings lies strictly left
// of it. Crossings are kept exact in integers, so the fill and the test agree pixel for
// pixel; rows and columns are clipped to the image.
void CDecoderBase::FillQuadWhite(const BD_POINT quad[4], double /*slope*/) {
    if (!image || !image->data || image->width == 0 || image->height == 0) return;
    const BD_POINT outline[4] = {quad[0], quad[2], quad[3], quad[1]};
    int64_t minY = outline[0].y, maxY = outline[0].y;
    for (const BD_POINT& p : outline) {
        if (p.y < minY) minY = p.y;
        if (p.y > maxY) maxY = p.y;
    }
    const int64_t w = image->width, h = image->height;
    const int64_t firstRow = minY < 0 ? 0 : minY;
    const int64_t lastRow = maxY > h - 1 ? h - 1 : maxY;
    for (int64_t y = firstRow; y <= lastRow; ++y) {
        // floor of each crossing's x; a pixel x is right of a crossing s when x > s,
        // that is x >= floor(s) + 1.
        int64_t cuts[4];
        int n = 0;
        for (int i = 0, j = 3; i < 4; j = i++) {
            const BD_POINT& u = outline[i];
            const BD_POINT& v = outline[j];
            if ((u.y > y) == (v.y > y)) continue;
            const __int128 num = static_cast<__int128>(y - u.y) * (int64_t(v.x) - u.x);
            const __int128 den = int64_t(v.y) - u.y;
            const __int128 q = den > 0 ? FloorDiv(num, den) : FloorDiv(-num, -den);
            cuts[n++] = static_cast<int64_t>(u.x + q);
        }
        // Sort the (at most four) crossings.
        for (int a = 1; a < n; ++a)
            for (int b = a; b > 0 && cuts[b - 1] > cuts[b]; --b) {
                const int64_t t = cuts[b];
                cuts[b] = cuts[b - 1];
                cuts[b - 1] = t;
            }
        unsigned char* row = image->data + static_cast<size_t>(y) * image->width;
        for (int a = 0; a + 1 < n; a += 2) {
            int64_t left = cuts[a] + 1, right = cuts[a + 1];
            if (left < 0) left = 0;
            if (right > w - 1) right = w - 1;
            for (int64_t x = left; x <= right; ++x) row[x] = 255;
        }
    }
}

bool CDecoderBase::OffsetPixelAcrossSlope(BD_POINT* out, BD_POINT p, int dist, double k) const {
    return OffsetPixelByRealAcrossSlope(out, p, k, static_cast<double>(dist));
}

bool CDecoderBase::OffsetPixelByRealAcrossSlope(BD_POINT* out, BD_POINT p, double k, double dist) const {
    BD_RPOINT rp;
    rp.x = p.x;
    rp.y = p.y;
    return OffsetPointAcrossSlopeToPixel(out, rp, k, dist);
}

bool CDecoderBase::OffsetPointAcrossSlopeToPixel(BD_POINT* out, BD_RPOINT p, double k, double dist) const {
    double x, y;
    OffsetAcross(p.x, p.y, k, dist, &x, &y);
    out->x = RoundToInt(x);
    out->y = RoundToInt(y);
    return IsPixelInImage(out);
}

bool CDecoderBase::OffsetPointAcrossSlope(BD_RPOINT* out, BD_RPOINT p, double k, double dist) const {
    OffsetAcross(p.x, p.y, k, dist, &out->x, &out->y);
    return IsPointInImageRounded(out);
}
