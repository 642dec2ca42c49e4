// The finder search behind the row scan: solid sides traced from row seeds, perpendicular
// partner sides probed near both ends of each side, and the L-shaped candidates handed
// back to the driver.
#include <cmath>
#include <cstdlib>

#include "DataMatrixDecoder.h"
#include "Edges.h"

// The slope that stands for a vertical line.
static const double kVerticalSlope = 1000000.0;

namespace {

// The cross product of the side's direction with the vector from its start to P.
double CrossWithSide(const EDGEDESCR2D& side, double px, double py) {
    // Callers use only the sign, which tells on which side of the line P lies. A point exactly on
    // the line gives 0 and is grouped with the positive values.
    return CrossProduct(BD_RPOINT{side.end.x - side.start.x, side.end.y - side.start.y},
                        BD_RPOINT{px - side.start.x, py - side.start.y});
}

}  // namespace

// When the trace continues a known side, that entry grows and side comes back as the merged one,
// so the caller searches for partners along its full length.
bool CDataMatrixDecoder::TraceSeedSide(EDGEDESCR2D& side, const EDGEPOINT& seed) {
    if (!TraceEdgeAndFit(&side, &seed, kRefineTracedLine)) return false;
    if (!MergeSide(side, sides, true)) {
        sides.Add(side);
        const double angle = std::fabs(side.line.angleDeg);
        // Near 45 degrees a side found from rows may just as well be the partner of another such
        // side, so it goes into both lists.
        if (angle > 43 && angle < 47) partnerSides.Add(side);
    }
    return true;
}

void CDataMatrixDecoder::FindPartnerSides(bdvector<BD_DM_REGION>& list, const EDGEDESCR2D& side, const EDGEPOINT& seed) {
    const double L = side.length;
    // A vertical side is carried by the sentinel slope: a fitted vertical line has a b of
    // about 6e-17, whose slope of 1.6e16 would leave no precision in the offset points.
    double k = side.line.b == 0 ? kVerticalSlope : -side.line.a / side.line.b;
    if (std::fabs(k) > kVerticalSlope) k = k > 0 ? kVerticalSlope : -kVerticalSlope;
    int margin;
    switch (settings->dataMatrixTolerance) {
        case 1: margin = 0; break;
        case 2: margin = TruncToInt(0.12 * L); break;
        default: margin = TruncToInt(0.1 * L); break;
    }
    // The probes lie a quarter of the length away from the line, on both sides of it at both ends,
    // because it isn't known yet which end is the corner or which way the partner runs. A side of
    // 200 is probed 50 pixels out, with a margin of 20 by default.
    const int q = TruncToInt(0.25 * L);
    bdvector<EDGEDESCR2D> found;
    found.Allocate(3);
    found.count = 0;
    const BD_RPOINT origins[4] = {side.start, side.start, side.end, side.end};
    const int signs[4] = {1, -1, 1, -1};
    for (int i = 0; i < 4; ++i) {
        BD_POINT probe;
        if (!OffsetPointAcrossSlopeToPixel(&probe, origins[i], k, double(signs[i] * q))) continue;
        TracePartnerSides(found, probe, margin, side, i < 2);
    }
    if (found.count == 0) return;
    // Extending comes before merging, so that partnerSides receives the partners at their full
    // length.
    ExtendPartnerSides(found, side);
    for (EDGEDESCR2D& p : found) {
        if (TimeBudgetExceeded()) return;
        if (!MergeSide(p, partnerSides, false)) partnerSides.Add(p);
    }
    AddLCandidates(list, side, seed, partnerSides);
    // A solid side may be broken by damage, so other sides in line with it are accepted across a
    // wider gap, a quarter of the length. One that adds no more than 20 rows at either end is
    // skipped, which also rules out the side itself. The merged side serves only for candidates
    // and isn't stored in sides.
    const int scaled = TruncToInt(0.25 * L);
    const int gap = scaled > 6 ? scaled : 6;
    for (uint32_t i = 0; i < sides.count; ++i) {
        if (TimeBudgetExceeded()) return;
        const EDGEDESCR2D& s = sides[i];
        if (!AreSidesCollinear(side, s, gap, 0)) continue;
        if (!(side.start.y - s.start.y > 20 || s.end.y - side.end.y > 20)) continue;
        const EDGEDESCR2D merged = RefitSides(side, s, true);
        AddLCandidates(list, merged, seed, partnerSides);
    }
}

// Polarity is checked before the trace to save work. Several probes may trace the same edge;
// FindPartnerSides merges such repeats afterwards.
void CDataMatrixDecoder::TracePartnerSides(bdvector<EDGEDESCR2D>& out, BD_POINT probe, int margin,
                                           const EDGEDESCR2D& side, bool atStart) {
    bdvector<EDGEPOINT> seeds;
    ProbeColumnEdges(&seeds, probe, margin);
    for (const EDGEPOINT& e : seeds) {
        if (!IsPartnerPolarity(side, e, atStart)) continue;
        EDGEDESCR2D traced;
        if (TraceEdgeAndFitBy(&traced, &e, IsNearPerpendicular, &side.line, kRefineTracedLine)) out.Add(traced);
    }
}

// At the start a partner with a cross product of 0 or more must differ in polarity and one below 0
// must match; at the end it is the other way round. MakeLCandidate applies the same four cases, so
// a change here must be made there too.
bool CDataMatrixDecoder::IsPartnerPolarity(const EDGEDESCR2D& side, const EDGEPOINT& seed, bool atStart) const {
    const double c = CrossWithSide(side, seed.point.x, seed.point.y);
    const bool mustDiffer = atStart ? c >= 0 : c < 0;
    return mustDiffer ? seed.polarity != side.polarity : seed.polarity == side.polarity;
}

void CDataMatrixDecoder::ExtendPartnerSides(bdvector<EDGEDESCR2D>& partners, const EDGEDESCR2D& side) {
    for (EDGEDESCR2D& p : partners) {
        // Called without an output, MakeLCandidate serves as a plain test, and partners that form
        // no L with the side are left as they were traced.
        if (!MakeLCandidate(nullptr, side, p)) continue;
        const double cs = CrossWithSide(side, p.start.x, p.start.y);
        const double ce = CrossWithSide(side, p.end.x, p.end.y);
        // Ends on opposite sides of the line mean that the partner crosses it, so either end may
        // be the one to grow.
        if ((cs < 0) != (ce < 0)) {
            ExtendSide(p, true);
            ExtendSide(p, false);
        } else {
            ExtendSide(p, cs >= 0);
        }
    }
}

// Probes beyond one end of the side for a further stretch of it, farther each time nothing
// is found; a stretch that continues the side is joined to it and the probing starts again
// from the new end, as long as the side grows.
void CDataMatrixDecoder::ExtendSide(EDGEDESCR2D& p, bool beyondEnd) {
    // Probe distances as fractions of the side's length, nearest first.
    static const double kProbeFractions[3] = {0.15, 0.08, 0.4};
    bdvector<EDGEPOINT> seeds;
    int depth = 0;
    while (depth < 3) {
        // A side of length 100 is probed 15, then 8, then 40 pixels beyond its end. Short sides
        // use at least 6.
        const int scaled = TruncToInt(kProbeFractions[depth] * p.length);
        const int dist = scaled > 6 ? scaled : 6;
        BD_POINT probe;
        if (beyondEnd)
            PointBeyondPixel(&probe, p.end, p.start, dist);
        else
            PointBeyondPixel(&probe, p.start, p.end, dist);
        if (!IsPixelInImage(&probe)) return;
        ProbeColumnEdges(&seeds, probe, 1);
        bool traced = false;
        EDGEDESCR2D stretch;
        for (EDGEPOINT& seed : seeds) {
            if (seed.polarity != p.polarity || p.line.DistanceToPixel(seed.point) > 2) continue;
            // The side's own line replaces the one drawn through just two columns, so the trace
            // sets out in the known direction. Up to a length of 20 that direction is too rough to
            // demand a parallel result.
            seed.line = p.line;
            const bool ok = p.length > 20 ? TraceEdgeAndFitBy(&stretch, &seed, IsNearParallel, &p.line, kRefineTracedLine)
                                          : TraceEdgeAndFitBy(&stretch, &seed, nullptr, nullptr, kRefineTracedLine);
            if (ok) {
                traced = true;
                break;
            }
        }
        if (!traced) {
            ++depth;
            continue;
        }
        // A stretch that doesn't line up is kept as a partner in its own right, and the extension
        // ends there.
        if (!AreSidesCollinear(stretch, p, 0, 0)) {
            partnerSides.Add(stretch);
            return;
        }
        const double before = p.length;
        p = RefitSides(stretch, p, false);
        // Probing restarts only after real growth. RefitSides keeps the ends inside the image, so
        // the length is bounded and the loop must end.
        if (!(p.length > before)) return;
        depth = 0;
    }
}

// Accepts angles within 14 degrees of a right angle and lengths that aren't too unequal. The
// negated tests also turn away a ratio that is not a number, as two zero lengths would give. The
// output is written only on success, and its corner, threshold and contrast are left to the
// caller.
bool CDataMatrixDecoder::MakeLCandidate(BD_DM_REGION* out, const EDGEDESCR2D& A, const EDGEDESCR2D& B) const {
    const double angle = std::fabs(A.line.angleDeg - B.line.angleDeg);
    if (!(angle > 76 && angle < 104)) return false;
    const double ratio = A.length / B.length;
    if (!(ratio > 0.22 && ratio < 4.2)) return false;
    // The corner ends may be apart by 30 % of the shorter side in x and in y: lengths 100 and 40
    // allow just under 12 pixels.
    const int t = TruncToInt(0.3 * (A.length < B.length ? A.length : B.length));
    auto near = [t](BD_RPOINT P, BD_RPOINT Q) { return std::fabs(P.x - Q.x) < t && std::fabs(P.y - Q.y) < t; };
    auto cross = [&](BD_RPOINT F) { return CrossWithSide(A, F.x, F.y); };
    const bool samePolarity = A.polarity == B.polarity;
    const EDGEDESCR2D *side1, *side2;
    BD_RPOINT end1, end2;
    unsigned char darkOnLight;
    if (near(A.start, B.start) || near(A.start, B.end)) {
        // F is the end of B farther from the corner, so it marks the open tip of that arm.
        const BD_RPOINT F = std::fabs(A.start.x - B.start.x) > std::fabs(A.start.x - B.end.x) ? B.start : B.end;
        // B bounds the symbol from opposite sides in the two branches, so the same polarity stands
        // for opposite colours and is inverted in one of them.
        darkOnLight = static_cast<unsigned char>(1 - B.polarity);
        // The four cases assign end1 and end2 so that the turn from one to the other around the
        // corner has the same sense each time. SetSymbolTransform depends on this when it maps
        // them to the upper left and lower right.
        if (cross(F) < 0) {
            if (!samePolarity) return false;
            side1 = &B, end1 = F, side2 = &A, end2 = A.end;
        } else {
            if (samePolarity) return false;
            side1 = &A, end1 = A.end, side2 = &B, end2 = F;
        }
    } else if (near(A.end, B.start) || near(A.end, B.end)) {
        const BD_RPOINT F = std::fabs(A.end.x - B.end.x) < std::fabs(A.end.x - B.start.x) ? B.start : B.end;
        darkOnLight = B.polarity;
        if (cross(F) < 0) {
            if (samePolarity) return false;
            side1 = &A, end1 = A.start, side2 = &B, end2 = F;
        } else {
            if (!samePolarity) return false;
            side1 = &B, end1 = F, side2 = &A, end2 = A.start;
        }
    } else {
        return false;
    }
    if (out) {
        out->side1 = *side1;
        out->side2 = *side2;
        out->end1 = end1;
        out->end2 = end2;
        out->darkOnLight = darkOnLight;
    }
    return true;
}

void CDataMatrixDecoder::AddLCandidates(bdvector<BD_DM_REGION>& list, const EDGEDESCR2D& side, const EDGEPOINT& seed,
                                        const bdvector<EDGEDESCR2D>& partners) {
    BD_DM_REGION record;
    for (uint32_t i = 0; i < partners.count; ++i) {
        if (TimeBudgetExceeded()) return;
        const EDGEDESCR2D& p = partners[i];
        if (!MakeLCandidate(&record, side, p)) continue;
        const uint32_t polarity = settings->dataMatrixPolarity;
        // Setting 1 keeps dark symbols on light, 2 keeps light on dark and 3 keeps both; with
        // another value no candidate is kept.
        const bool keep = (polarity == 1 && record.darkOnLight == 1) || (polarity == 2 && record.darkOnLight == 0) ||
                          polarity == 3;
        if (!keep) continue;
        // The contrast is measured at the row seed, not at the corner, and the call also changes
        // the members midLevel and rowStats.
        MeasureLocalContrast(&midLevel, &record.contrast, seed);
        record.threshold = midLevel;
        // The corner is where the two fitted lines cross, since the traced ends may stop short of
        // it or run past it.
        IntersectGeneralLinesReal(&record.corner, side.line, p.line);
        list.Add(record);
    }
}
