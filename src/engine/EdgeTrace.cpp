// Edge tracing from a seed pixel along rows (near-vertical edges) or columns
// (near-horizontal edges), and the line fit of the traced pixels.
#include <cmath>
#include <cstdlib>

#include "DecoderBase.h"
#include "Edges.h"

// ---- Edge line fit -------------------------------------------------------------------

void EdgeLineFromSlope(LINEGENERALDESCR* out, double slope, double intercept) {
    // The general branch would take atan of minus infinity here and end with b = -1. The constants
    // keep b at +1.
    if (slope == 0) {
        // The horizontal line with the normal that cos(pi/2) gives in double precision.
        out->a = 6.123233995736766e-17;
        out->b = 1;
        out->c = -intercept;
        out->angleDeg = -3.5083546492674384e-15;
    } else {
        // t is the direction of the unit normal, so y = slope * x + intercept becomes a * x + b *
        // y + c = 0. For slope 1, t is -45 degrees, a is 0.707, b is -0.707 and the line angle
        // comes out as 45.
        const double t = std::atan(-1 / slope);
        out->a = std::cos(t);
        out->b = std::sin(t);
        out->c = -intercept * out->b;
        // A zero b means a vertical line, whose angle is set directly to avoid the division.
        out->angleDeg = out->b == 0 ? 90 : std::atan(-out->a / out->b) * 180 / M_PI;
    }
    out->angleRad = DegToRad(out->angleDeg);
}

// The row tracer passes xOnY as true and the column tracer as false, but both get back slope and
// intercept in the same y = slope * x + intercept form.
void FitEdgeLine(LINEGENERALDESCR* out, const bdvector<BD_POINT>& points, bool xOnY) {
    double slope = 0, intercept = 0;
    FitLineToPixels(&slope, &intercept, points, xOnY);
    EdgeLineFromSlope(out, slope, intercept);
}

namespace {

// The x shift per row of a near-vertical line, in the direction of the trace.
double RowShift(const LINEGENERALDESCR& line, bool up) {
    // This is the x change for one row: about 0.18 at 80 degrees, 1 at 45, and very large near 0.
    // As y grows downwards, a line with a positive angle moves left when traced up and right when
    // traced down.
    const double h = std::tan(M_PI / 2 - std::fabs(line.angleRad));
    if (up) return line.angleDeg > 0 ? -h : h;
    return line.angleDeg < 0 ? -h : h;
}

// A zero gradient matches neither sign, so a flat window yields no candidate and ends the trace.
bool SameSign(int g, int reference) { return reference > 0 ? g > 0 : g < 0; }

}  // namespace

// ---- Tracers -------------------------------------------------------------------------

bool CDecoderBase::TraceEdgeAlongRows(BD_POINT* end, bdvector<BD_POINT>* points, bdvector<BD_POINT>* points2,
                                      const EDGEPOINT* seed, bool up, int maxSteps, LINEGENERALDESCR** lineOut) {
    // lineOut works both ways: it brings in the record to fill and is nulled at once. It points to
    // the record again only if a refit takes place.
    LINEGENERALDESCR* record = lineOut ? *lineOut : nullptr;
    if (lineOut) *lineOut = nullptr;
    if (!image || !image->data || !seed) return false;
    const int W = static_cast<int>(image->width), H = static_cast<int>(image->height);
    const int sx = seed->point.x, sy = seed->point.y;
    if (!(sx >= 6 && sx < W - 4 && sy > 4 && sy < H - 4)) return false;

    // The strongest of three gradients with the seed's polarity sets the sign to follow and the
    // strength that later pixels are measured against.
    int d = 0;
    for (int k = -1; k <= 1; ++k) {
        const int g = GradientX(image, sx + k, sy);
        if ((seed->polarity ? g > 0 : g < 0) && std::abs(g) > std::abs(d)) d = g;
    }
    if (std::abs(d) <= 249) return false;
    const double strength = std::abs(d);

    *end = seed->point;
    LINEGENERALDESCR local = seed->line;
    double shift = RowShift(local, up);
    BD_POINT last = seed->point;
    for (;;) {
        // Rows are sampled three apart, which is why the predicted x below adds three times the
        // per-row shift.
        const int ny = up ? last.y - 3 : last.y + 3;
        if (ny < 2 || ny + 1 >= H) break;
        // The prediction stays in double until it is known to lie inside the image, so
        // that the shift of a near-horizontal line cannot overflow.
        const double predicted = last.x + 3 * shift;
        // Written as a negated range test, this also stops on a NaN prediction, for which both
        // comparisons are false.
        if (!(predicted >= 3 && predicted < W - 3)) break;
        const int p = static_cast<int>(predicted);
        // The limit counts rows from the seed, 0 meaning none, and looks at the last accepted
        // pixel. With maxSteps 10 the trace goes on from row offset 9, may accept offset 12, and
        // then stops.
        if (maxSteps > 0 && std::abs(last.y - sy) > maxSteps) break;

        int best = 0, bx = -1;
        for (int k = -1; k <= 1; ++k) {
            const int g = GradientX(image, p + k, ny);
            if (SameSign(g, d) && std::abs(g) > std::abs(best)) {
                best = g;
                bx = p + k;
            }
        }
        if (bx < 0) break;
        const double u = std::abs(best);
        if (u < 0.3 * strength) break;
        BD_POINT cand;
        cand.x = bx;
        cand.y = ny;
        const double dist = local.DistanceToPixel(cand);
        // A weaker pixel must lie close to the line. With strength 1000, a gradient of 250 has
        // already ended the trace, 500 passes only within 2.25 pixels, and 800 skips this test.
        if (u < 0.7 * strength && u <= 699 && dist > 2.25) break;
        // Strong pixels skip the test above, so this periodic check keeps them from drifting off
        // the line unnoticed.
        if (points->count % 3 == 0 && dist > 3) break;

        *end = cand;
        last = cand;
        points->Add(cand);
        if (points->count % 5 == 0) points2->Add(cand);
        // Starting from a lone seed, the refit at 10 points uses the full list, as points2 holds
        // two entries. At 20 points it holds four and takes over. The early refit at 3 points is
        // made only when a record was supplied.
        if (points->count % 10 == 0 || (points->count == 3 && record)) {
            FitEdgeLine(&local, points2->count > 3 ? *points2 : *points, true);
            shift = RowShift(local, up);
            if (record) {
                *record = local;
                *lineOut = record;
            }
        }
    }
    // True means only that the trace could start; no pixel beyond the seed need have been added.
    return true;
}

bool CDecoderBase::TraceEdgeAlongColumns(BD_POINT* end, bdvector<BD_POINT>* points, bdvector<BD_POINT>* points2,
                                         const EDGEPOINT* seed, bool left, LINEPREDICATE accept,
                                         const LINEGENERALDESCR* reference, int maxSteps, LINEGENERALDESCR** lineOut) {
    LINEGENERALDESCR* record = lineOut ? *lineOut : nullptr;
    if (lineOut) *lineOut = nullptr;
    if (!image || !image->data || !seed) return false;
    const int W = static_cast<int>(image->width), H = static_cast<int>(image->height);
    const int sx = seed->point.x, sy = seed->point.y;
    auto inside = [&](int x, int y) { return x >= 2 && x < W - 2 && y >= 2 && y < H - 2; };
    if (!inside(sx, sy)) return false;

    int l = 0;
    // Unlike the row tracer, this one ignores the seed's polarity: the strongest gradient of
    // either sign decides which edge is followed.
    for (int k = -1; k <= 1; ++k) {
        const int g = GradientY(image, sx, sy + k);
        if (std::abs(g) > std::abs(l)) l = g;
    }
    if (std::abs(l) < 250) return false;
    const double strength = std::abs(l);

    *end = seed->point;
    LINEGENERALDESCR local = seed->line;
    BD_POINT last = seed->point;
    for (;;) {
        // Each step moves one column and searches around the last y, not a predicted one, so the
        // trace can follow at most one row of change per column.
        const int nx = left ? last.x - 1 : last.x + 1;
        if (nx < 2 || nx >= W - 2) break;
        if (maxSteps > 0 && std::abs(last.x - sx) > maxSteps) break;

        int best = 0, by = -1;
        for (int k = -1; k <= 1; ++k) {
            const int g = GradientY(image, nx, last.y + k);
            if (SameSign(g, l) && std::abs(g) > std::abs(best)) {
                best = g;
                by = last.y + k;
            }
        }
        if (by < 0) break;
        const double u = std::abs(best);
        if (u < 0.3 * strength) break;
        BD_POINT cand;
        cand.x = nx;
        cand.y = by;
        const double dist = local.DistanceToPixel(cand);
        if (u < 0.7 * strength && dist > 2.25) break;
        if (points->count % 3 == 0 && dist > 3) break;
        // Every accepted pixel keeps the seed's margins, so the next window stays inside.
        if (!inside(cand.x, cand.y)) break;

        *end = cand;
        last = cand;
        points->Add(cand);
        const uint32_t n = points->count;
        // points2 grows only at refits here. With a record and a lone seed, refits at 4 and 5
        // points use the full list, and from 6 on points2 has the three entries needed to replace
        // it.
        if (n % 10 == 0 || (record && n >= 4 && n <= 7)) {
            points2->Add(cand);
            FitEdgeLine(&local, points2->count >= 3 ? *points2 : *points, false);
            if (record) {
                *record = local;
                *lineOut = record;
            }
            // The line is judged only after a refit. The pixel that led to a rejection stays in
            // points and in *end.
            if (accept && reference && !accept(&local, reference)) break;
        }
    }
    return true;
}

// ---- Trace and fit -------------------------------------------------------------------

namespace {

void FillSegment(EDGEDESCR2D* out, const LINEGENERALDESCR& line, BD_POINT s, BD_POINT e, unsigned char polarity) {
    out->line = line;
    out->start.x = s.x;
    out->start.y = s.y;
    out->end.x = e.x;
    out->end.y = e.y;
    out->length = std::hypot(static_cast<double>(e.x - s.x), static_cast<double>(e.y - s.y));
    out->polarity = polarity;
}

}  // namespace

bool CDecoderBase::TraceEdgeAndFit(EDGEDESCR2D* out, const EDGEPOINT* seed, bool refineLine) {
    // Both trace-and-fit methods share these member lists, so each call discards the previous
    // contents. The tracers only append, hence the seed is added once here for both directions.
    tracePoints.count = 0;
    tracePoints2.count = 0;
    if (!seed || !image) return false;
    tracePoints.Add(seed->point);

    // One refined-line record, cleared here and given to both directions.
    LINEGENERALDESCR refined;
    LINEGENERALDESCR* reported = refineLine ? &refined : nullptr;
    BD_POINT upper = seed->point, lower = seed->point;
    TraceEdgeAlongRows(&upper, &tracePoints, &tracePoints2, seed, true, 0, &reported);
    EDGEPOINT copy = *seed;
    // A non-null pointer means the upward trace refitted the line, and the downward trace then
    // starts from that better estimate. Otherwise the copy keeps the seed's own line.
    if (reported) copy.line = *reported;
    // The first trace may have nulled the pointer, so it must be set again for the second to have
    // a record to fill.
    reported = refineLine ? &refined : nullptr;
    TraceEdgeAlongRows(&lower, &tracePoints, &tracePoints2, &copy, false, 0, &reported);
    // The count includes the seed, so both directions together must add at least 11 pixels. On
    // failure out is left untouched.
    if (tracePoints.count <= 11) return false;

    LINEGENERALDESCR line;
    FitEdgeLine(&line, tracePoints, true);
    BD_POINT s, e;
    // The traced ends may lie beside the final line, so they are projected onto it. Clamping
    // follows because a projected point can fall outside the image.
    ProjectPixelOntoLine(&s, line, upper);
    ProjectPixelOntoLine(&e, line, lower);
    ClampPixelToImage(&s);
    ClampPixelToImage(&e);
    FillSegment(out, line, s, e, seed->polarity);
    return true;
}

bool CDecoderBase::TraceEdgeAndFitBy(EDGEDESCR2D* out, const EDGEPOINT* seed, LINEPREDICATE accept,
                                     const LINEGENERALDESCR* reference, bool refineLine) {
    tracePoints.count = 0;
    tracePoints2.count = 0;
    if (!seed || !image) return false;
    tracePoints.Add(seed->point);

    LINEGENERALDESCR refined;
    LINEGENERALDESCR* reported = refineLine ? &refined : nullptr;
    BD_POINT leftEnd = seed->point, rightEnd = seed->point;
    // The return value can be ignored: if the trace cannot start, leftEnd stays on the seed and
    // the point count below decides.
    TraceEdgeAlongColumns(&leftEnd, &tracePoints, &tracePoints2, seed, true, accept, reference, 0, &reported);
    EDGEPOINT copy = *seed;
    if (reported) copy.line = *reported;
    reported = refineLine ? &refined : nullptr;
    TraceEdgeAlongColumns(&rightEnd, &tracePoints, &tracePoints2, &copy, false, accept, reference, 0, &reported);
    if (tracePoints.count <= 11) return false;

    LINEGENERALDESCR line;
    // The final fit takes the full list from both directions, not the sparse one used while
    // tracing.
    FitEdgeLine(&line, tracePoints, false);
    BD_POINT s, e;
    ProjectPixelOntoLine(&s, line, leftEnd);
    ProjectPixelOntoLine(&e, line, rightEnd);
    ClampPixelToImage(&s);
    ClampPixelToImage(&e);
    // The segment runs from the left end to the right end, as the row version runs from upper to
    // lower.
    FillSegment(out, line, s, e, seed->polarity);
    return true;
}
