// The 1D post-pass. After all families have run, the places where this call's line scan
// saw a bar pattern that it could not decode are followed across the bars to outline a
// candidate region; each region is decoded from the dark coverage of all its lines, as it
// is and turned by 1 and 2 degrees either way. Regions that still fail become 1D
// located-only reports when those are asked for, and such reports that cross another
// result at a markedly different angle are dropped again.
#include "PostPass.h"

#include <cmath>

#include "Edges.h"
#include "LinearDecoder.h"
#include "ResultCleanup.h"

namespace {

double CornerDistance(const DW_POINT& a, const DW_POINT& b) {
    return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

// Angle of a result's corner-0-to-corner-1 side, in (-90, 90].
double SideAngle(const DECODERESULT& r) {
    return LineAngleDegPixels(CornerPoint(r.points[0]), CornerPoint(r.points[1]));
}

// Slope from p to q in single precision; 10000 for a vertical line.
float PixelSlope(BD_POINT p, BD_POINT q) {
    if (p.x == q.x) return 10000.0f;
    return static_cast<float>(static_cast<double>(p.y) - q.y) / static_cast<float>(static_cast<double>(p.x) - q.x);
}

// The retry turns, in degrees, in the order they are tried.
const double kRetryTurns[4] = {1, -1, 2, -2};

}  // namespace

void RotateQuad(BD_POINT out[4], const BD_POINT in[4], double degrees) {
    BD_POINT c = QuadCentre(in);
    if (c.x == kFarCoordinate && c.y == kFarCoordinate) {
        // Parallel diagonals: turn about the mean of the corners instead.
        double sx = 0, sy = 0;
        for (int k = 0; k < 4; ++k) {
            sx += in[k].x;
            sy += in[k].y;
        }
        c.x = TruncToInt(sx / 4);
        c.y = TruncToInt(sy / 4);
    }
    const double x = degrees * M_PI / 180.0;
    const double cs = std::cos(x), sn = std::sin(x);
    for (int k = 0; k < 4; ++k) {
        const double dx = static_cast<double>(in[k].x) - c.x, dy = static_cast<double>(in[k].y) - c.y;
        out[k].x = TruncToInt(c.x + dx * cs - dy * sn);
        out[k].y = TruncToInt(c.y + dx * sn + dy * cs);
    }
}

double LineAngleDifference(double a, double b) {
    double d = std::fabs(a - b);
    if (d > 90) d = 180 - d;
    return d;
}

void DropCrossingLocated(bdvector<DECODERESULT>* results) {
    bool changed = true;
    while (changed) {
        changed = false;
        for (uint32_t i = 0; i < results->count && !changed; ++i) {
            const DECODERESULT& a = (*results)[i];
            if (a.type != TYPE_LOCATED_LINEAR) continue;
            const double angleA = SideAngle(a);
            for (uint32_t j = 0; j < results->count; ++j) {
                const DECODERESULT& b = (*results)[j];
                if (b.type == TYPE_LOCATED_LINEAR) continue;
                if (LineAngleDifference(angleA, SideAngle(b)) <= 30) continue;
                if (!QuadsOverlap(a.points, b.points)) continue;
                results->RemoveAt(i);
                changed = true;
                break;
            }
        }
    }
}

double CLinearDecoder::MinResultHeight() const {
    double h = 0;
    bool any = false;
    for (const DECODERESULT& r : *results) {
        const double d = CornerDistance(r.points[0], r.points[2]);
        if (!any || d < h) h = d;
        any = true;
    }
    return h;
}

void CLinearDecoder::PostPass() {
    if (!image || !image->data || !settings || !results) {
        failedPoints.count = 0;
        return;
    }
    bdvector<DECODERESULT>& L = locatedCandidates;
    L.count = 0;

    // The failed points are those of this call's scan: the scan empties the list when it
    // starts and the list is consumed below, so a call without a scan finds none.
    const double h = MinResultHeight();
    for (uint32_t i = 0; i < failedPoints.count; ++i) {
        if (TimeBudgetExceeded()) break;
        const FAILEDPOINT& point = failedPoints[i];
        if (IsPixelInAnyResult(results, point.probe) || IsPixelInAnyResult(&L, point.probe)) continue;
        TraceFailedPoint(&L, &point, h);
    }
    failedPoints.count = 0;
    RemoveDuplicateResults(&L);

    // Each read region leaves the list and the walk starts again from the first entry.
    bool again = true;
    while (again) {
        again = false;
        for (uint32_t i = 0; i < L.count; ++i) {
            if (TimeBudgetExceeded()) break;
            if (RetryLocated(&L[i])) {
                L.RemoveAt(i);
                again = true;
                break;
            }
        }
    }

    const uint32_t c = results->count;
    bool tilted = false;
    for (const DECODERESULT& r : *results) {
        const double a = std::fabs(SideAngle(r));
        if (a >= 8 && a <= 82) tilted = true;
    }
    if (settings->typeMask & TYPE_LOCATED_LINEAR) {
        for (const DECODERESULT& e : L) {
            const double a = std::fabs(SideAngle(e));
            if (c == 0 || tilted || a < 8 || a > 82) results->Add(e);
        }
    }
    if (results->count > 1) DropCrossingLocated(results);
}

void CLinearDecoder::TraceFailedPoint(bdvector<DECODERESULT>* candidates, const FAILEDPOINT* point,
                                      double minHeight) {
    bdvector<SCANPOINT>& profile = *scanBuffer;
    SampleSegmentProfileN(&profile, point->start, point->end, 2);
    if (profile.count < 2) return;
    SEGMENTPARAMS stats;
    ProfileStats(&stats, profile, 0, profile.count - 1);
    if (stats.max < stats.min) return;
    const int mid = (stats.min + stats.max) >> 1;
    const int t = static_cast<int>(std::floor((stats.max - stats.min) / 12.0 + 0.5));
    FindWidthPointsProfile(0, static_cast<int>(profile.count) - 1, profile, &traceFirst, t, mid,
                           ProfileBorderEnds(profile));
    if (traceFirst.count < 13 || traceFirst.count > 150) return;

    const float s = PixelSlope(point->start, point->end);
    // Every accepted step moves at least 7 pixels across, so a walk leaves the image
    // within this many steps; the bound only makes that explicit.
    const int maxSteps = static_cast<int>((image->width + image->height) / 7) + 2;

    // A line whose width points still show the reference's bars: most of them, or, for
    // longer symbols, almost all of either half (a local flaw spoils the other half).
    auto follows = [&](const bdvector<WIDTHPOINT1>& next) {
        const uint32_t r = traceReference.count;
        const int m = CountMatchingWidthPoints(&traceReference, 0, r - 1, &next);
        if (m > 0.75 * r) return true;
        if (r < 21) return false;
        const uint32_t q = r / 2 - (r % 2 == 0 ? 1 : 0);
        return CountMatchingWidthPoints(&traceReference, 0, q, &next) > 0.9 * q ||
               CountMatchingWidthPoints(&traceReference, q, 2 * q, &next) > 0.9 * q;
    };

    BD_POINT ends[4];  // upper start, upper end, lower start, lower end
    int distance[2] = {0, 0};
    int step = 10;
    for (int side = 0; side < 2; ++side) {
        const int sign = side == 0 ? 1 : -1;
        const int halfWidth = side == 0 ? 2 : 4;
        BD_POINT curStart = point->start, curEnd = point->end;
        traceReference = traceFirst;
        for (int n = 0; n < maxSteps; ++n) {
            if (TimeBudgetExceeded()) break;
            BD_POINT nextStart, nextEnd;
            const bool inStart = OffsetPixelAcrossSlope(&nextStart, curStart, sign * step, s);
            const bool inEnd = OffsetPixelAcrossSlope(&nextEnd, curEnd, sign * step, s);
            if (!inStart || !inEnd) break;
            SampleSegmentProfileN(&profile, nextStart, nextEnd, halfWidth);
            if (profile.count == 0) break;
            FindWidthPointsProfile(0, static_cast<int>(profile.count) - 1, profile, &traceCandidates, t, mid,
                                   ProfileBorderEnds(profile));
            if (traceCandidates.count < 13 || !follows(traceCandidates)) break;
            distance[side] += step;
            curStart = nextStart;
            curEnd = nextEnd;
            traceReference = traceCandidates;
            // Upward the step alternates; downward it keeps the value that came next.
            if (side == 0) step = step == 10 ? 7 : 10;
        }
        ends[2 * side] = curStart;
        ends[2 * side + 1] = curEnd;
    }

    const int total = distance[0] + distance[1];
    if (total == 0) return;
    if (!((minHeight != 0 && total > minHeight / 2) || total > 27)) return;
    DECODERESULT candidate;
    candidate.type = TYPE_LOCATED_LINEAR;
    const int k = RoundToInt(0.2 * total);
    BD_POINT corner;
    OffsetPixelAcrossSlope(&corner, ends[0], k, s);
    SetResultCorner(&candidate, 0, corner);
    OffsetPixelAcrossSlope(&corner, ends[1], k, s);
    SetResultCorner(&candidate, 1, corner);
    OffsetPixelAcrossSlope(&corner, ends[2], -k, s);
    SetResultCorner(&candidate, 2, corner);
    OffsetPixelAcrossSlope(&corner, ends[3], -k, s);
    SetResultCorner(&candidate, 3, corner);
    candidates->Add(candidate);
}

bool CLinearDecoder::RetryLocated(DECODERESULT* entry) {
    BD_POINT q[4];
    ResultQuad(*entry, q);
    if (DecodeLocatedQuad(q, entry)) return true;
    for (double turn : kRetryTurns) {
        if (TimeBudgetExceeded()) return false;
        BD_POINT turned[4];
        RotateQuad(turned, q, turn);
        if (DecodeLocatedQuad(turned, entry)) return true;
    }
    return false;
}

bool CLinearDecoder::DecodeLocatedQuad(const BD_POINT q[4], const DECODERESULT* /*entry*/) {
    LOCATEDFRAME frame;
    if (!FrameLocatedQuad(q, &frame)) return false;
    if (!MeasureDarkCoverage(frame)) return false;
    if (!CoverageToStrips(frame)) return false;
    unsigned first = 0, last = 0;
    if (!DecodeStrips(&locatedResult, &first, &last, &coverageStrips, NarrowWidthEstimate(&coverageStrips)))
        return false;
    if (first >= coverageStrips.count) first = coverageStrips.count - 1;
    if (last >= coverageStrips.count) last = coverageStrips.count - 1;
    return FinishLocatedResult(frame, first, last);
}

bool CLinearDecoder::FrameLocatedQuad(const BD_POINT q[4], LOCATEDFRAME* frame) const {
    // The first side, lengthened so that the quiet zones are inside.
    frame->p0 = q[0];
    frame->p1 = q[1];
    MovePixelBeyond(&frame->p0, q[1], 12);
    MovePixelBeyond(&frame->p1, q[0], 12);
    const BD_POINT p0 = frame->p0, p1 = frame->p1;
    frame->length = RoundToInt(std::hypot(static_cast<double>(p1.x) - p0.x, static_cast<double>(p1.y) - p0.y));
    if (frame->length <= 10) return false;

    // Which side of the first side the region lies on: moves across go towards it.
    const float s = PixelSlope(q[0], q[1]);
    bool f;
    if (q[0].x == q[1].x)
        f = q[0].x < q[2].x;
    else
        f = static_cast<float>(q[3].y) - s * static_cast<float>(q[3].x) <
            static_cast<float>(q[1].y) - s * static_cast<float>(q[1].x);
    frame->slope = s;
    frame->sign = f ? -1 : 1;
    frame->height = RoundToInt(std::hypot(static_cast<double>(q[0].x) - q[2].x, static_cast<double>(q[0].y) - q[2].y));
    return true;
}

bool CLinearDecoder::OffsetAcross(const LOCATEDFRAME& frame, BD_POINT* out, BD_POINT p, int d) const {
    return OffsetPixelAcrossSlope(out, p, frame.sign * d, frame.slope);
}

bool CLinearDecoder::MeasureDarkCoverage(const LOCATEDFRAME& frame) {
    bdvector<SCANPOINT>& profile = *scanBuffer;
    const int hgt = frame.height;
    // Levels from the middle line of the region.
    BD_POINT a, b;
    if (!OffsetAcross(frame, &a, frame.p0, hgt / 2) || !OffsetAcross(frame, &b, frame.p1, hgt / 2)) return false;
    SampleSegmentProfileN(&profile, a, b, 2);
    if (profile.count < 2) return false;
    SEGMENTPARAMS stats;
    ProfileStats(&stats, profile, 0, profile.count - 1);
    if (stats.max < stats.min) return false;
    const int mid = (stats.min + stats.max) >> 1;
    const int t = static_cast<int>(std::floor((stats.max - stats.min) / 12.0 + 0.5));

    // Dark coverage: how many lines of the region see each position along it dark.
    // Each dark run adds one at its first counter and takes one off after its last; the
    // running sum at the end gives the counts (one spare counter takes the last ends).
    const uint32_t counters = static_cast<uint32_t>(frame.length) + 10;
    coverage.Reserve(counters + 1);
    coverage.count = counters;
    for (uint32_t k = 0; k <= counters; ++k) coverage.data[k] = 0;
    for (int i = 1; i <= hgt; ++i) {
        if (TimeBudgetExceeded()) return false;
        if (!OffsetAcross(frame, &a, frame.p0, i) || !OffsetAcross(frame, &b, frame.p1, i)) return false;
        SampleSegmentProfileN(&profile, a, b, 2);
        FindWidthPointsProfile(0, static_cast<int>(profile.count) - 1, profile, &traceCandidates, t, mid,
                               ProfileBorderEnds(profile));
        for (const WIDTHPOINT1& w : traceCandidates) {
            int from = RoundToInt(w.position - w.width);
            int to = RoundToInt(w.position) - 1;
            if (from < 0) from = 0;
            if (to > static_cast<int>(counters) - 1) to = static_cast<int>(counters) - 1;
            if (from > to) continue;
            ++coverage.data[from];
            --coverage.data[to + 1];
        }
    }
    for (uint32_t k = 1; k < counters; ++k) coverage.data[k] += coverage.data[k - 1];
    return true;
}

bool CLinearDecoder::CoverageToStrips(const LOCATEDFRAME& frame) {
    // Bars where more than 60 % of the lines are dark, edges placed between counters.
    const int len = frame.length;
    const unsigned Q = static_cast<unsigned>(RoundToInt(0.6 * frame.height));
    const unsigned* c = coverage.data;
    const int endIndex = len + 9;
    int j = 1;
    while (j < endIndex && c[j] <= Q) ++j;
    if (j >= endIndex || j >= len - 10) return false;
    coverageStrips.Reserve(40);
    coverageStrips.count = 0;
    float u = static_cast<float>(j) - static_cast<float>(c[j - 1]) / static_cast<float>(c[j]);
    for (;;) {
        ++j;
        while (j < endIndex && c[j] > Q) ++j;
        if (j >= endIndex) return false;  // a bar still open at the end of the region
        const float e = static_cast<float>(j) + static_cast<float>(c[j]) / static_cast<float>(c[j - 1]);
        STRIPDESCR bar;
        bar.start = u;
        bar.width = e - u;
        coverageStrips.Add(bar);
        ++j;
        while (j < endIndex && c[j] <= Q) ++j;
        if (j >= endIndex) break;
        u = static_cast<float>(j) - static_cast<float>(c[j - 1]) / static_cast<float>(c[j]);
        STRIPDESCR space;
        space.start = e;
        space.width = u - e;
        coverageStrips.Add(space);
    }
    return coverageStrips.count >= LINEAR_MIN_STRIPS;
}

bool CLinearDecoder::FinishLocatedResult(const LOCATEDFRAME& frame, unsigned first, unsigned last) {
    // Corners from the lengthened first side and the side the region's height across from it.
    bdvector<SCANPOINT>& profile = *scanBuffer;
    SampleSegmentProfile(&profile, frame.p0, frame.p1);
    if (profile.count == 0) return false;
    int startIndex = static_cast<int>(coverageStrips[first].start);
    if (startIndex < 0) startIndex = 0;
    if (startIndex > static_cast<int>(profile.count) - 1) startIndex = static_cast<int>(profile.count) - 1;
    const BD_POINT start{profile[static_cast<uint32_t>(startIndex)].x, profile[static_cast<uint32_t>(startIndex)].y};
    BD_POINT end;
    StripEndPoint(&end, &coverageStrips, last, &profile, false);
    SetResultCorner(&locatedResult, 0, start);
    SetResultCorner(&locatedResult, 1, end);
    BD_POINT corner;
    OffsetAcross(frame, &corner, start, frame.height);
    SetResultCorner(&locatedResult, 2, corner);
    OffsetAcross(frame, &corner, end, frame.height);
    SetResultCorner(&locatedResult, 3, corner);
    const unsigned span = last > first ? last - first : first - last;
    locatedResult.barCount = static_cast<int>(((span + 1) >> 1) + 1);
    locatedResult.quality = 0;

    // Stacked rows wait for their partners; everything else is final, and not painted.
    const uint32_t stacked = RouteStackedRow(&locatedResult);
    if (stacked == TYPE_DATABAR_STACKED)
        CombineStackedRows();
    else if (stacked == TYPE_DATABAR_EXPANDED_STACKED)
        CombineExpandedStackedRows();
    else
        results->Add(locatedResult);
    return true;
}
