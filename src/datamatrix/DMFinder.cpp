// Finder building blocks: row contrast, row segments, edge seeds from rows and columns,
// column probes, and the handling of traced solid sides (coverage, merging, refitting).
#include <cmath>
#include <cstdlib>

#include "DataMatrixDecoder.h"
#include "Edges.h"

// Rows apart of the three rows (and columns apart of the two columns) that make a seed.
static const int kSeedSpacing = 6;

// On a grey image the smallest and largest value in the row stretch decide both results: 40 and
// 240 give contrast 200 / 5 = 40 and level 140. A fifth of 9 or less is replaced by 15, so a span
// of 49 gives 15 while 50 gives 10, and contrast never comes out as 0.
void CDataMatrixDecoder::MeasureRowContrast(unsigned char* contrastOut, unsigned char* levelOut, int y, int x0,
                                            int x1) {
    if (image->kind == IMAGE_KIND_GREY) {
        RowMinMax(&rowStats, image, static_cast<unsigned>(y), x0, x1);
        const int span = int(rowStats.max) - int(rowStats.min);
        const unsigned char contrast = static_cast<unsigned char>(span > 0 ? span / 5 : 0);
        *contrastOut = contrast > 9 ? contrast : 15;
        *levelOut = static_cast<unsigned char>((int(rowStats.max) + int(rowStats.min)) * 0.5);
        return;
    }
    *contrastOut = 50;
    *levelOut = 127;
    // rowStats is set here too, so code that reads it after this call finds the full range and not
    // the values of an earlier grey row.
    rowStats.min = 0;
    rowStats.max = 255;
}

// The window reaches 7 pixels to each side of the seed, cut at the image borders. Level comes
// before contrast in this parameter list, the reverse of MeasureRowContrast, and the compiler
// can't catch a swap because both have the same type.
void CDataMatrixDecoder::MeasureLocalContrast(unsigned char* levelOut, unsigned char* contrastOut,
                                              const EDGEPOINT& seed) {
    int x0 = seed.point.x - 7, x1 = seed.point.x + 7;
    ClampXToImage(&x0);
    ClampXToImage(&x1);
    MeasureRowContrast(contrastOut, levelOut, seed.point.y, x0, x1);
}

void CDataMatrixDecoder::SplitRow(int* count, int* length, int width) {
    int b = width <= 1500 ? 60 : 100;
    int n = width / b;
    // Narrow rows are split again on a base of 30: width 200 gives 3 segments at 60, then 6 at 30.
    // Below a width of 60 the whole row is one segment.
    if (n < 4) {
        n = width / 30;
        if (n <= 1) {
            *count = 1;
            *length = width;
            return;
        }
        b = 30;
    }
    // The remainder is spread over the segments and rounded, then one is added if they would fall
    // short of the row. Width 980 gives 16 segments of 61, which reach only 976, so the length
    // becomes 62.
    int len = b + int(std::floor(double(width - n * b) / n + 0.5));
    if (len * n < width) ++len;
    *count = n;
    *length = len;
}

// Segments after the first start a quarter length early, so an edge on a boundary isn't cut off
// from its surroundings. With length 62, segment 1 covers 47 to 123, both included.
void CDataMatrixDecoder::RowSegment(int* from, int* to, int index, int count, int length, int width) {
    *from = index == 0 ? 0 : index * length - length / 4;
    *to = index == count - 1 ? width - 1 : (index + 1) * length - 1;
    if (*to > width - 1) *to = width - 1;
}

void CDataMatrixDecoder::PairRowEdges(bdvector<EDGEPOINT>* out, const bdvector<EDGEDESCR1>& row,
                                      const bdvector<EDGEDESCR1>& above, const bdvector<EDGEDESCR1>& below, int d,
                                      int y) {
    out->count = 0;
    for (const EDGEDESCR1& t : row)
        for (const EDGEDESCR1& u : above) {
            // With d = 6 an outer edge may lie about 7 pixels to either side, which leaves flatter
            // edges to PairColumnEdges.
            if (u.polarity != t.polarity || u.position < t.position - d - 1 || u.position >= t.position + d + 1)
                continue;
            for (const EDGEDESCR1& v : below) {
                if (v.polarity != t.polarity || v.position < t.position - d - 1 || v.position >= t.position + d + 1)
                    continue;
                // Three points on a straight line make this 0. Middle 100 with 103 above and 97
                // below passes; 103 and 99 give 2 and are dropped.
                if (std::fabs(2 * t.position - u.position - v.position) >= 1.5) continue;
                EDGEPOINT seed;
                seed.polarity = t.polarity;
                seed.point.x = RoundToInt(t.position);
                seed.point.y = y;
                BD_RPOINT lower, upper;
                lower.x = v.position;
                lower.y = y + d;
                upper.x = u.position;
                upper.y = y - d;
                seed.line.FromPoints(lower, upper);
                out->Add(seed);
            }
        }
}

// With two columns there is no third point to test straightness, so matching polarity and a
// limited vertical shift are enough for a seed. Its point lies on the first column, x.
void CDataMatrixDecoder::PairColumnEdges(bdvector<EDGEPOINT>* out, const bdvector<EDGEDESCR1>& column,
                                         const bdvector<EDGEDESCR1>& next, int d, int x) {
    out->count = 0;
    for (const EDGEDESCR1& t : column)
        for (const EDGEDESCR1& u : next) {
            if (u.polarity != t.polarity || u.position < t.position - d - 1 || u.position >= t.position + d + 1)
                continue;
            EDGEPOINT seed;
            seed.polarity = t.polarity;
            seed.point.x = x;
            seed.point.y = RoundToInt(t.position);
            BD_RPOINT p, q;
            p.x = x;
            p.y = t.position;
            q.x = x + d;
            q.y = u.position;
            seed.line.FromPoints(p, q);
            out->Add(seed);
        }
}

// Both columns are read kSeedSpacing rows beyond the margin, so that a slanted edge can still be
// met in the second one: probe.y 100 with margin 12 reads rows 82 to 118. Edges in those extra
// rows are returned as well, so a seed may lie outside the margin.
void CDataMatrixDecoder::ProbeColumnEdges(bdvector<EDGEPOINT>* out, BD_POINT probe, int margin) {
    out->count = 0;
    const int W = int(image->width), H = int(image->height);
    if (probe.x < 0 || probe.x + kSeedSpacing >= W || probe.y < 0 || probe.y >= H || margin < 0) return;
    const int first = probe.y - margin - kSeedSpacing > 0 ? probe.y - margin - kSeedSpacing : 0;
    int last = probe.y + margin + kSeedSpacing;
    if (last >= H) last = H - 1;
    // Both columns keep lists of their own: the caller may still be walking edgeBuffer.
    bdvector<unsigned char> samples;
    bdvector<EDGEDESCR1> column, next;
    SampleColumn(&samples, unsigned(probe.x), unsigned(first), unsigned(last));
    if (samples.count == 0) return;
    FindContrastTransitions(&column, samples.data, 0, int(samples.count) - 1, edgeThreshold, first,
                            kTransitionLevel);
    SampleColumn(&samples, unsigned(probe.x + kSeedSpacing), unsigned(first), unsigned(last));
    if (samples.count == 0) return;
    FindContrastTransitions(&next, samples.data, 0, int(samples.count) - 1, edgeThreshold, first,
                            kTransitionLevel);
    PairColumnEdges(out, column, next, kSeedSpacing, probe.x);
}

// Distance to the line alone would also accept points far beyond the side's ends, so the box
// around the ends limits the match to the traced stretch. Growing it by t keeps a level or upright
// side, whose box has no thickness, from refusing points a pixel off.
bool CDataMatrixDecoder::IsEdgePointCovered(const EDGEPOINT& seed, const bdvector<EDGEDESCR2D>& list) const {
    const double t = settings->dataMatrixTolerance == 1 ? 4 : 2;
    for (const EDGEDESCR2D& side : list) {
        if (side.polarity != seed.polarity) continue;
        const double x = seed.point.x, y = seed.point.y;
        if (x < std::fmin(side.start.x, side.end.x) - t || x > std::fmax(side.start.x, side.end.x) + t) continue;
        if (y < std::fmin(side.start.y, side.end.y) - t || y > std::fmax(side.start.y, side.end.y) + t) continue;
        if (side.line.DistanceToPixel(seed.point) < t) return true;
    }
    return false;
}

// The first collinear entry is replaced by the joint fit and side receives the same result, so the
// caller goes on with the longer side. On false nothing is stored, and adding the side is up to
// the caller.
bool CDataMatrixDecoder::MergeSide(EDGEDESCR2D& side, bdvector<EDGEDESCR2D>& list, bool byY) {
    for (EDGEDESCR2D& s : list) {
        if (!AreSidesCollinear(side, s, 0, 0)) continue;
        s = RefitSides(side, s, byY);
        side = s;
        return true;
    }
    return false;
}

// A gap or tolerance of 0 asks for the default. Angles near 180 apart also match, because a line
// can be described in either direction: 2 and 179 degrees pass.
bool CDataMatrixDecoder::AreSidesCollinear(const EDGEDESCR2D& A, const EDGEDESCR2D& B, int gap, int tolerance) const {
    if (A.polarity != B.polarity) return false;
    const double d = std::fabs(A.line.angleDeg - B.line.angleDeg);
    if (!(d < 9 || std::fabs(d - 180) < 9)) return false;
    if (gap == 0) {
        const double shorter = A.length < B.length ? A.length : B.length;
        // The default gap is 7 % of the shorter side but at least 6 pixels: length 200 gives 14,
        // length 50 gives 3 and so 6.
        const int scaled = TruncToInt(0.07 * shorter);
        gap = scaled > 6 ? scaled : 6;
    }
    if (tolerance == 0) tolerance = 3;
    // An end is compared only with the other side's start, which relies on both sides having their
    // ends in the same order. The second test then refuses a parallel edge that merely begins
    // nearby.
    const bool endsMeet = (std::fabs(A.end.x - B.start.x) < gap && std::fabs(A.end.y - B.start.y) < gap) ||
                          (std::fabs(B.end.x - A.start.x) < gap && std::fabs(B.end.y - A.start.y) < gap);
    const bool continues =
        (GapAlongSide(A, B.start, false) < gap && A.line.DistanceToPoint(B.start) < tolerance) ||
        (GapAlongSide(B, A.start, false) < gap && B.line.DistanceToPoint(A.start) < tolerance);
    if (endsMeet && continues) return true;
    return IsPointNearSegment(A.start, B, tolerance) || IsPointNearSegment(A.end, B, tolerance) ||
           IsPointNearSegment(B.start, A, tolerance) || IsPointNearSegment(B.end, A, tolerance);
}

// P is projected onto the line first, so its sideways offset doesn't count. The result has no
// sign: a foot 5 pixels inside the side and one 5 pixels beyond it both give 5.
int CDataMatrixDecoder::GapAlongSide(const EDGEDESCR2D& X, BD_RPOINT P, bool toStart) const {
    double foot[2];
    FootOfPerpendicular(foot, X.line, P);
    const BD_RPOINT& end = toStart ? X.start : X.end;
    return TruncToInt(std::hypot(foot[0] - end.x, foot[1] - end.y));
}

// The four ends weigh the same in the fit, however long the two sides are. The polarity is taken
// from A, so callers check first that both sides share it.
EDGEDESCR2D CDataMatrixDecoder::RefitSides(const EDGEDESCR2D& A, const EDGEDESCR2D& B, bool byY) const {
    bdvector<BD_RPOINT> points;
    points.Allocate(4);
    points.count = 0;
    points.Add(A.start);
    points.Add(A.end);
    points.Add(B.start);
    points.Add(B.end);
    double m = 0, k = 0;
    FitLineToPoints(&m, &k, points, byY);
    EDGEDESCR2D R;
    EdgeLineFromSlope(&R.line, m, k);
    R.line.Normalize();
    R.polarity = A.polarity;
    BD_RPOINT P, Q;
    FarthestEndPair(&P, &Q, A, B);
    double foot[2];
    FootOfPerpendicular(foot, R.line, P);
    R.start.x = foot[0];
    R.start.y = foot[1];
    FootOfPerpendicular(foot, R.line, Q);
    R.end.x = foot[0];
    R.end.y = foot[1];
    ClampPointToImage(&R.start);
    ClampPointToImage(&R.end);
    R.length = PointDistance(R.start, R.end);
    // Ends are put in order of rising y or rising x, because FarthestEndPair can return them
    // either way round and AreSidesCollinear pairs an end with a start.
    if ((byY && R.start.y > R.end.y) || (!byY && R.start.x > R.end.x)) {
        const BD_RPOINT t = R.start;
        R.start = R.end;
        R.end = t;
    }
    return R;
}

// All six pairs of the four ends are compared, so a side nested in a longer one doesn't shorten
// it: 0 to 100 with 40 to 60 keeps 0 and 100.
void CDataMatrixDecoder::FarthestEndPair(BD_RPOINT* P, BD_RPOINT* Q, const EDGEDESCR2D& A, const EDGEDESCR2D& B) {
    const BD_RPOINT pairs[6][2] = {{A.start, A.end}, {B.start, B.end}, {A.start, B.start},
                                   {A.start, B.end}, {A.end, B.start}, {A.end, B.end}};
    int best = 0;
    double bestDistance = PointDistance(pairs[0][0], pairs[0][1]);
    for (int i = 1; i < 6; ++i) {
        const double d = PointDistance(pairs[i][0], pairs[i][1]);
        if (d > bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    *P = pairs[best][0];
    *Q = pairs[best][1];
}
