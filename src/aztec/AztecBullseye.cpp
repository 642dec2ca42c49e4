// Aztec bullseye on one image row: the ring patterns in the row's transitions, the
// check along the column through the centre, and the core square traced by 36 rays.
#include <cmath>

#include "AztecCodeDecoder.h"
#include "Edges.h"
#include "OutlineFit.h"

namespace {

// One bullseye crossing: how many transitions it has, its span in modules, the gap that
// is not tested (0: none), the gap that spans three modules (0: none) and the extent in
// modules that must fit in the image. Gaps are numbered from 1 (between transitions s
// and s+1).
struct BULLSEYE_PATTERN {
    uint32_t transitions;
    double spanModules;
    uint32_t untestedGap;
    uint32_t wideGap;
    double extentModules;
};

// Full-range ring and centre, compact ring and centre.
const BULLSEYE_PATTERN FULL_RING_PATTERN = {10, 11, 5, 0, 14};
const BULLSEYE_PATTERN FULL_CENTRE_PATTERN = {12, 11, 6, 0, 14};
// A row that passes above or below the centre module but inside the first ring around it. Six
// transitions bound five gaps, four of one module and the middle one of three, which makes 4 + 3 =
// 7 modules.
const BULLSEYE_PATTERN COMPACT_RING_PATTERN = {6, 7, 0, 3, 11};
const BULLSEYE_PATTERN COMPACT_CENTRE_PATTERN = {8, 7, 0, 0, 11};

// Ray profile capacity and contour capacity of the core outline.
const uint32_t kRayTransitions = 8;
const uint32_t kContourPoints = 36;

// Whether transitions s.. of the list hold the pattern, with the polarity rule of
// polarityMode (1: the first transition rises, 2: it falls) and the pattern's extent
// within the image.
bool MatchesPattern(const bdvector<EDGEDESCR1>& list, uint32_t s, const BULLSEYE_PATTERN& pattern,
                    uint32_t polarityMode, const GREYIMAGE* image) {
    // The sum is widened to 64 bits so that it cannot wrap. The last transition of the pattern
    // must exist before the indexing below.
    if (uint64_t(s) + pattern.transitions - 1 >= list.count) return false;
    const EDGEDESCR1* t = &list[s];
    if (polarityMode == 1 && t[0].polarity != 1) return false;
    if (polarityMode == 2 && t[0].polarity != 0) return false;
    // The module size comes from the candidate itself, so the gap tests hold at any scale. A
    // full-range crossing 66 pixels long gives m = 6, and each tested gap must then lie strictly
    // between 2.4 and 9 pixels.
    const double m = (t[pattern.transitions - 1].position - t[0].position) / pattern.spanModules;
    // The extent is compared with both image sides whichever way the list runs, because rows and
    // columns share this test. With m = 20 a full-range pattern needs 280 pixels, so an image 240
    // pixels high refuses it.
    const double extent = pattern.extentModules * m;
    if (extent > double(image->height) || extent > double(image->width)) return false;
    for (uint32_t g = 1; g < pattern.transitions; ++g) {
        if (g == pattern.untestedGap) continue;
        const double gap = t[g].position - t[g - 1].position;
        if (g == pattern.wideGap) {
            // With m = 6 the three-module gap must lie between 13.2 and 21 pixels, a range that
            // does not overlap the one for single modules.
            if (!(gap > 2.2 * m && gap < 3.5 * m)) return false;
        } else if (!(gap > 0.4 * m && gap < 1.5 * m)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Each stage uses members that the previous one has set: the bullseye gives compact and the core
// corners, and the mode message gives the layer count behind the symbol's size. A false return can
// leave these members changed, so they describe a symbol only after true.
bool CAztecCodeDecoder::DetectAtRow(int row) {
    if (!FindBullseye(row)) return false;
    moduleEstimate = CoreModuleSize();
    if (!CheckOrientation()) return false;
    if (!(compact ? ReadCompactModeMessage() : ReadFullModeMessage())) return false;
    ComputeSymbolCorners(compact != 0);
    ComputeModuleSize();
    return true;
}

// Tries four pattern shapes at each transition of the row and returns at the first one that
// verifies, so one call yields at most one symbol. A candidate that fails verification does not
// end the search; an exhausted time budget does.
bool CAztecCodeDecoder::FindBullseye(int row) {
    const int last = int(image->width) - 1;
    ComputeRowThresholds(row, 0, last);
    // The row's transitions stay in the engine's list; the searches below use their own.
    bdvector<EDGEDESCR1>& list = *edgeBuffer;
    list.count = 0;
    FindContrastTransitionsRow(&list, image, row, 0, last, contrastThreshold, 0, midLevel);
    if (list.count < 10) return false;

    typedef bool (CAztecCodeDecoder::*PATTERNTEST)(const bdvector<EDGEDESCR1>&, uint32_t) const;
    struct TRIAL {
        PATTERNTEST test;
        unsigned char compact;
        uint32_t lastOffset;  // index of the pattern's last transition after s
        double spanModules;
    };
    static const TRIAL kTrials[4] = {
        {&CAztecCodeDecoder::IsFullRingPattern, 0, 9, 11},
        {&CAztecCodeDecoder::IsFullCentrePattern, 0, 11, 11},
        {&CAztecCodeDecoder::IsCompactRingPattern, 1, 5, 7},
        {&CAztecCodeDecoder::IsCompactCentrePattern, 1, 7, 7},
    };
    for (uint32_t s = 0; s + 7 <= list.count; ++s) {
        for (const TRIAL& trial : kTrials) {
            if (!(this->*trial.test)(list, s)) continue;
            // A row can hold many bullseye-like patterns, each verified by a column
            // profile and 36 rays, so the budget is asked before every one.
            if (TimeBudgetExceeded()) return false;
            // Must be set before VerifyBullseye, which picks the column check, the ray pattern and
            // the box size from it.
            compact = trial.compact;
            const double first = list[s].position, end = list[s + trial.lastOffset].position;
            // For a full-range crossing from 100 to 166, m is 66 / 11 = 6 and the centre column is
            // 133.
            const double m = (end - first) / trial.spanModules;
            BD_POINT point;
            point.x = RoundToInt((first + end) / 2);
            point.y = row;
            if (VerifyBullseye(list, s, point, m)) return true;
        }
    }
    return false;
}

// Confirms a row candidate in rising order of cost: the column first, then the 36 rays. The column
// check moves point.y to the centre row, and the rays must start from that corrected point.
bool CAztecCodeDecoder::VerifyBullseye(const bdvector<EDGEDESCR1>& list, uint32_t s, BD_POINT& point,
                                       double module) {
    // Replaces the whole-row thresholds with those of the bullseye's own stretch, so that distant
    // print or background no longer counts. The index s + 5 exists for every pattern, as the
    // shortest has six transitions. The row's list is already built and does not change.
    ComputeSegmentThresholds(point.y, int(list[s].position), int(list[s + 5].position));
    centreLevel = midLevel;
    // Going inward, the first transition enters a light ring on a dark-on-light symbol, so it
    // rises (1) and darkPolarity becomes 0. The column and ray checks both compare against this
    // value.
    darkPolarity = list[s].polarity ^ 1;
    if (!(compact ? CheckCompactColumn(point, module) : CheckFullColumn(point, module))) return false;
    if (!TraceCoreOutline(coreCorners, point, module)) return false;
    double cross[2];
    // Corners 0-3 and 1-2 are the diagonals here, and their crossing gives the centre with a
    // fraction of a pixel, finer than the rounded point.
    if (!IntersectPointSegments(cross, coreCorners[0], coreCorners[3], coreCorners[1], coreCorners[2])) return false;
    centre.x = cross[0];
    centre.y = cross[1];
    return true;
}

bool CAztecCodeDecoder::IsFullRingPattern(const bdvector<EDGEDESCR1>& list, uint32_t s) const {
    return MatchesPattern(list, s, FULL_RING_PATTERN, settings->polarityMode, image);
}

bool CAztecCodeDecoder::IsFullCentrePattern(const bdvector<EDGEDESCR1>& list, uint32_t s) const {
    return MatchesPattern(list, s, FULL_CENTRE_PATTERN, settings->polarityMode, image);
}

bool CAztecCodeDecoder::IsCompactRingPattern(const bdvector<EDGEDESCR1>& list, uint32_t s) const {
    return MatchesPattern(list, s, COMPACT_RING_PATTERN, settings->polarityMode, image);
}

bool CAztecCodeDecoder::IsCompactCentrePattern(const bdvector<EDGEDESCR1>& list, uint32_t s) const {
    return MatchesPattern(list, s, COMPACT_CENTRE_PATTERN, settings->polarityMode, image);
}

// p is both input and output: the search starts at p itself and leaves it on the match. A caller
// that wants the next match must advance p first.
bool CAztecCodeDecoder::FindCompactCentrePattern(const bdvector<EDGEDESCR1>& list, uint32_t& p) const {
    for (; p + 7 < list.count; ++p)
        if (IsCompactCentrePattern(list, p)) return true;
    return false;
}

bool CAztecCodeDecoder::FindFullCentrePattern(const bdvector<EDGEDESCR1>& list, uint32_t& p) const {
    for (; p + 11 < list.count; ++p)
        if (IsFullCentrePattern(list, p)) return true;
    return false;
}

bool CAztecCodeDecoder::CheckCompactColumn(BD_POINT& point, double module) {
    return CheckColumn(point, module, true);
}

bool CAztecCodeDecoder::CheckFullColumn(BD_POINT& point, double module) {
    return CheckColumn(point, module, false);
}

// Looks for the centre pattern on the column through the point. On success only point.y changes;
// on failure the point is left as it was.
bool CAztecCodeDecoder::CheckColumn(BD_POINT& point, double m, bool isCompact) {
    const double k = isCompact ? 5 : 8;
    const int h = int(image->height);
    BD_POINT a, b;
    a.x = point.x;
    b.x = point.x;
    // The stretch reaches beyond the half pattern on each side to allow for an off-centre row.
    // With m = 6 it is 32 rows each way for compact, where half the pattern takes 21, and 50 for
    // full-range, where it takes 33.
    a.y = RoundToInt(point.y - k * m - 2);
    if (a.y < 0) a.y = 0;
    b.y = RoundToInt(point.y + k * m + 2);
    if (b.y >= h) b.y = h - 1;
    if (!IsPixelInImage(&a) || !IsPixelInImage(&b) || b.y <= a.y) return false;
    if (m < 2)
        SampleSegment(byteBuffer, a, b);
    else
        SampleSegmentN(byteBuffer, a, b, m < 9 ? 1 : 3);
    if (byteBuffer->count == 0) return false;
    // The column's own list: the row's transitions are still being walked.
    bdvector<EDGEDESCR1> column;
    column.Reserve(20);
    FindTransitions(&column, byteBuffer->data, 0, int(byteBuffer->count) - 1, midLevel, a.y);
    const uint32_t need = isCompact ? 8 : 12;
    if (column.count < need) return false;
    const double spanModules = isCompact ? 7 : 11;
    // The centre module lies between transitions 3 and 4 of 8, or 5 and 6 of 12, counted from 0.
    const uint32_t centreIndex = isCompact ? 3 : 5;
    // A pattern that ends on the last transition still counts.
    for (uint32_t p = 0; p + need - 1 < column.count; ++p) {
        // The finder moves p forward to its match, so when the test below refuses that match, the
        // loop's increment resumes one transition after it.
        if (!(isCompact ? FindCompactCentrePattern(column, p) : FindFullCentrePattern(column, p))) return false;
        const EDGEDESCR1* t = &column[p];
        const int c = RoundToInt((t[centreIndex].position + t[centreIndex + 1].position) / 2);
        const double m2 = (t[need - 1].position - t[0].position) / spanModules;
        // The column must start with the same polarity as the row and agree with it in scale and
        // place. With m = 6 its own module size must be from 3.6 to below 8.7, and its centre less
        // than 9 rows from the point.
        if (t[0].polarity != darkPolarity && m2 >= 0.6 * m && m2 < 1.45 * m && std::fabs(double(c - point.y)) < 1.5 * m) {
            point.y = c;
            return true;
        }
    }
    return false;
}

// Collects one point per ray on the edge of the core square, then fits a quadrilateral to them. It
// relies on compact, darkPolarity and the thresholds that VerifyBullseye has just set.
bool CAztecCodeDecoder::TraceCoreOutline(bdvector<BD_RPOINT>& corners, BD_POINT point, double m) {
    // The box must hold the corners of the core square, which lie at 3.5 x 1.414 = 4.95 modules
    // for compact and 5.5 x 1.414 = 7.78 for full-range.
    const double r = compact ? 6 : 9.3;
    const double cx = point.x, cy = point.y;
    int xMin = int(cx - r * m), xMax = int(cx + r * m);
    int yMin = int(cy - r * m), yMax = int(cy + r * m);
    if (xMin < 0) xMin = 0;
    if (yMin < 0) yMin = 0;
    if (xMax > int(image->width) - 1) xMax = int(image->width) - 1;
    if (yMax > int(image->height) - 1) yMax = int(image->height) - 1;
    if (!IsPixelInImage(&point)) return false;

    bdvector<EDGEDESCR1> ray;
    ray.Reserve(kRayTransitions);
    bdvector<BD_RPOINT> contour;
    contour.Reserve(kContourPoints);
    for (int k = 0; k < 36; ++k) {
        const int angle = 10 * k;
        SampleRayInBox(byteBuffer, &point, xMin, xMax, yMin, yMax, angle);
        ray.count = 0;
        if (byteBuffer->count > 0)
            FindContrastTransitions(&ray, byteBuffer->data, 0, int(byteBuffer->count) - 1, contrastThreshold, 0,
                                    midLevel);
        uint32_t i = 0;
        bool hit = false;
        uint32_t edge = 0;
        if (compact && ray.count > 3) {
            hit = FindCompactRayEdge(i, ray, m);
            // The edges from the centre lie at 0.5, 1.5, 2.5 and 3.5 modules, so the third after
            // the start is the side of the 7-module square. For full-range the fifth, at 5.5,
            // bounds the 11-module square.
            edge = i + 3;
        } else if (!compact && ray.count >= 6) {
            hit = FindFullRayEdge(i, ray, m);
            edge = i + 5;
        }
        if (hit) {
            // The position along a slanted ray is converted to a true distance before it is used
            // as a radius.
            const double d = SlantLengthDeg(ray[edge].position, angle);
            const double a = DegToRad(angle);
            BD_RPOINT p;
            p.x = cx + d * std::cos(a);
            p.y = cy + d * std::sin(a);
            contour.Add(p);
        }
        // An early exit after the first quarter turn, 0 to 90 degrees: fewer than 3 hits in ten
        // rays drops the candidate.
        if (k == 9 && contour.count < 3) return false;
    }
    // At least 24 of the 36 rays must hit, so up to 12 may be lost to damage or glare.
    if (contour.count <= 23) return false;
    if (!COutlineRect::FitQuad(&corners, nullptr, &contour, nullptr, nullptr, nullptr, m)) return false;
    if (corners.count < 4) return false;
    for (uint32_t j = 0; j < 4; ++j)
        if (!IsPointInImageRounded(&corners[j])) return false;
    return true;
}

bool CAztecCodeDecoder::FindRayEdge(uint32_t& start, const bdvector<EDGEDESCR1>& ray, double m, uint32_t n) const {
    for (uint32_t i = 0; i + n < ray.count; ++i) {
        // Outward from the centre module the first edge wanted leaves the centre's colour.
        if (ray[i].polarity == darkPolarity) continue;
        bool all = true;
        for (uint32_t g = i; g < i + n && all; ++g) {
            // The upper limit is looser than in the row patterns: with m = 6 a gap may reach
            // almost 10.2 pixels instead of 9.
            const double gap = ray[g + 1].position - ray[g].position;
            all = gap > 0.4 * m && gap < 1.7 * m;
        }
        if (all) {
            start = i;
            return true;
        }
    }
    return false;
}

bool CAztecCodeDecoder::FindCompactRayEdge(uint32_t& start, const bdvector<EDGEDESCR1>& ray, double m) const {
    return FindRayEdge(start, ray, m, 3);
}

bool CAztecCodeDecoder::FindFullRayEdge(uint32_t& start, const bdvector<EDGEDESCR1>& ray, double m) const {
    return FindRayEdge(start, ray, m, 5);
}

// On false the fixed thresholds are final, and both callers return at once so as not to overwrite
// them.
bool CAztecCodeDecoder::MeasureRowRange(int row, int first, int last) {
    if (image->kind != IMAGE_KIND_GREY) {
        contrastThreshold = 50;
        midLevel = 127;
        rowRange.min = 0;
        rowRange.max = 255;
        return false;
    }
    rowRange.min = 255;
    rowRange.max = 0;
    if (first < 0) first = 0;
    if (last > int(image->width) - 1) last = int(image->width) - 1;
    RowMinMax(&rowRange, image, unsigned(row), first, last);
    midLevel = int((double(rowRange.max) + double(rowRange.min)) * 0.5);
    return true;
}

void CAztecCodeDecoder::ComputeRowThresholds(int row, int first, int last) {
    if (!MeasureRowRange(row, first, last)) return;
    const double r = double(rowRange.max) - double(rowRange.min);
    double q = r / 2.5;
    // With a range of 100, q would be 40 and is set to 25, giving (25 + 25) / 3 + 0.5, rounded to
    // 17. A range of 50 keeps q = 20 and gives 11.
    if (q > 25 || q <= 5) q = 25;
    const int contrast = RoundToInt((r / 4 + q) / 3 + 0.5);
    contrastThreshold = contrast < 10 ? 10 : contrast;
}

void CAztecCodeDecoder::ComputeSegmentThresholds(int row, int first, int last) {
    if (!MeasureRowRange(row, first, last)) return;
    // A fifth of the local range, but at least 10: a range of 100 gives 20, and a range of 30
    // gives 6, raised to 10.
    const int contrast = RoundToInt((double(rowRange.max) - double(rowRange.min)) / 5);
    contrastThreshold = contrast < 10 ? 10 : contrast;
}
