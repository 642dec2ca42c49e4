// The outline of a decoded symbol: from the decoded line, parallel lines are walked
// across the bars in both directions as long as they still show the same symbol; the
// last lines reached give the four corners. Two-level images and stacked DataBar rows
// compare dark-element widths, grey images count strong edges.
#include <cmath>

#include "Edges.h"
#include "LinearDecoder.h"

namespace {

// Corner 0 to corner 1 follows the reading direction.
void OrderByDirection(DECODERESULT* result) {
    // Only direction 0 swaps. Start and end change places within both pairs, so 0-1 and 2-3 stay
    // the two sides along the bars' cross line, and corner 0 still faces corner 2.
    if (result->direction != 0) return;
    DW_POINT t = result->points[0];
    result->points[0] = result->points[1];
    result->points[1] = t;
    t = result->points[2];
    result->points[2] = result->points[3];
    result->points[3] = t;
}

}  // namespace

// Reads the corners from the result, so both growers call it after setting all four. Stacked
// DataBar types are left unpainted, and so is everything when a single result is expected and
// located-only linear reports are off.
void CLinearDecoder::PaintSymbol(const DECODERESULT* result, double slope, bool paint) {
    if (!paint) return;
    if (result->type == TYPE_DATABAR_STACKED || result->type == TYPE_DATABAR_EXPANDED_STACKED) return;
    if (ExpectedResultCount() == 1 && !(settings->typeMask & TYPE_LOCATED_LINEAR)) return;
    BD_POINT quad[4];
    ResultQuad(*result, quad);
    FillQuadWhite(quad, slope);
}

// Counts reference elements that reappear at nearly the same place with nearly the same width.
// Both lists must ascend in position: the cursor moves past each match, so a candidate is used
// once and earlier ones are not looked at again.
int CLinearDecoder::CountMatchingWidthPoints(const bdvector<WIDTHPOINT1>* reference, unsigned from, unsigned to,
                                             const bdvector<WIDTHPOINT1>* candidates) const {
    if (reference->count == 0 || to < from) return 0;
    if (to >= reference->count) to = reference->count - 1;
    int matches = 0;
    uint32_t cursor = 0;
    for (uint32_t i = from; i <= to; ++i) {
        const WIDTHPOINT1& r = (*reference)[i];
        for (uint32_t c = cursor; c < candidates->count; ++c) {
            const WIDTHPOINT1& w = (*candidates)[c];
            // For a reference at 100 with width 3, positions from 98.1 up to but not including
            // 101.9 qualify, and a width of 4.5 matches while 5 does not.
            if (w.position >= r.position - 1.9 && w.position < r.position + 1.9) {
                if (std::fabs(r.width - w.width) < 1.8) {
                    ++matches;
                    cursor = c + 1;
                }
                // The first candidate inside the position window decides. When its width is off,
                // the cursor stays put, so the next reference element may still try it.
                break;
            }
            // Anything nearer than 1.9 was already handled by the window above, so this stops at
            // the first candidate beyond it; later ones lie further off still.
            if (w.position >= r.position + 1.1) break;
        }
    }
    return matches;
}

// Walks outwards in 7-pixel steps and compares element positions and widths with those of the last
// accepted line. Every failure returns before a corner is set, so the result is then unchanged.
bool CLinearDecoder::GrowSymbolByWidths(DECODERESULT* result, const BD_POINT* start, const BD_POINT* end, bool paint,
                                        double threshold) {
    bdvector<SCANPOINT>& profile = *scanBuffer;
    const int t = static_cast<int>(threshold);

    SampleSegmentProfileN(&profile, *start, *end, 2);
    if (profile.count == 0) return false;
    SEGMENTPARAMS stats;
    ProfileStats(&stats, profile, 0, profile.count - 1);
    // Halfway between the darkest and brightest sample of the decoded line, for example 120 for 40
    // and 200. The parallel lines are judged by this same level, not by their own.
    const int mid = (stats.min + stats.max) >> 1;

    FindWidthPointsProfile(0, static_cast<int>(profile.count) - 1, profile, &outlineFirst, t, mid,
                           ProfileBorderEnds(profile));
    // The lower minimum depends on stacked DataBar being enabled, not on the type that was read.
    const uint32_t minCount = (settings->typeMask & TYPE_DATABAR_STACKED) ? 9 : 11;
    if (outlineFirst.count < minCount) return false;

    // A vertical line gets a large finite slope in place of a division by zero. From (10, 20) to
    // (110, 40) the slope is 0.2.
    const float slope =
        start->x == end->x ? 10000.0f : static_cast<float>(start->y - end->y) / static_cast<float>(start->x - end->x);

    BD_POINT ends[4];  // upper start, upper end, lower start, lower end
    for (int side = 0; side < 2; ++side) {
        const int step = side == 0 ? 7 : -7;
        const int halfWidth = side == 0 ? 2 : 4;
        BD_POINT curStart = *start, curEnd = *end;
        // The second side starts afresh from the decoded line, not from where the first side
        // ended.
        outlineReference = outlineFirst;
        for (;;) {
            BD_POINT nextStart, nextEnd;
            const bool inStart = OffsetPixelAcrossSlope(&nextStart, curStart, step, slope);
            const bool inEnd = OffsetPixelAcrossSlope(&nextEnd, curEnd, step, slope);
            if (!inStart || !inEnd) break;
            SampleSegmentProfileN(&profile, nextStart, nextEnd, halfWidth);
            if (profile.count == 0) break;
            FindWidthPointsProfile(0, static_cast<int>(profile.count) - 1, profile, &outlineCandidates, t, mid,
                                   ProfileBorderEnds(profile));
            if (outlineCandidates.count < minCount) break;
            const int matched =
                CountMatchingWidthPoints(&outlineReference, 0, outlineReference.count - 1, &outlineCandidates);
            // More than three quarters must match: of 12 reference elements, 9 end the walk and 10
            // continue it.
            if (matched <= 0.75 * outlineReference.count) break;
            curStart = nextStart;
            curEnd = nextEnd;
            // Comparing with the neighbouring line lets positions drift slowly, as on a skewed
            // symbol, without ending the walk.
            outlineReference = outlineCandidates;
        }
        ends[2 * side] = curStart;
        ends[2 * side + 1] = curEnd;
    }

    for (int c = 0; c < 4; ++c) ClampPixelToImage(&ends[c]);
    BD_POINT corner;
    // The 5 pixels point outwards, the same way as that side's steps, and cover part of the
    // 7-pixel step that was not accepted.
    OffsetPixelAcrossSlope(&corner, ends[0], 5, slope);
    SetResultCorner(result, 0, corner);
    OffsetPixelAcrossSlope(&corner, ends[1], 5, slope);
    SetResultCorner(result, 1, corner);
    OffsetPixelAcrossSlope(&corner, ends[2], -5, slope);
    SetResultCorner(result, 2, corner);
    OffsetPixelAcrossSlope(&corner, ends[3], -5, slope);
    SetResultCorner(result, 3, corner);

    PaintSymbol(result, slope, paint);
    OrderByDirection(result);
    return true;
}

// Judges each parallel line by its number and spacing of strong edges. The caller must have filled
// in barCount, which sets the expected number, and direction, which orders the corners.
bool CLinearDecoder::GrowSymbolByEdges(DECODERESULT* result, const BD_POINT* start, const BD_POINT* end,
                                       const SEGMENTPARAMS* segment, bool paint, double slope, double narrowWidth,
                                       double threshold) {
    // A narrow width of 4 gives 7.2 and is raised to 8; a width of 6 gives 11.
    int step = RoundToInt(1.8 * narrowWidth);
    if (step < 8) step = 8;

    BD_POINT ends[4];  // upper start, upper end, lower start, lower end
    for (int side = 0; side < 2; ++side) {
        const int sign = side == 0 ? 1 : -1;
        // Each step moves the line by at least 8 pixels, so it leaves the image in a
        // bounded number of steps.
        for (int k = sign;; k += sign) {
            // The probe moves the ends before the line is judged, so they finally belong to the
            // line that stopped the walk, whereas GrowSymbolByWidths keeps the last accepted one.
            const bool ok = ProbeParallelLine(&ends[2 * side], &ends[2 * side + 1], &outlineEdges, start, end, k, step,
                                              segment, slope, narrowWidth, threshold);
            if (!ok || !CheckParallelEdges(&outlineEdges, result, narrowWidth)) break;
        }
    }

    for (int c = 0; c < 4; ++c) {
        ClampPixelToImage(&ends[c]);
        BD_POINT moved;
        // If the outward shift fails, the clamped corner is kept.
        if (OffsetPixelAcrossSlope(&moved, ends[c], c < 2 ? 5 : -5, slope)) ends[c] = moved;
        SetResultCorner(result, c, ends[c]);
    }

    PaintSymbol(result, slope, paint);
    OrderByDirection(result);
    return true;
}

bool CLinearDecoder::ProbeParallelLine(BD_POINT* movedStart, BD_POINT* movedEnd, bdvector<EDGEDESCR>* edges,
                                       const BD_POINT* start, const BD_POINT* end, int k, int step,
                                       const SEGMENTPARAMS* segment, double slope, double narrowWidth,
                                       double threshold) {
    edges->count = 0;
    // The offset is taken from the decoded line each time, so rounding does not add up: k = -2
    // with step 8 moves it by -16.
    const bool inStart = OffsetPixelAcrossSlope(movedStart, *start, k * step, slope);
    const bool inEnd = OffsetPixelAcrossSlope(movedEnd, *end, k * step, slope);
    if (!inStart || !inEnd) return false;
    bdvector<SCANPOINT>& profile = *scanBuffer;
    SampleSegmentProfileConnected(&profile, *movedStart, *movedEnd);
    if (profile.count <= 38) return false;
    FindStrongEdges(edges, &profile, segment, narrowWidth, threshold);
    return true;
}

void CLinearDecoder::FindStrongEdges(bdvector<EDGEDESCR>* edges, const bdvector<SCANPOINT>* profile,
                                     const SEGMENTPARAMS* segment, double narrowWidth, double threshold) {
    // Thin bars blur into weaker edges, so the demand is lowered for them: a threshold of 30
    // becomes 15 up to width 1, 20 below width 2, and stays 30 from there on.
    double t = threshold;
    if (narrowWidth <= 1) t = threshold / 2;
    else if (narrowWidth < 2) t = threshold / 1.5;

    unsigned holding = 0xFFFFFFFFu;
    FindEdgesRange(&outlineAllEdges, &outlineValidEdges, &holding, *profile, segment, -1, t,
                   ProfileBorderEnds(*profile));

    edges->Reserve(200);
    edges->count = 0;
    for (uint32_t i = 0; i < outlineValidEdges.count; ++i) {
        // The valid list holds indices into the full edge list, so both must come from the same
        // FindEdgesRange call.
        const EDGEDESCR& e = outlineAllEdges[outlineValidEdges[i]];
        EDGEDESCR kept;
        kept.position = e.position;
        kept.polarity = e.polarity;
        kept.strong = 1;
        edges->Add(kept);
    }
}

bool CLinearDecoder::CheckParallelEdges(const bdvector<EDGEDESCR>* edges, const DECODERESULT* result,
                                        double narrowWidth) const {
    // Bars plus the spaces between them: 30 bars give 59, which accepts 36 to 82 edges.
    const double expected = 2.0 * result->barCount - 1;
    const double count = edges->count;
    if (count < 0.6 * expected || count > 1.4 * expected) return false;
    if (edges->count < 2) return true;
    int wide = 0, tiny = 0;
    for (uint32_t i = 1; i < edges->count; ++i) {
        const double d = (*edges)[i].position - (*edges)[i - 1].position;
        // Three outliers of each kind are tolerated and the fourth rejects the line. At narrow
        // width 5, gaps above 50 are wide and gaps between 1 and 2 are tiny; gaps of 1 or less are
        // not counted.
        if (d > 10 * narrowWidth && ++wide > 3) return false;
        if (d > 1 && d < 0.4 * narrowWidth && ++tiny > 3) return false;
    }
    return true;
}
