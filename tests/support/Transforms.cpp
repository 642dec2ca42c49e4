// Geometric and photometric transforms of grey test images.
#include <algorithm>
#include <cmath>
#include <random>

#include "Harness.h"

namespace qvtest {

namespace {

const double kPi = 3.14159265358979323846;

// The negated test also sends NaN to 0, which lround could not convert meaningfully. Other values
// round to nearest: 99.5 becomes 100.
uint8_t Clamp8(double v) {
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return uint8_t(std::lround(v));
}

// Bilinear sample at continuous position (x, y), pixel i covering [i, i+1); samples that
// fall outside the image take the background.
double Sample(const Image& src, double x, double y, uint8_t background) {
    // Moves from pixel edges to pixel centres: x = 3.5 is the centre of pixel 3 and gives fx = 3
    // with weight ax = 0, so that pixel comes back unblended.
    const double fx = x - 0.5, fy = y - 0.5;
    const double x0f = std::floor(fx), y0f = std::floor(fy);
    // Far-off positions leave before the conversion to int, which is undefined for values an int
    // cannot hold.
    if (x0f < -2 || y0f < -2 || x0f > src.width + 1 || y0f > src.height + 1) return background;
    const int x0 = int(x0f), y0 = int(y0f);
    const double ax = fx - x0f, ay = fy - y0f;
    // Each of the four neighbours is checked on its own, so the image border fades into the
    // background: at x = 0 the result is half background and half pixel 0.
    auto px = [&](int xx, int yy) -> double {
        if (xx < 0 || yy < 0 || xx >= src.width || yy >= src.height) return background;
        return src.at(xx, yy);
    };
    const double top = px(x0, y0) * (1 - ax) + px(x0 + 1, y0) * ax;
    const double bottom = px(x0, y0 + 1) * (1 - ax) + px(x0 + 1, y0 + 1) * ax;
    return top * (1 - ay) + bottom * ay;
}

// The cosine and sine of the angle with the size of the rotated image. RotatedPoint and Rotate
// both take it from Frame, which keeps mapped points in line with the rotated pixels.
struct RotationFrame {
    double c, s;
    int outWidth, outHeight;
};

// The output size is the bounding box of the turned source: 100 x 50 at 90 degrees gives c = 0, s
// = 1 and a 50 x 100 image.
RotationFrame Frame(const Image& src, double degrees) {
    RotationFrame f;
    const double a = degrees * kPi / 180.0;
    f.c = std::cos(a);
    f.s = std::sin(a);
    // Exact quarter turns, so that 90-degree rotations move pixels without resampling.
    if (std::fabs(f.c) < 1e-12) f.c = 0;
    if (std::fabs(f.s) < 1e-12) f.s = 0;
    const double w = std::fabs(src.width * f.c) + std::fabs(src.height * f.s);
    const double h = std::fabs(src.width * f.s) + std::fabs(src.height * f.c);
    // The small subtraction keeps a rounding error just above a whole number from adding an empty
    // column or row.
    f.outWidth = int(std::ceil(w - 1e-9));
    f.outHeight = int(std::ceil(h - 1e-9));
    return f;
}

// 3x3 projective transform, row-major, h[8] = 1.
struct Homography {
    double h[9];
    Point Map(Point p) const {
        // The perspective divisor. It must not be zero; Warp tests the same expression before it
        // calls Map.
        const double w = h[6] * p.x + h[7] * p.y + h[8];
        return {(h[0] * p.x + h[1] * p.y + h[2]) / w, (h[3] * p.x + h[4] * p.y + h[5]) / w};
    }
};

// The transform taking from[i] to to[i] for four point pairs (Gaussian elimination).
Homography Solve(const Point from[4], const Point to[4]) {
    // Eight equations for the unknowns h[0] to h[7], with the right-hand side in column 8.
    double m[8][9] = {};
    for (int i = 0; i < 4; ++i) {
        const double x = from[i].x, y = from[i].y, u = to[i].x, v = to[i].y;
        double* r1 = m[2 * i];
        double* r2 = m[2 * i + 1];
        // Multiplying u = (h0 x + h1 y + h2) / (h6 x + h7 y + 1) by its divisor makes it linear:
        // h0 x + h1 y + h2 - u x h6 - u y h7 = u. The second row does the same for v.
        r1[0] = x; r1[1] = y; r1[2] = 1; r1[6] = -u * x; r1[7] = -u * y; r1[8] = u;
        r2[3] = x; r2[4] = y; r2[5] = 1; r2[6] = -v * x; r2[7] = -v * y; r2[8] = v;
    }
    for (int col = 0; col < 8; ++col) {
        // Taking the largest entry as pivot is necessary, not just more accurate: a source corner
        // at (0, 0) puts a zero in the first pivot position.
        int pivot = col;
        for (int r = col + 1; r < 8; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
        for (int k = 0; k < 9; ++k) std::swap(m[col][k], m[pivot][k]);
        const double d = m[col][col];
        // Without a usable pivot the column is skipped, and the result no longer maps the four
        // pairs. Callers must pass points of which no three lie on a line.
        if (std::fabs(d) < 1e-15) continue;
        for (int k = col; k < 9; ++k) m[col][k] /= d;
        // Clears the column above the pivot as well as below, so no back substitution is needed
        // and column 8 ends up holding the solution.
        for (int r = 0; r < 8; ++r) {
            if (r == col || m[r][col] == 0) continue;
            const double f = m[r][col];
            for (int k = col; k < 9; ++k) m[r][k] -= f * m[col][k];
        }
    }
    Homography H;
    for (int i = 0; i < 8; ++i) H.h[i] = m[i][8];
    H.h[8] = 1;
    return H;
}

// Corners go row by row, top left, top right, bottom left, bottom right, and not around the
// outline. The dst points given to Warp and WarpedPoint must follow the same order.
void SourceCorners(const Image& src, Point out[4]) {
    out[0] = {0, 0};
    out[1] = {double(src.width), 0};
    out[2] = {0, double(src.height)};
    out[3] = {double(src.width), double(src.height)};
}

}  // namespace

// Positive angles turn counterclockwise as seen on screen, with y pointing down. In a 100 x 50
// image turned by 90 degrees, the middle of the right side (100, 25) moves to (25, 0), the middle
// of the top.
Point RotatedPoint(const Image& src, double degrees, Point p) {
    const RotationFrame f = Frame(src, degrees);
    const double dx = p.x - src.width / 2.0, dy = p.y - src.height / 2.0;
    return {f.outWidth / 2.0 + dx * f.c + dy * f.s, f.outHeight / 2.0 - dx * f.s + dy * f.c};
}

// Each corner keeps its index, so out[0] is still the symbol's own top left, wherever it lies
// after the turn. Both arrays may be the same one.
void RotateCorners(const Image& src, double degrees, const Point in[4], Point out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = RotatedPoint(src, degrees, in[i]);
}

// Walks the output pixels and fetches each from the source, so the result has no holes.
Image Rotate(const Image& src, double degrees, uint8_t background) {
    const RotationFrame f = Frame(src, degrees);
    Image out(f.outWidth, f.outHeight, background);
    const double cx = src.width / 2.0, cy = src.height / 2.0;
    const double ox = f.outWidth / 2.0, oy = f.outHeight / 2.0;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // Inverse of RotatedPoint.
            const double u = x + 0.5 - ox, v = y + 0.5 - oy;
            // At 90 degrees with a 100 x 50 source, output pixel (0, 0) has u = -24.5 and v =
            // -49.5, which gives (99.5, 0.5): exactly the centre of source pixel (99, 0).
            const double sx = cx + u * f.c - v * f.s;
            const double sy = cy + u * f.s + v * f.c;
            out.at(x, y) = Clamp8(Sample(src, sx, sy, background));
        }
    }
    return out;
}

// A factor of zero, below zero or NaN yields an empty image; otherwise each side keeps at least
// one pixel.
Image Scale(const Image& src, double factor) {
    if (!(factor > 0)) return Image();
    const int w = std::max(1, int(std::lround(src.width * factor)));
    const int h = std::max(1, int(std::lround(src.height * factor)));
    Image out(w, h);
    // The steps come from the rounded size, not from the factor, so the output spans the whole
    // source: 10 pixels at 0.25 become 3, with a step of 3.33.
    const double kx = double(src.width) / w, ky = double(src.height) / h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // When neither axis shrinks, interpolation is enough. Shrinking needs the average
            // below, because four samples would skip source pixels.
            if (kx <= 1 && ky <= 1) {
                out.at(x, y) = Clamp8(Sample(src, (x + 0.5) * kx, (y + 0.5) * ky, 255));
                continue;
            }
            // Area average over the source rectangle this pixel covers.
            const double x0 = x * kx, x1 = (x + 1) * kx, y0 = y * ky, y1 = (y + 1) * ky;
            double sum = 0, area = 0;
            for (int sy = int(y0); sy < int(std::ceil(y1)) && sy < src.height; ++sy) {
                const double hy = std::min(y1, sy + 1.0) - std::max(y0, double(sy));
                for (int sx = int(x0); sx < int(std::ceil(x1)) && sx < src.width; ++sx) {
                    // The weight is the covered part of the source pixel: with a step of 2.5,
                    // output pixel 0 takes pixels 0 and 1 fully and half of pixel 2.
                    const double wx = std::min(x1, sx + 1.0) - std::max(x0, double(sx));
                    sum += src.at(sx, sy) * wx * hy;
                    area += wx * hy;
                }
            }
            out.at(x, y) = Clamp8(area > 0 ? sum / area : 255);
        }
    }
    return out;
}

// Maps source to output, the opposite way to the transform inside Warp; with the same dst it tells
// where a source point lands in the warped image.
Point WarpedPoint(const Image& src, const Point dst[4], Point p) {
    Point corners[4];
    SourceCorners(src, corners);
    return Solve(corners, dst).Map(p);
}

Image Warp(const Image& src, const Point dst[4], int outWidth, int outHeight, uint8_t background) {
    Image out(std::max(0, outWidth), std::max(0, outHeight), background);
    Point corners[4];
    SourceCorners(src, corners);
    // Swapping the point pairs yields the output-to-source transform directly, without inverting a
    // matrix.
    const Homography back = Solve(dst, corners);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // Points behind the horizon of the transform map to nothing.
            if (back.h[6] * px + back.h[7] * py + back.h[8] <= 0) continue;
            const Point s = back.Map({px, py});
            out.at(x, y) = Clamp8(Sample(src, s.x, s.y, background));
        }
    }
    return out;
}

// A Gaussian blur is separable, so one horizontal and one vertical pass replace the full square
// kernel. A sigma that is not positive returns an unchanged copy.
Image Blur(const Image& src, double sigma) {
    if (!(sigma > 0) || src.pixels.empty()) return src;
    // Three sigmas hold nearly all the weight: sigma 1.5 gives radius 5 and 11 kernel entries.
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> kernel(size_t(2 * radius + 1));
    double total = 0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[size_t(i + radius)] = std::exp(-(i * i) / (2 * sigma * sigma));
        total += kernel[size_t(i + radius)];
    }
    // With weights that sum to 1, flat areas keep their grey value.
    for (double& k : kernel) k /= total;
    const int w = src.width, h = src.height;
    // The first pass stays in double, so values are rounded only once, at the end.
    std::vector<double> tmp(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int i = -radius; i <= radius; ++i) {
                // Positions beyond the border repeat the edge pixel, so the blur does not darken
                // or lighten the borders.
                const int xx = std::min(w - 1, std::max(0, x + i));
                s += kernel[size_t(i + radius)] * src.at(xx, y);
            }
            tmp[size_t(y) * size_t(w) + size_t(x)] = s;
        }
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int i = -radius; i <= radius; ++i) {
                const int yy = std::min(h - 1, std::max(0, y + i));
                s += kernel[size_t(i + radius)] * tmp[size_t(yy) * size_t(w) + size_t(x)];
            }
            out.at(x, y) = Clamp8(s);
        }
    return out;
}

// The seed fixes the sequence, so a failing image can be made again with the same standard
// library.
Image AddNoise(const Image& src, double sigma, unsigned seed) {
    Image out = src;
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, sigma > 0 ? sigma : 0.0);
    if (!(sigma > 0)) return out;
    for (uint8_t& p : out.pixels) p = Clamp8(p + noise(rng));
    return out;
}

// Contrast pivots on grey 128 and brightness is added afterwards: contrast 0.5 and brightness 10
// turn 0 into 74 and 255 into 202.
Image AdjustContrast(const Image& src, double contrast, double brightness) {
    Image out = src;
    for (uint8_t& p : out.pixels) p = Clamp8((p - 128.0) * contrast + 128.0 + brightness);
    return out;
}

Image Invert(const Image& src) {
    Image out = src;
    for (uint8_t& p : out.pixels) p = uint8_t(255 - p);
    return out;
}

Image Mirror(const Image& src) {
    Image out(src.width, src.height);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) out.at(src.width - 1 - x, y) = src.at(x, y);
    return out;
}

// Overwrites the canvas without blending and clips what falls outside, so x and y may be negative:
// at x = -3 the first three columns of the piece are dropped.
void Place(Image& canvas, const Image& piece, int x, int y) {
    for (int py = 0; py < piece.height; ++py) {
        const long cy = long(y) + py;
        if (cy < 0 || cy >= canvas.height) continue;
        for (int px = 0; px < piece.width; ++px) {
            const long cx = long(x) + px;
            if (cx < 0 || cx >= canvas.width) continue;
            canvas.at(int(cx), int(cy)) = piece.at(px, py);
        }
    }
}

// Pieces touch without a gap and are aligned at the top, with white below the shorter ones. The
// pointers are only read and must not be null.
Image SideBySide(const std::vector<const Image*>& pieces) {
    int width = 0, height = 0;
    for (const Image* p : pieces) {
        width += p->width;
        height = std::max(height, p->height);
    }
    Image canvas(width, height, 255);
    int x = 0;
    for (const Image* p : pieces) {
        Place(canvas, *p, x, 0);
        x += p->width;
    }
    return canvas;
}

}  // namespace qvtest
