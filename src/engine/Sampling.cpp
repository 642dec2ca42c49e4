// Decoder base, sampling stage: image bounds, scan lines, segment and ray samplers and
// single-position samplers. Every sampler empties its output first (storage kept) and
// never reads outside the image: segment samplers give nothing for an end outside it,
// ray samplers nothing for a start outside it.
#include <cmath>
#include <cstdlib>
#include <limits>

#include "DecoderBase.h"

namespace {

// Room segment samplers make before they append.
const uint32_t kSegmentRoom = 50;

// The cast makes sizes signed, so bounds such as w - 2 go negative on a very small image instead
// of wrapping round to a huge unsigned number.
inline int Width(const GREYIMAGE* im) { return static_cast<int>(im->width); }
inline int Height(const GREYIMAGE* im) { return static_cast<int>(im->height); }

// Coordinates come in as 64-bit, so a walk that has stepped past the int range can still be tested
// before it is narrowed.
inline bool Inside(const GREYIMAGE* im, int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < static_cast<int64_t>(im->width) && y < static_cast<int64_t>(im->height);
}

// There is no bounds check here, so the caller must know that (x, y) lies inside. Rows follow each
// other without padding, and the index is formed in size_t because y * width could overflow an
// int.
inline unsigned char Pixel(const GREYIMAGE* im, int x, int y) {
    return im->data[static_cast<size_t>(y) * im->width + static_cast<size_t>(x)];
}

// The pixel at (x, y) with both coordinates first clamped into the image.
inline unsigned char ClampedPixel(const GREYIMAGE* im, int64_t x, int64_t y) {
    // Needs at least one column and one row, since with a size of zero the upper clamp would give
    // -1. Interpolating callers rely on the clamp when they ask for the neighbour past the last
    // column or row: they get the last one again.
    const int64_t w = im->width, h = im->height;
    if (x < 0) x = 0;
    if (x >= w) x = w - 1;
    if (y < 0) y = 0;
    if (y >= h) y = h - 1;
    return im->data[static_cast<size_t>(y) * im->width + static_cast<size_t>(x)];
}

inline bool HasPixels(const GREYIMAGE* im) { return im && im->data && im->width > 0 && im->height > 0; }

inline unsigned char ToByte(int v) { return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Appends one profile sample.
inline void AddPoint(bdvector<SCANPOINT>* out, unsigned char value, int x, int y) {
    SCANPOINT s;
    s.value = value;
    s.x = x;
    s.y = y;
    out->Add(s);
}

// The line walk from P to Q, both ends included: one sample per step along the longer
// axis, the minor coordinate trunc(start + 0.5 + k step), so rounded half up.
template <typename Emit>
void WalkLine(BD_POINT p, BD_POINT q, Emit emit) {
    // The differences are taken in 64 bits because two int coordinates far apart can differ by
    // more than an int holds.
    const int64_t dx = static_cast<int64_t>(q.x) - p.x, dy = static_cast<int64_t>(q.y) - p.y;
    const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    // A single point is handled apart, since it would otherwise reach the second branch and divide
    // zero by zero.
    if (adx == 0 && ady == 0) {
        emit(p.x, p.y);
        return;
    }
    // An exact diagonal goes to the y branch. From (0,0) to (4,2) the step is 0.5, and y =
    // trunc(0.5 + 0.5 k) gives (0,0), (1,1), (2,1), (3,2), (4,2).
    if (ady < adx) {
        const int sx = dx > 0 ? 1 : -1;
        const double step = static_cast<double>(dy) / static_cast<double>(adx);
        // The minor coordinate is computed afresh from k rather than by adding the step each time,
        // so rounding errors don't build up along a long line.
        for (int64_t k = 0; k <= adx; ++k)
            emit(static_cast<int>(p.x + sx * k), TruncToInt(p.y + 0.5 + static_cast<double>(k) * step));
    } else {
        const int sy = dy > 0 ? 1 : -1;
        const double step = static_cast<double>(dx) / static_cast<double>(ady);
        for (int64_t k = 0; k <= ady; ++k)
            emit(TruncToInt(p.x + 0.5 + static_cast<double>(k) * step), static_cast<int>(p.y + sy * k));
    }
}

// The walk on a finer grid: the start is not emitted and the minor coordinate is
// RoundToInt(start + 0.5 + k step).
template <typename Emit>
void WalkGrid(int64_t px, int64_t py, int64_t qx, int64_t qy, Emit emit) {
    const int64_t dx = qx - px, dy = qy - py;
    const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    // With equal ends there is nothing after the start, so nothing is emitted. This also keeps the
    // division by ady below away from zero.
    if (adx == 0 && ady == 0) return;
    if (ady < adx) {
        const int64_t sx = dx > 0 ? 1 : -1;
        const double step = static_cast<double>(dy) / static_cast<double>(adx);
        // Starting at k = 1 leaves the start out. Emitted positions are not checked against the
        // image, so the emit function must read through something that clamps, as HalfPixelValue
        // and SubpixelValue do.
        for (int64_t k = 1; k <= adx; ++k)
            emit(static_cast<int>(px + sx * k), RoundToInt(static_cast<double>(py) + 0.5 + static_cast<double>(k) * step));
    } else {
        const int64_t sy = dy > 0 ? 1 : -1;
        const double step = static_cast<double>(dx) / static_cast<double>(ady);
        for (int64_t k = 1; k <= ady; ++k)
            emit(RoundToInt(static_cast<double>(px) + 0.5 + static_cast<double>(k) * step), static_cast<int>(py + sy * k));
    }
}

// The mean of the pixel and up to n neighbours on each side across a line of the given
// slope, in the precision of R.
template <typename R>
int AverageAcross(const GREYIMAGE* im, int x, int y, int n, R slope, R invSlope) {
    // A centre outside the image gives 0, which can't be told from a black pixel, so a caller that
    // cares must test the position itself.
    if (!Inside(im, x, y)) return 0;
    const int w = Width(im), h = Height(im);
    int sum = Pixel(im, x, y), count = 1;
    if (n < 1) return sum;
    const R half = static_cast<R>(0.5);
    // A flat line has its neighbours in the rows above and below, shifted k * slope columns so
    // that they lie at a right angle to it. With slope 0.5, n = 2 and centre (10,10) in a large
    // enough image, the row above is read at trunc(11.0) = 11, the next at trunc(11.5) = 11, the
    // row below at trunc(10.0) = 10 and the next at trunc(9.5) = 9.
    if (std::fabs(slope) < 1) {
        if (y >= 2) {
            for (int k = 1; k <= n; ++k) {
                const int row = y - k;
                const R pos = static_cast<R>(x) + half + static_cast<R>(k) * slope;
                // The first neighbour that reaches the border ends this side, and the other side
                // is still walked. Row 0, the last row and the last column don't contribute.
                // Writing the range test as a negation makes a NaN position stop the loop too,
                // before it is cast to int.
                if (row < 1 || !(pos > 0 && pos < static_cast<R>(w - 1))) break;
                sum += Pixel(im, static_cast<int>(pos), row);
                ++count;
            }
        }
        for (int k = 1; k <= n; ++k) {
            const int row = y + k;
            const R pos = static_cast<R>(x) + half - static_cast<R>(k) * slope;
            if (row > h - 2 || !(pos > 0 && pos < static_cast<R>(w - 1))) break;
            sum += Pixel(im, static_cast<int>(pos), row);
            ++count;
        }
    } else {
        // A steep line is the same with the axes exchanged: neighbours sit in the columns to the
        // left and right, shifted k * invSlope rows.
        if (x >= 2) {
            for (int k = 1; k <= n; ++k) {
                const int col = x - k;
                const R pos = static_cast<R>(y) + half + static_cast<R>(k) * invSlope;
                if (col < 1 || !(pos > 0 && pos < static_cast<R>(h - 1))) break;
                sum += Pixel(im, col, static_cast<int>(pos));
                ++count;
            }
        }
        for (int k = 1; k <= n; ++k) {
            const int col = x + k;
            const R pos = static_cast<R>(y) + half - static_cast<R>(k) * invSlope;
            if (col > w - 2 || !(pos > 0 && pos < static_cast<R>(h - 1))) break;
            sum += Pixel(im, col, static_cast<int>(pos));
            ++count;
        }
    }
    // Only the pixels really read are counted, so near the border the mean is over a smaller
    // window, which may be lopsided. The division drops the fraction.
    return sum / count;
}

// The offset floor(0.5 + b) of a neighbour whose position is x + 0.5 + b, in *offset.
// False when x + 0.5 + b, rounded to R, might fall on another side of an integer than the
// exact sum for some x up to `limit`: then only the per-sample position is sure.
template <typename R>
bool NeighbourOffset(double b, double limit, int* offset) {
    // Adding 0.5 to b may round, and these lines recover exactly what was lost. They depend on the
    // written order of operations: a build that lets the compiler reassociate floating-point sums
    // would reduce the error to zero and let doubtful offsets through.
    const double a = 0.5;
    const double v = a + b;
    const double bPart = v - a;
    const double error = (a - (v - bPart)) + (b - bPart);  // exact rounding error of a + b
    // floor, not a cast, because the offset may be negative while the final position is positive.
    // For b = -0.7 the sum is -0.2 and the offset -1, which matches x + 0.5 - 0.7 truncated to x -
    // 1.
    const double whole = std::floor(v);
    const double frac = v - whole;
    // Rounding to R moves a sum below `limit` by under half a unit in the last place.
    const double margin = 4 * limit * static_cast<double>(std::numeric_limits<R>::epsilon());
    // A sum that lands exactly on an integer is accepted only when no rounding took place, since
    // otherwise the true value could lie just below it. Any other sum must keep the margin from
    // both neighbouring integers. In float with a limit of 1000 that margin is about 0.0005.
    if (frac == 0) {
        if (error != 0) return false;
    } else if (frac < margin || 1 - frac < margin) {
        return false;
    }
    *offset = static_cast<int>(whole);
    return true;
}

// Plans AverageAcross<R> for one slope (see ACROSSPLAN).
template <typename R>
void MakeAcrossPlan(ACROSSPLAN* plan, const GREYIMAGE* im, int n, R slope, R invSlope) {
    // The inputs are stored before any check, because AverageAcrossPlanned falls back on them when
    // the plan turns out not to be exact.
    plan->n = n;
    plan->slope = slope;
    plan->invSlope = invSlope;
    plan->alongRows = std::fabs(slope) < 1;
    // Stays false until every offset has been proved, so each early return below leaves a plan
    // that works through the per-sample road, with the step arrays perhaps half filled and unused.
    plan->exact = false;
    plan->lowest = plan->highest = 0;
    // The limit on n also bounds the indices k - 1 used on the plan's arrays.
    if (!HasPixels(im) || n < 1 || n > ACROSSPLAN::kMaxSide) return;
    const R s = plan->alongRows ? slope : invSlope;
    // For slopes that are true inverses the chosen one is at most 1 in size. The test turns away
    // NaN and the 1e30 that stands for a division by zero, which would make the offsets
    // meaningless.
    if (!(std::fabs(s) <= 2)) return;
    // An upper bound for any position the window can form: the longer image side, plus a shift of
    // at most 2 per neighbour, plus a little room for the half and for rounding.
    const double limit = static_cast<double>(Width(im) > Height(im) ? Width(im) : Height(im)) + 2.0 * n + 2;
    for (int k = 1; k <= n; ++k) {
        // The product is formed in R, just as AverageAcross forms it, so that the offset is judged
        // on the very same rounded shift.
        const R d = static_cast<R>(k) * s;
        int& b = plan->before[k - 1];
        int& a = plan->after[k - 1];
        if (!NeighbourOffset<R>(static_cast<double>(d), limit, &b)) return;
        if (!NeighbourOffset<R>(-static_cast<double>(d), limit, &a)) return;
        // The range starts from 0, the centre, and spans both sides, so one comparison at each end
        // later covers the whole window.
        for (int o : {a, b}) {
            if (o < plan->lowest) plan->lowest = o;
            if (o > plan->highest) plan->highest = o;
        }
        const int64_t w = Width(im);
        // Offsets become distances in the pixel array, which ties the plan to the width of this
        // image. With width 640, slope 0.5 and k = 1, the offsets are 1 before and 0 after, so the
        // steps are 1 - 640 = -639 and 640.
        plan->beforeStep[k - 1] = plan->alongRows ? b - k * w : b * w - k;
        plan->afterStep[k - 1] = plan->alongRows ? a + k * w : a * w + k;
    }
    plan->exact = true;
}

// The mean of the centre pixel and its N planned neighbours on each side (row y - k or
// column x - k before, y + k or x + k after). N is fixed so that the count divides as a
// constant: the sampler's most frequent windows take this road.
template <int N>
int MeanOfWindow(const unsigned char* centre, const ACROSSPLAN& plan) {
    // Reads without bounds checks: the plan must be exact and the whole window must already be
    // known to lie inside the image.
    int sum = *centre;
    for (int k = 0; k < N; ++k) sum += centre[plan.beforeStep[k]] + centre[plan.afterStep[k]];
    return sum / (2 * N + 1);
}

// AverageAcross<R> with the plan's slope: the planned neighbours when the whole window
// lies inside the image, the per-sample positions otherwise.
template <typename R>
int AverageAcrossPlanned(const GREYIMAGE* im, const ACROSSPLAN& plan, int x, int y) {
    // The plan must have been made for an image of the same size and with the same R. A different
    // width would make the steps point at the wrong pixels, and a different R could round a
    // position the other way.
    if (plan.exact) {
        const int w = Width(im), h = Height(im), n = plan.n;
        // These bounds are at least as strict as those at which AverageAcross cuts a side short.
        // When they hold, that function would use all 2n + 1 pixels at the same places, so both
        // roads return the same number.
        const bool inside = plan.alongRows
                                ? y - n >= 1 && y + n <= h - 2 && x + plan.lowest >= 1 && x + plan.highest <= w - 2
                                : x - n >= 1 && x + n <= w - 2 && y + plan.lowest >= 1 && y + plan.highest <= h - 2;
        if (inside) {
            const unsigned char* centre = im->data + static_cast<size_t>(y) * im->width + static_cast<size_t>(x);
            switch (n) {
            case 1: return MeanOfWindow<1>(centre, plan);
            case 2: return MeanOfWindow<2>(centre, plan);
            case 3: return MeanOfWindow<3>(centre, plan);
            case 4: return MeanOfWindow<4>(centre, plan);
            default: break;
            }
            int sum = *centre;
            for (int k = 0; k < n; ++k) sum += centre[plan.beforeStep[k]] + centre[plan.afterStep[k]];
            return sum / (2 * n + 1);
        }
    }
    // Also reached for a centre outside the image, where the result is 0, and for n below 1, where
    // it is the centre pixel alone.
    return AverageAcross<R>(im, x, y, plan.n, static_cast<R>(plan.slope), static_cast<R>(plan.invSlope));
}

// The value at a point of a grid with fx points per pixel in x and fy in y, by bilinear
// interpolation between the four pixels around it.
unsigned char SubpixelValue(const GREYIMAGE* im, int gx, int gy, double fx, double fy) {
    // fx and fy must be positive. The grid point is split into its pixel and the distance from
    // that pixel's own grid position. With fx = 3 and gx = 7 the pixel is 2, its grid position 6
    // and the distance 1, so between values 30 and 60 the result along x is 30 + 1 * 30 / 3 = 40.
    const int cx = TruncToInt(gx / fx), cy = TruncToInt(gy / fy);
    const int ox = RoundToInt(cx * fx), oy = RoundToInt(cy * fy);
    const double p00 = ClampedPixel(im, cx, cy), p10 = ClampedPixel(im, int64_t(cx) + 1, cy);
    const double p01 = ClampedPixel(im, cx, int64_t(cy) + 1), p11 = ClampedPixel(im, int64_t(cx) + 1, int64_t(cy) + 1);
    const double top = p00 + (gx - ox) * (p10 - p00) / fx;
    const double bottom = p01 + (gx - ox) * (p11 - p01) / fx;
    return ToByte(RoundToInt(top + (gy - oy) * (bottom - top) / fy));
}

// The ray walk from a start (not emitted) at angle t in degrees: the major coordinate
// steps by one pixel, the minor one is trunc(start + 0.5 + k step). emit returns false
// to stop; at most maxSteps positions are visited when maxSteps >= 0.
template <typename Emit>
void WalkRay(int sx, int sy, double angleDeg, int64_t maxSteps, Emit emit) {
    // An infinite or NaN angle has no direction, so no position is visited.
    if (!std::isfinite(angleDeg)) return;
    const double t = DegToRad(angleDeg);
    const double c = std::cos(t), s = std::sin(t);
    const double m = std::fabs(std::tan(t));
    // Zero visits nothing and a negative value sets no limit, in which case emit has to return
    // false at some point to end the walk.
    int64_t limit = maxSteps;
    // Flat rays step along x. At 30 degrees from (10,10) the minor step is about 0.577, so x = 11,
    // 12, 13 goes with y = trunc(11.08), trunc(11.65), trunc(12.23), that is 11, 11, 12.
    if (m < 1) {
        const int major = c > 0 ? 1 : -1;
        const double minor = s < 0 ? -m : m;
        for (int64_t k = 1; limit < 0 || k <= limit; ++k) {
            const int64_t x = sx + major * k;
            const int y = TruncToInt(sy + 0.5 + static_cast<double>(k) * minor);
            // The range is tested before the cast, so a coordinate beyond int ends the walk
            // instead of wrapping round.
            if (x < INT_MIN || x > INT_MAX || !emit(static_cast<int>(x), y)) return;
        }
    } else {
        // The angle from the nearest vertical.
        double a = std::fmod(angleDeg, 360.0);
        // fmod keeps the sign of its argument, so -90 has to be brought to 270 before the nearest
        // vertical can be chosen.
        if (a < 0) a += 360.0;
        const double fromVertical = a < 180.0 ? a - 90.0 : a - 270.0;
        // Measuring from the vertical keeps the tangent small here and makes it exactly zero at 90
        // and 270 degrees, so such a ray stays in its column. At 100 degrees the difference is 10,
        // the step about 0.176, and the negative cosine turns it to the left while y grows.
        const double mm = std::fabs(std::tan(DegToRad(fromVertical)));
        const int major = s > 0 ? 1 : -1;
        const double minor = c < 0 ? -mm : mm;
        for (int64_t k = 1; limit < 0 || k <= limit; ++k) {
            const int64_t y = sy + major * k;
            const int x = TruncToInt(sx + 0.5 + static_cast<double>(k) * minor);
            if (y < INT_MIN || y > INT_MAX || !emit(x, static_cast<int>(y))) return;
        }
    }
}

// A rectangle with inclusive bounds. It is empty when a minimum exceeds its maximum, and Contains
// is then false everywhere.
struct Box {
    int xMin, xMax, yMin, yMax;
    bool Contains(int x, int y) const { return x >= xMin && x <= xMax && y >= yMin && y <= yMax; }
    // The number of positions a ray starting in the box can have, since it moves one pixel along
    // its major axis per step. Bounds of 10 to 50 and 0 to 20 give 41. An empty box still gives 1,
    // for the start that the samplers add in any case.
    uint32_t LongestRay() const {
        int64_t a = int64_t(xMax) - xMin, b = int64_t(yMax) - yMin;
        int64_t n = (a > b ? a : b) + 1;
        return n < 1 ? 1u : static_cast<uint32_t>(n);
    }
};

// The box clipped to the image.
Box ClipBox(const GREYIMAGE* im, int xMin, int xMax, int yMin, int yMax) {
    // Each bound is clipped on one side only, so a box wholly beside the image comes out empty
    // rather than being pushed onto its edge: 700 to 800 in a width of 640 becomes 700 to 639. The
    // ray samplers rely on this clipping for reading pixels without a further check.
    Box b{xMin, xMax, yMin, yMax};
    if (b.xMax > Width(im) - 1) b.xMax = Width(im) - 1;
    if (b.xMin < 0) b.xMin = 0;
    if (b.yMax > Height(im) - 1) b.yMax = Height(im) - 1;
    if (b.yMin < 0) b.yMin = 0;
    return b;
}

// The half-pixel grid position of a coordinate: doubled, except that the last column or
// row goes to the grid position of the one before it.
inline int64_t HalfGrid(int v, int size) { return v == size - 1 ? 2 * int64_t(size - 2) : 2 * int64_t(v); }

}  // namespace

// ---- Image bounds ----------------------------------------------------------------------

bool CDecoderBase::IsPixelInImage(const BD_POINT* p) const { return Inside(image, p->x, p->y); }

bool CDecoderBase::IsXYInImage(int x, int y) const { return Inside(image, x, y); }

// Positions up to but not including the width count as inside, so truncating an accepted position
// always gives a real pixel. NaN fails the comparisons and is outside.
bool CDecoderBase::IsPointInImage(double x, double y) const {
    return x >= 0 && y >= 0 && x < static_cast<double>(image->width) && y < static_cast<double>(image->height);
}

bool CDecoderBase::IsPointInImageRounded(const BD_RPOINT* p) const {
    return Inside(image, RoundToInt(p->x), RoundToInt(p->y));
}

void CDecoderBase::ClampPixelToImage(BD_POINT* p) const {
    ClampXToImage(&p->x);
    ClampYToImage(&p->y);
}

// Values between the last pixel and the size are left alone: in a width of 640, 639.7 stays and
// 640 becomes 639. The result therefore suits truncation, but rounding it can still give 640.
void CDecoderBase::ClampPointToImage(BD_RPOINT* p) const {
    if (p->x < 0) p->x = 0;
    if (p->x >= image->width) p->x = image->width - 1.0;
    if (p->y < 0) p->y = 0;
    if (p->y >= image->height) p->y = image->height - 1.0;
}

// Assumes that the image has at least one column. The comparison is made in 64 bits because an int
// compared directly with an unsigned width would be converted to unsigned.
void CDecoderBase::ClampXToImage(int* v) const {
    if (*v < 0) *v = 0;
    if (static_cast<int64_t>(*v) >= static_cast<int64_t>(image->width)) *v = Width(image) - 1;
}

void CDecoderBase::ClampYToImage(int* v) const {
    if (*v < 0) *v = 0;
    if (static_cast<int64_t>(*v) >= static_cast<int64_t>(image->height)) *v = Height(image) - 1;
}

// ---- Scan lines ------------------------------------------------------------------------

namespace {
// Rows are scanned at angles 0 and 180, columns at 90.
inline bool IsRowAngle(double angle) { return angle == 0 || angle == 180; }
}  // namespace

// Fills scanBuffer with one whole row or column, chosen by scanAngle. SampleOffsetScanLine later
// takes its position from the first sample stored here.
void CDecoderBase::SampleScanLine(int lineIndex, unsigned spacing, unsigned offset) {
    scanLine = lineIndex;
    scanSpacing = static_cast<int>(spacing);
    // The negated test also catches NaN. The line index and spacing are already recorded at this
    // point, and the earlier contents of scanBuffer are kept.
    if (!(scanAngle >= 0 && scanAngle <= 180)) return;
    scanBuffer->count = 0;
    if (!HasPixels(image)) return;
    const int64_t w = image->width, h = image->height;
    const int64_t along = static_cast<int64_t>(lineIndex) * static_cast<int64_t>(spacing);
    if (IsRowAngle(scanAngle)) {
        const int64_t r = static_cast<int64_t>(offset) + h / 2 - along;
        if (r < 0 || r >= h) return;
        // The samples are written straight into the storage, so the room must exist first, and
        // count is set once they are all in place.
        scanBuffer->Reserve(static_cast<uint32_t>(w));
        const unsigned char* row = image->data + static_cast<size_t>(r) * image->width;
        for (int64_t x = 0; x < w; ++x) {
            SCANPOINT& s = scanBuffer->data[x];
            s.value = row[x];
            s.x = static_cast<int>(x);
            s.y = static_cast<int>(r);
        }
        scanBuffer->count = static_cast<uint32_t>(w);
    } else if (scanAngle == 90) {
        const int64_t c = static_cast<int64_t>(offset) + along + w / 2;
        if (c < 0 || c >= w) return;
        scanBuffer->Reserve(static_cast<uint32_t>(h));
        for (int64_t y = 0; y < h; ++y) {
            SCANPOINT& s = scanBuffer->data[y];
            s.value = Pixel(image, static_cast<int>(c), static_cast<int>(y));
            s.x = static_cast<int>(c);
            s.y = static_cast<int>(y);
        }
        scanBuffer->count = static_cast<uint32_t>(h);
    }
}

// Describes the line parallel to the scan direction at the given distance from ref, as a run of
// consecutive bytes. All checks come before the first write, so out is unchanged when the result
// is false.
bool CDecoderBase::SetupScanLine(SCANLINEDESCR* out, int first, int last, bool positive, unsigned distance,
                                 const SCANLINEDESCR* ref) {
    if (!HasPixels(image)) return false;
    const int64_t d = positive ? static_cast<int64_t>(distance) : -static_cast<int64_t>(distance);
    // When ref runs in the scan direction its own line number is the base. When it runs across,
    // its start position is used, because a position along a row is a column number and the other
    // way round.
    const int64_t base = (IsRowAngle(scanAngle) ? ref->isRow : !ref->isRow) ? ref->line : ref->first;
    const int64_t line = base + d;
    const bool rows = IsRowAngle(scanAngle);
    const int64_t lineCount = rows ? image->height : image->width;
    const int64_t along = rows ? image->width : image->height;
    if (line < 0 || line >= lineCount) return false;
    int64_t lo = first, hi = last;
    // A negative start or an end of zero or less asks for the full length, whatever the other
    // value is: 5 and 0 on a row of 640 pixels gives 0 to 639.
    if (first < 0 || last <= 0) {
        lo = 0;
        hi = along - 1;
    }
    if (hi > along - 1) hi = along - 1;
    if (lo > hi) return false;
    out->image = image;
    out->line = static_cast<int>(line);
    out->first = static_cast<int>(lo);
    out->last = static_cast<int>(hi);
    // A row is already contiguous, so pixels points into the image and stays valid only as long as
    // the image data does. In both cases pixels[0] belongs to position first, not to position 0.
    if (rows) {
        out->isRow = 1;
        out->pixels = image->data + static_cast<size_t>(line) * image->width + static_cast<size_t>(lo);
    } else {
        out->isRow = 0;
        const uint32_t n = static_cast<uint32_t>(hi - lo + 1);
        // Column pixels lie a full row apart, so they are gathered into the descriptor's own
        // buffer, which is reused when large enough. Filling the same descriptor again overwrites
        // what pixels pointed to.
        if (out->columnCopy.capacity < n) out->columnCopy.Allocate(n);
        for (uint32_t i = 0; i < n; ++i)
            out->columnCopy.data[i] = Pixel(image, static_cast<int>(line), static_cast<int>(lo + i));
        out->columnCopy.count = n;
        out->pixels = out->columnCopy.data;
    }
    return true;
}

bool CDecoderBase::SampleOffsetScanLine(bdvector<SCANPOINT>* out, int from, int to, bool positive,
                                        unsigned distance) {
    // Needs a line scanned by SampleScanLine before, under the same scanAngle, because the stored
    // samples give the position to shift from. On a false result out is not touched.
    if (scanBuffer->count == 0 || !HasPixels(image)) return false;
    const int64_t d = positive ? static_cast<int64_t>(distance) : -static_cast<int64_t>(distance);
    const SCANPOINT& first = scanBuffer->data[0];
    BD_POINT p, q;
    if (IsRowAngle(scanAngle)) {
        const int64_t y = first.y + d;
        if (y < 0 || y >= static_cast<int64_t>(image->height)) return false;
        p = BD_POINT{from, static_cast<int>(y)};
        q = BD_POINT{to, static_cast<int>(y)};
    } else {
        const int64_t x = first.x + d;
        if (x < 0 || x >= static_cast<int64_t>(image->width)) return false;
        p = BD_POINT{static_cast<int>(x), from};
        q = BD_POINT{static_cast<int>(x), to};
    }
    // True says that the shifted line lies in the image, not that there are samples: from and to
    // are checked in the call, which leaves out empty when either is outside or when they are
    // equal. The samples run upwards in coordinate even if from is larger than to.
    SampleSegmentProfileConnected(out, p, q);
    return true;
}

// ---- Segment samplers --------------------------------------------------------------------

void SampleSegmentImage(bdvector<unsigned char>* out, const GREYIMAGE* im, BD_POINT p, BD_POINT q) {
    out->Reserve(kSegmentRoom);
    out->count = 0;
    if (!HasPixels(im) || !Inside(im, p.x, p.y) || !Inside(im, q.x, q.y)) return;
    // With both ends inside, each walked position lies between them on both axes, so the pixels
    // can be read without a check per sample.
    WalkLine(p, q, [&](int x, int y) { out->Add(Pixel(im, x, y)); });
}

void CDecoderBase::SampleSegment(bdvector<unsigned char>* out, BD_POINT p, BD_POINT q) const {
    SampleSegmentImage(out, image, p, q);
}

void CDecoderBase::SampleSegmentProfile(bdvector<SCANPOINT>* out, BD_POINT p, BD_POINT q) const {
    out->Reserve(kSegmentRoom);
    out->count = 0;
    if (!HasPixels(image) || !Inside(image, p.x, p.y) || !Inside(image, q.x, q.y)) return;
    WalkLine(p, q, [&](int x, int y) { AddPoint(out, Pixel(image, x, y), x, y); });
}

void CDecoderBase::SampleSegmentProfileN(bdvector<SCANPOINT>* out, BD_POINT p, BD_POINT q, int n) const {
    out->Reserve(kSegmentRoom);
    out->count = 0;
    if (!HasPixels(image) || !Inside(image, p.x, p.y) || !Inside(image, q.x, q.y)) return;
    // Slopes in single precision, as the profile is.
    const float dx = static_cast<float>(q.x - p.x), dy = static_cast<float>(q.y - p.y);
    const float slope = dx == 0 ? 1e30f : dy / dx;
    const float invSlope = dy == 0 ? 1e30f : dx / dy;
    ACROSSPLAN plan;
    // The slope is constant along the segment, so the neighbour offsets are worked out once here
    // and reused for each sample.
    MakeAcrossPlan<float>(&plan, image, n, slope, invSlope);
    // The walk of WalkLine written out, so that the per-sample work stays in one loop:
    // the first sample as it is, every later one averaged across.
    const int64_t ddx = static_cast<int64_t>(q.x) - p.x, ddy = static_cast<int64_t>(q.y) - p.y;
    const int64_t adx = std::llabs(ddx), ady = std::llabs(ddy);
    AddPoint(out, Pixel(image, p.x, p.y), p.x, p.y);
    if (ady < adx) {
        const int sx = ddx > 0 ? 1 : -1;
        const double step = static_cast<double>(ddy) / static_cast<double>(adx);
        for (int64_t k = 1; k <= adx; ++k) {
            const int x = static_cast<int>(p.x + sx * k);
            const int y = TruncToInt(p.y + 0.5 + static_cast<double>(k) * step);
            AddPoint(out, ToByte(AverageAcrossPlanned<float>(image, plan, x, y)), x, y);
        }
    } else {
        const int sy = ddy > 0 ? 1 : -1;
        // ady is zero in this branch only when both ends are the same pixel. The loop then doesn't
        // run, and the output is the one sample already added.
        const double step = ady == 0 ? 0 : static_cast<double>(ddx) / static_cast<double>(ady);
        for (int64_t k = 1; k <= ady; ++k) {
            const int x = TruncToInt(p.x + 0.5 + static_cast<double>(k) * step);
            const int y = static_cast<int>(p.y + sy * k);
            AddPoint(out, ToByte(AverageAcrossPlanned<float>(image, plan, x, y)), x, y);
        }
    }
}

// Values only, with slopes in double and no plan. SampleSegmentProfileN works in float, so a
// neighbour position close to an integer may fall on a different pixel there, and the two can
// differ slightly.
void CDecoderBase::SampleSegmentN(bdvector<unsigned char>* out, BD_POINT p, BD_POINT q, int n) const {
    out->Reserve(kSegmentRoom);
    out->count = 0;
    if (!HasPixels(image) || !Inside(image, p.x, p.y) || !Inside(image, q.x, q.y)) return;
    const double dx = q.x - static_cast<double>(p.x), dy = q.y - static_cast<double>(p.y);
    const double slope = dx == 0 ? 1e30 : dy / dx;
    const double invSlope = dy == 0 ? 1e30 : dx / dy;
    // WalkLine emits the start first, so this flag is enough to keep that sample unaveraged.
    bool firstSample = true;
    WalkLine(p, q, [&](int x, int y) {
        out->Add(firstSample ? Pixel(image, x, y) : ToByte(AverageAcross<double>(image, x, y, n, slope, invSlope)));
        firstSample = false;
    });
}

void CDecoderBase::SampleSegmentHalfProfile(bdvector<SCANPOINT>* out, BD_POINT p, BD_POINT q) const {
    out->Reserve(kSegmentRoom);
    out->count = 0;
    if (!HasPixels(image) || !Inside(image, p.x, p.y) || !Inside(image, q.x, q.y)) return;
    const int w = Width(image), h = Height(image);
    // The stored coordinates are half-pixel ones, so a reader must halve them to get pixels, and
    // the start is not among them. Going from x = 10 to x = 20 along a row well inside the image
    // gives 20 samples with x from 21 to 40.
    WalkGrid(HalfGrid(p.x, w), HalfGrid(p.y, h), HalfGrid(q.x, w), HalfGrid(q.y, h),
             [&](int x2, int y2) { AddPoint(out, HalfPixelValue(x2, y2), x2, y2); });
}

void CDecoderBase::SampleSegmentHalf(bdvector<unsigned char>* out, BD_POINT p, BD_POINT q) const {
    out->Reserve(kSegmentRoom);
    out->count = 0;
    if (!HasPixels(image) || !Inside(image, p.x, p.y) || !Inside(image, q.x, q.y)) return;
    const int w = Width(image), h = Height(image);
    WalkGrid(HalfGrid(p.x, w), HalfGrid(p.y, h), HalfGrid(q.x, w), HalfGrid(q.y, h),
             [&](int x2, int y2) { out->Add(HalfPixelValue(x2, y2)); });
}

void CDecoderBase::SampleSegmentSubpixelProfile(bdvector<SCANPOINT>* out, BD_POINT p, BD_POINT q, double fx,
                                                double fy) const {
    out->Reserve(kSegmentRoom);
    out->count = 0;
    if (!HasPixels(image) || !Inside(image, p.x, p.y) || !Inside(image, q.x, q.y)) return;
    // Checked before use because both factors are divisors in SubpixelValue. The form of the first
    // test turns away NaN along with zero and negative factors.
    if (!(fx > 0 && fy > 0) || !std::isfinite(fx) || !std::isfinite(fy)) return;
    const int w = Width(image), h = Height(image);
    // The last column takes the grid position of the one before it, so that interpolation has a
    // real neighbour to the right. The stored coordinates are grid ones: with fx = 2.5, column 10
    // becomes 25.
    auto gridX = [&](int v) { return static_cast<int64_t>(TruncToInt((v == w - 1 ? w - 2 : v) * fx)); };
    auto gridY = [&](int v) { return static_cast<int64_t>(TruncToInt((v == h - 1 ? h - 2 : v) * fy)); };
    WalkGrid(gridX(p.x), gridY(p.y), gridX(q.x), gridY(q.y),
             [&](int gx, int gy) { AddPoint(out, SubpixelValue(image, gx, gy, fx, fy), gx, gy); });
}

// Gives a path that skips no row or column. Its order doesn't depend on which end is p: left to
// right on a row, otherwise from top to bottom. Equal ends give nothing, unlike
// SampleSegmentProfile, which gives one sample.
void CDecoderBase::SampleSegmentProfileConnected(bdvector<SCANPOINT>* out, BD_POINT p, BD_POINT q) const {
    out->count = 0;
    if (!HasPixels(image) || !Inside(image, p.x, p.y) || !Inside(image, q.x, q.y)) return;
    if (p.x == q.x && p.y == q.y) return;
    auto add = [&](int x, int y) { AddPoint(out, Pixel(image, x, y), x, y); };
    if (p.y == q.y) {
        const int lo = p.x < q.x ? p.x : q.x, hi = p.x < q.x ? q.x : p.x;
        const uint32_t room = static_cast<uint32_t>(hi - lo) + 2;
        if (out->capacity < room) out->Allocate(room);
        for (int x = lo; x <= hi; ++x) add(x, p.y);
        return;
    }
    if (p.x == q.x) {
        const int lo = p.y < q.y ? p.y : q.y, hi = p.y < q.y ? q.y : p.y;
        const uint32_t room = static_cast<uint32_t>(hi - lo) + 2;
        if (out->capacity < room) out->Allocate(room);
        for (int y = lo; y <= hi; ++y) add(p.x, y);
        return;
    }
    // Enough for the slanted path: each column gives one sample, |dx| + 1 in all, and the
    // filled-in rows add at most |dy| - 1.
    const uint32_t room = static_cast<uint32_t>(std::llabs(int64_t(q.x) - p.x) + std::llabs(int64_t(q.y) - p.y));
    if (out->capacity < room) out->Allocate(room);
    // From the upper point U to the lower point L.
    const BD_POINT u = p.y < q.y ? p : q;
    const BD_POINT l = p.y < q.y ? q : p;
    const int64_t dx = int64_t(l.x) - u.x, dy = int64_t(l.y) - u.y;  // dy > 0, dx != 0
    const bool falling = dx < 0;                                       // slope <= 0
    const int step = falling ? -1 : 1;
    // The row at column i, in double from the exact offset, kept inside the segment's rows.
    auto rowAt = [&](int64_t i) {
        // The product is exact in integers, so the division is the only place where rounding
        // enters and no error carries over from column to column.
        const double offset = static_cast<double>(dy * (i - u.x)) / static_cast<double>(dx);
        int64_t r = u.y + static_cast<int64_t>(falling ? RoundToWhole(offset) : std::trunc(offset));
        if (r < u.y) r = u.y;
        if (r > l.y) r = l.y;
        return static_cast<int>(r);
    };
    int previous = rowAt(u.x);
    add(u.x, previous);
    for (int64_t i = int64_t(u.x) + step; falling ? i >= l.x : i <= l.x; i += step) {
        const int row = rowAt(i);
        // Rows jumped over between two columns are shared out: the first half, with the odd one,
        // goes to the previous column and the rest to this one. From (0,0) to (2,6) the rows are
        // 0, 3, 6, so column 1 has a gap of 2 and adds (0,1), (1,2) and then its own (1,3). On a
        // flat line the gap is 0 or less and nothing is filled in.
        const int gap = row - previous - 1;
        if (gap > 0) {
            const int inPrevious = (gap + 1) / 2;
            for (int k = 1; k <= inPrevious; ++k) add(static_cast<int>(i - step), previous + k);
            for (int k = inPrevious + 1; k <= gap; ++k) add(static_cast<int>(i), previous + k);
        }
        add(static_cast<int>(i), row);
        previous = row;
    }
}

void CDecoderBase::SampleColumn(bdvector<unsigned char>* out, unsigned x, unsigned y1, unsigned y2) const {
    out->count = 0;
    if (!HasPixels(image) || x >= image->width) return;
    unsigned lo = y1 < y2 ? y1 : y2, hi = y1 < y2 ? y2 : y1;
    // Rows may be given in either order. A range starting below the image gives nothing, while one
    // that only ends below it is cut at the last row.
    if (lo >= image->height) return;
    if (hi >= image->height) hi = image->height - 1;
    out->Reserve(hi - lo + 1);
    const int cx = static_cast<int>(x);
    // Each value is the mean, rounded down, of this column and the one to its right. The last
    // column uses its left neighbour instead, and in an image one pixel wide it is paired with
    // itself, which leaves the value unchanged.
    const int other = x + 1 < image->width ? cx + 1 : (cx >= 1 ? cx - 1 : cx);
    for (unsigned y = lo; y <= hi; ++y)
        out->Add(static_cast<unsigned char>((Pixel(image, cx, int(y)) + Pixel(image, other, int(y))) >> 1));
}

// ---- Ray samplers ------------------------------------------------------------------------

void CDecoderBase::SampleAlongSlope(bdvector<SCANPOINT>* out, const BD_POINT* start, bool forward, float slope,
                                    float invSlope) const {
    out->count = 0;
    if (!HasPixels(image) || !Inside(image, start->x, start->y)) return;
    // Each step moves one pixel along a single axis until the image ends, so width + height is
    // ample. The sum is tested in 64 bits first because it could wrap in 32.
    out->Reserve(static_cast<uint32_t>(uint64_t(image->width) + image->height > 0xFFFFFFFFu
                                           ? 0xFFFFFFFFu
                                           : image->width + image->height));
    auto add = [&](int x, int y) { AddPoint(out, Pixel(image, x, y), x, y); };
    add(start->x, start->y);
    if (std::isnan(slope)) return;
    // Forward means growing x on a flat line but growing y on a steep one, so the same flag can
    // point in opposite directions on either side of slope 1.
    const int dir = forward ? 1 : -1;
    if (std::fabs(slope) < 1) {
        const float perStep = slope * static_cast<float>(dir);
        float acc = 0;
        for (int64_t x = int64_t(start->x) + dir;; x += dir) {
            // The shift is summed up in float step by step, unlike the walks that multiply by k.
            // Replacing the sum by a product could move samples to other pixels on long lines.
            acc += perStep;
            const int y = TruncToInt(static_cast<float>(start->y) + 0.5f + acc);
            if (!Inside(image, x, y)) return;
            add(static_cast<int>(x), y);
        }
    } else {
        if (!std::isfinite(invSlope)) return;
        // The direction comes from the sign of slope and only the size from invSlope. With slope
        // -2, invSlope -0.5 and forward from (10,10), x is trunc(10.0) = 10 at row 11 and
        // trunc(9.5) = 9 at row 12.
        const float magnitude = std::fabs(invSlope);
        const float perStep = static_cast<float>(dir) * (slope < 0 ? -magnitude : magnitude);
        float acc = 0;
        for (int64_t y = int64_t(start->y) + dir;; y += dir) {
            acc += perStep;
            const int x = TruncToInt(static_cast<float>(start->x) + 0.5f + acc);
            if (!Inside(image, x, y)) return;
            add(x, static_cast<int>(y));
        }
    }
}

void CDecoderBase::SampleRayInBox(bdvector<unsigned char>* out, const BD_POINT* start, int xMin, int xMax, int yMin,
                                  int yMax, double angle) const {
    out->count = 0;
    if (!HasPixels(image) || !Inside(image, start->x, start->y)) return;
    const Box box = ClipBox(image, xMin, xMax, yMin, yMax);
    out->Reserve(box.LongestRay());
    // The start is added even when it lies outside the box. The walk then ends at the first
    // position the box doesn't contain, so a ray can't enter the box from a distance.
    out->Add(Pixel(image, start->x, start->y));
    WalkRay(start->x, start->y, angle, -1, [&](int x, int y) {
        if (!box.Contains(x, y)) return false;
        out->Add(Pixel(image, x, y));
        return true;
    });
}

void CDecoderBase::SampleRayInBoxAveraged(bdvector<unsigned char>* out, const BD_POINT* start, int xMin, int xMax,
                                          int yMin, int yMax, int n, double angle, int maxSteps) const {
    out->count = 0;
    if (!HasPixels(image) || !Inside(image, start->x, start->y)) return;
    const Box box = ClipBox(image, xMin, xMax, yMin, yMax);
    out->Reserve(box.LongestRay());
    out->Add(Pixel(image, start->x, start->y));
    if (!std::isfinite(angle)) return;
    const double t = DegToRad(angle);
    const double c = std::cos(t), s = std::sin(t);
    // AverageAcross picks rows or columns by this slope. When a component is exactly zero, 1e30
    // replaces the quotient that would divide by it.
    const double slope = c == 0 ? 1e30 : s / c;
    const double invSlope = s == 0 ? 1e30 : c / s;
    int64_t limit = -1;
    // maxSteps is a length along the ray, while WalkRay counts steps on the major axis, hence the
    // factor. At 60 degrees y is the major axis, and 100 becomes 100 * 0.866, rounded to 87. Zero
    // or less leaves the box as the only limit.
    if (maxSteps > 0) {
        const bool xMajor = std::fabs(std::tan(t)) < 1;
        limit = RoundToInt(maxSteps * std::fabs(xMajor ? c : s));
    }
    WalkRay(start->x, start->y, angle, limit, [&](int x, int y) {
        if (!box.Contains(x, y)) return false;
        out->Add(ToByte(AverageAcross<double>(image, x, y, n, slope, invSlope)));
        return true;
    });
}

void CDecoderBase::SampleRayInBoxHalf(bdvector<unsigned char>* out, const BD_POINT* start, int xMin, int xMax,
                                      int yMin, int yMax, double angle) const {
    out->count = 0;
    if (!HasPixels(image) || !Inside(image, start->x, start->y)) return;
    const Box clipped = ClipBox(image, xMin, xMax, yMin, yMax);
    // A clipped box can still hold large values when it lay outside the image, so doubling is done
    // in 64 bits and held to the int range.
    auto twice = [](int v) {
        const int64_t d = 2 * int64_t(v);
        return static_cast<int>(d > INT_MAX ? INT_MAX : (d < INT_MIN ? INT_MIN : d));
    };
    // The maximum is exactly twice the last pixel, so the half position beyond it is already
    // outside. The walk and the start below use the same doubled coordinates.
    const Box box{twice(clipped.xMin), twice(clipped.xMax), twice(clipped.yMin), twice(clipped.yMax)};
    const int sx = static_cast<int>(HalfGrid(start->x, Width(image)));
    const int sy = static_cast<int>(HalfGrid(start->y, Height(image)));
    out->Reserve(box.LongestRay());
    out->Add(HalfPixelValue(sx, sy));
    WalkRay(sx, sy, angle, -1, [&](int x, int y) {
        if (!box.Contains(x, y)) return false;
        out->Add(HalfPixelValue(x, y));
        return true;
    });
}

// ---- Single positions --------------------------------------------------------------------

unsigned char CDecoderBase::HalfPixelValue(int x2, int y2) const {
    const int64_t c = x2 / 2, r = y2 / 2;
    const bool xOdd = (x2 % 2) != 0, yOdd = (y2 % 2) != 0;
    auto p = [&](int64_t x, int64_t y) { return static_cast<double>(ClampedPixel(image, x, y)); };
    // Even coordinates fall on a pixel and odd ones halfway to the next: x2 = 21 with an even y2
    // is the mean of columns 10 and 11. At the far edge the missing neighbour is the edge pixel
    // itself.
    if (!xOdd && !yOdd) return ClampedPixel(image, c, r);
    if (xOdd && !yOdd) return ToByte(RoundToInt((p(c, r) + p(c + 1, r)) * 0.5));
    if (!xOdd && yOdd) return ToByte(RoundToInt((p(c, r) + p(c, r + 1)) * 0.5));
    // Between four pixels each row is rounded before the two are averaged. Pixels 1, 2 above 1, 1
    // give 2 and 1, then 1.5 and so 2, where the plain mean 1.25 would give 1, so merging the
    // steps changes values.
    const int u = RoundToInt((p(c, r) + p(c + 1, r)) * 0.5);
    const int v = RoundToInt((p(c, r + 1) + p(c + 1, r + 1)) * 0.5);
    return ToByte(RoundToInt((u + v) * 0.5));
}

int CDecoderBase::AveragePixelAcross(int x, int y, int n, double slope, double invSlope) const {
    return AverageAcross<double>(image, x, y, n, slope, invSlope);
}

// For many averages at one slope: make the plan once, then pass it to AveragePixelAcrossPlanned,
// which works in double as this does. The plan has to be made again when the slope, n or the image
// size changes.
void CDecoderBase::PlanPixelAcross(ACROSSPLAN* plan, int n, double slope, double invSlope) const {
    MakeAcrossPlan<double>(plan, image, n, slope, invSlope);
}

int CDecoderBase::AveragePixelAcrossPlanned(const ACROSSPLAN& plan, int x, int y) const {
    return AverageAcrossPlanned<double>(image, plan, x, y);
}

// Returns a grey value, or -1 where none can be taken. The larger the module, the more pixels are
// averaged: nine above 10, a cross of five above 7, and otherwise an interpolation between four.
int CDecoderBase::SampleModuleGrey(double x, double y, double moduleSize) const {
    if (!HasPixels(image) || !IsPointInImage(x, y)) return -1;
    const int w = Width(image), h = Height(image);
    int g;
    if (moduleSize > 7) {
        const int rx = RoundToInt(x), ry = RoundToInt(y);
        // The window needs a pixel on every side of the rounded centre. Without that the single
        // pixel under the truncated position is used, which the first check has shown to exist.
        if (rx >= 1 && rx <= w - 2 && ry >= 1 && ry <= h - 2) {
            if (moduleSize > 10) {
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) sum += Pixel(image, rx + dx, ry + dy);
                g = sum / 9;
            } else {
                g = (Pixel(image, rx, ry - 1) + Pixel(image, rx - 1, ry) + Pixel(image, rx, ry) +
                     Pixel(image, rx, ry + 1) + Pixel(image, rx + 1, ry)) /
                    5;
            }
        } else {
            g = Pixel(image, static_cast<int>(x), static_cast<int>(y));
        }
    } else {
        const int cx = static_cast<int>(x), cy = static_cast<int>(y);
        // Interpolation needs the next column and row, so a point in the last of either gives -1,
        // even though large modules still get a value there.
        if (cx + 1 >= w || cy + 1 >= h) return -1;
        const double p00 = Pixel(image, cx, cy), p10 = Pixel(image, cx + 1, cy);
        const double p01 = Pixel(image, cx, cy + 1), p11 = Pixel(image, cx + 1, cy + 1);
        // The fraction is dropped after each row and again at the end. At (10.5, 20.25) with 100,
        // 121 above 60, 80, the rows give 110 and 70, and the result is 110 - 0.25 * 40 = 100.
        const int top = static_cast<int>(p00 + (x - cx) * (p10 - p00));
        const int bottom = static_cast<int>(p01 + (x - cx) * (p11 - p01));
        g = static_cast<int>(top + (y - cy) * (bottom - top));
    }
    return g;
}

bool CDecoderBase::SampleModule(unsigned char threshold, bool wantLight, double x, double y,
                                double moduleSize) const {
    const int g = SampleModuleGrey(x, y, moduleSize);
    // False is returned here whatever was asked for, so a false answer doesn't prove that the
    // module has the other colour.
    if (g < 0) return false;
    // A grey equal to the threshold counts as light: with threshold 128, a value of 128 is light
    // and 127 is dark.
    return wantLight ? g >= threshold : g < threshold;
}
