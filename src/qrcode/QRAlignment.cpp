// QR Code alignment patterns: the search row by row in a small box around a predicted
// centre, the cross-check along the column, the verification by rays and an outline fit.
#include <cmath>

#include "Edges.h"
#include "OutlineFit.h"
#include "QRCodeDecoder.h"
#include "QRTables.h"

// Looks for one alignment pattern by walking rows outward from the predicted centre and testing
// windows of four transitions for a light, dark, light sequence. A window that passes is
// cross-checked along its column, then 36 rays find the inner edge of the dark ring, and a fitted
// quadrilateral gives the refined centre and a score, lower being better. The stages share the
// members midLevel and contrastThreshold, so thresholds must be computed before transitions are
// searched. alignCandidates collects verified centres and also those that failed the rays, which
// serve as a fallback when nothing was verified.
bool CQRCodeDecoder::FindAlignmentPattern(QRCODE_AP_DESCR& entry, BD_RPOINT predicted, double mH, double mV) {
    if (!IsUsablePoint(predicted.x, predicted.y) || !std::isfinite(mH) || !std::isfinite(mV) || mH > 1e6 ||
        mV > 1e6)
        return false;
    int x0 = int(predicted.x - 4.7 * mH), x1 = int(predicted.x + 4.7 * mH + 1);
    int y0 = int(predicted.y - 4.7 * mV), y1 = int(predicted.y + 4.7 * mV + 1);
    ClampXToImage(&x0);
    ClampXToImage(&x1);
    ClampYToImage(&y0);
    ClampYToImage(&y1);
    int centreRow = int(predicted.y);
    ClampYToImage(&centreRow);
    ComputeRowThresholds(centreRow, x0, x1);
    alignCandidates.count = 0;
    if (alignCandidates.capacity < 2) alignCandidates.Reserve(2);
    // Rows are a quarter module apart, and at least one pixel so that the walk advances: a mean
    // module of 10 gives a step of 2.
    const int s = std::max(1, int(meanModule * 0.25));
    double best = 3.4e38;
    bool found = false;
    const int width = int(image->width);
    const double lo = 0.75 * std::fmin(mH, mV), hi = 1.5 * std::fmax(mH, mV);
    bdvector<EDGEDESCR1>& list = *edgeBuffer;

    for (int i = 0;; ++i) {
        // The offsets run 0, s, s, 2s, 2s, so the rows alternate below and above the centre row.
        // The first row outside the box ends the walk on both sides.
        const int offset = ((i + 1) / 2) * s;
        const int y = (i % 2 == 1) ? centreRow + offset : centreRow - offset;
        if (y < y0 || y > y1) break;
        list.count = 0;
        FindContrastTransitionsRow(&list, image, y, x0, x1, int(contrastThreshold), 0, midLevel);
        if (list.count < 4) continue;
        for (uint32_t g = 0; g + 3 < list.count; ++g) {
            if (!CheckAlignmentRow(nullptr, list, g, mH)) continue;
            const int left = int(list[g].position) - 1, right = int(list[g + 3].position) + 1;
            if (left < 5 || right > width - 5) continue;
            ComputeSegmentThresholds(y, left, right);
            // Work goes on in a copy, so a window that fails leaves the caller's entry untouched.
            QRCODE_AP_DESCR copy = entry;
            copy.level = (unsigned char)(midLevel & 0xFF);
            BD_POINT c;
            // The two inner transitions bound the dark middle module, so their midpoint is the
            // centre column.
            c.x = int((list[g + 1].position + list[g + 2].position) / 2);
            c.y = y;
            // Once a centre is verified, windows within 3.5 modules of a verified one are skipped,
            // which saves repeated ray work on the same pattern. Scan mode 2 checks them all the
            // same. Candidates that failed the rays do not block anything.
            if (found && settings->qrScanMode != 2) {
                bool near = false;
                for (uint32_t a = 0; a < alignCandidates.count && !near; ++a) {
                    const QRCODE_AP_DESCR& other = alignCandidates[a];
                    near = other.found && std::fabs(other.position.x - c.x) < 3.5 * meanModule &&
                           std::fabs(other.position.y - c.y) < 3.5 * meanModule;
                }
                if (near) continue;
            }
            // The four transitions span three modules, so a third of the span estimates one. With
            // mH 4 and mV 5 it must lie between 3 and 7.5.
            const double q = (list[g + 3].position - list[g].position) / 3;
            if (q < lo || q > hi) continue;
            double score = 0;
            if (!CrossCheckAlignment(copy, score, c, mH, mV) || !(score < 0.5)) continue;
            // A score under 0.09 ends the search at once, and scan mode 1 takes the first score
            // under 0.5. Otherwise the walk continues and the lowest score wins.
            if (score < 0.09 || settings->qrScanMode == 1) {
                entry = copy;
                return true;
            }
            alignCandidates.Add(copy);
            if (score < best) {
                entry = copy;
                best = score;
                found = true;
            }
        }
    }
    if (found) return true;
    if (meanModule > 3) return TakeNearestAlignmentCandidate(entry, predicted);
    return false;
}

// Picks the unverified candidate with the smallest |dx| + |dy| from the point, within two mean
// modules on both axes. The entry it hands back still has found at 0, although the method returns
// true.
bool CQRCodeDecoder::TakeNearestAlignmentCandidate(QRCODE_AP_DESCR& entry, BD_RPOINT point) const {
    int best = -1;
    double bestSum = 0;
    for (uint32_t i = 0; i < alignCandidates.count; ++i) {
        const QRCODE_AP_DESCR& c = alignCandidates[i];
        if (c.found) continue;
        const double dx = std::fabs(c.position.x - point.x), dy = std::fabs(c.position.y - point.y);
        if (dx > 2 * meanModule || dy > 2 * meanModule) continue;
        if (best < 0 || dx + dy < bestSum) {
            best = int(i);
            bestSum = dx + dy;
        }
    }
    if (best < 0) return false;
    entry = alignCandidates[uint32_t(best)];
    return true;
}

bool CQRCodeDecoder::CrossCheckAlignment(QRCODE_AP_DESCR& entry, double& score, BD_POINT centre, double mH,
                                         double mV) {
    const double m = (mH + mV) / 2;
    if (!(m > 0) || !IsXYInImage(centre.x, centre.y)) return false;
    // Half the five-module pattern plus two pixels of margin on either side.
    int r0 = RoundToInt(centre.y - 2.5 * m - 2), r1 = RoundToInt(centre.y + 2.5 * m + 2);
    ClampYToImage(&r0);
    ClampYToImage(&r1);
    // The mean of the column and the one to its right (the caller keeps x away from the border).
    SampleColumn(byteBuffer, unsigned(centre.x), unsigned(r0), unsigned(r1));
    const bdvector<unsigned char>& profile = *byteBuffer;
    if (profile.count == 0) return false;

    // The column is tried at the middle level, then a tenth above and below: 120, 132, 108.
    const int levels[3] = {midLevel, midLevel + midLevel / 10, midLevel - midLevel / 10};
    bdvector<EDGEDESCR1> column;
    column.Reserve(6);
    for (int level : levels) {
        column.count = 0;
        FindTransitions(&column, profile.data, 0, int(profile.count) - 1, level, r0);
        if (column.count <= 3) return false;
        for (uint32_t k = 0; k + 3 < column.count; ++k) {
            uint32_t e = 0;
            if (!CheckAlignmentRow(&e, column, k, m)) continue;
            const double c = (column[k].position + column[e].position) / 2;
            entry.position.y = c;
            // The span must give a module within 40% of the expected one, and the centre must stay
            // within one module of the row hit. With m = 4, a span of 15 gives 5 and passes, while
            // 18 gives 6 and fails.
            if (std::fabs(m - (column[e].position - column[k].position) / 3) / m < 0.4 && std::fabs(c - centre.y) < m) {
                entry.level = (unsigned char)(midLevel & 0xFF);
                entry.position.x = centre.x;
                if (VerifyAlignmentPattern(entry.position, score, mH, mV)) {
                    entry.found = 1;
                    return true;
                }
                entry.found = 0;
                // Kept with found at 0 for TakeNearestAlignmentCandidate.
                alignCandidates.Add(entry);
            }
        }
    }
    return false;
}

bool CQRCodeDecoder::CheckAlignmentRow(uint32_t* end, const bdvector<EDGEDESCR1>& transitions, uint32_t start,
                                       double module) const {
    if (start + 3 >= transitions.count) return false;
    if (transitions[start].polarity == finderPolarity) return false;
    // Good coverage accepts the window without looking at single runs. Below that, all three runs
    // must lie between 0.5 and 1.8 modules, for instance 2 to 7.2 pixels at module 4.
    if (ScoreAlignmentWindow(start, transitions, module) > 0.7) {
        if (end) {
            uint32_t index = start + 3;
            *end = FindAlignmentFarEdge(index, start, transitions, module) ? index : start + 3;
        }
        return true;
    }
    if (end) *end = start + 3;
    const double lo = 0.5 * module, hi = 1.8 * module;
    for (uint32_t i = start; i < start + 3; ++i) {
        const double gap = transitions[i + 1].position - transitions[i].position;
        if (!(gap > lo && gap < hi)) return false;
    }
    return true;
}

double CQRCodeDecoder::ScoreAlignmentWindow(uint32_t start, const bdvector<EDGEDESCR1>& transitions,
                                            double module) const {
    if (!(start + 2 < transitions.count) || transitions[start].polarity == finderPolarity) return 0;
    if (!(module > 0)) return 0;
    return PatternCoverage(start, transitions, module, "010");  // light, dark, light
}

bool CQRCodeDecoder::FindAlignmentFarEdge(uint32_t& index, uint32_t start, const bdvector<EDGEDESCR1>& transitions,
                                          double module) const {
    index = start;
    double bestDistance = 3.4e38;
    const double span = 3 * module;
    for (uint32_t t = start + 1; t < transitions.count; ++t) {
        const double distance = std::fabs(transitions[t].position - transitions[start].position - span);
        // Transitions are taken in ascending position, so beyond two spans no later one can be
        // nearer.
        if (distance > span) break;
        if (transitions[t].polarity == finderPolarity && distance < bestDistance) {
            bestDistance = distance;
            index = t;
        }
    }
    // If no transition matched, bestDistance keeps its huge start value and this is false; the
    // caller then uses start + 3.
    return bestDistance < 0.7 * module;
}

bool CQRCodeDecoder::VerifyAlignmentPattern(BD_RPOINT& position, double& score, double mH, double mV) {
    const double m = (mH + mV) / 2;
    if (!IsUsablePoint(position.x, position.y) || !(m > 0) || m > 1e6) return false;
    BD_POINT c;
    c.x = RoundToInt(position.x);
    c.y = RoundToInt(position.y);
    if (!IsPixelInImage(&c)) return false;
    const int xMin = int(c.x - 2.4 * m), xMax = int(c.x + 2.4 * m);
    const int yMin = int(c.y - 2.4 * m), yMax = int(c.y + 2.4 * m);
    // Small modules are sampled at half-pixel steps, so ray lengths and points are in doubled
    // coordinates until the end.
    const bool half = m < 5;

    bdvector<BD_RPOINT> points;
    points.Reserve(36);
    bdvector<EDGEDESCR1> ray;
    ray.Reserve(5);
    for (int a = 0; a < 360; a += 10) {
        if (half)
            SampleRayInBoxHalf(byteBuffer, &c, xMin, xMax, yMin, yMax, a);
        else
            SampleRayInBox(byteBuffer, &c, xMin, xMax, yMin, yMax, a);
        ray.count = 0;
        if (byteBuffer->count > 0)
            FindContrastTransitions(&ray, byteBuffer->data, 0, int(byteBuffer->count) - 1, int(contrastThreshold), 0, 0);
        const double rad = DegToRad(a);
        // The ray starts in the dark centre, so its first transition is skipped and the next one
        // into dark is the ring's inner edge.
        for (uint32_t j = 1; j < ray.count; ++j) {
            if (ray[j].polarity != finderPolarity) continue;
            const double t = SlantLengthDeg(ray[j].position, a);
            // That edge lies 1.5 modules out along an axis and about 2.1 on a diagonal, or 3 and
            // 4.2 times m when doubled; one range covers both cases.
            if (!(t > 1.1 * m && t < 5.3 * m)) continue;
            BD_RPOINT p;
            p.x = (half ? 2.0 * c.x : c.x) + t * std::cos(rad);
            p.y = (half ? 2.0 * c.y : c.y) + t * std::sin(rad);
            points.Add(p);
            break;
        }
        if (a == 90 && points.count < 3) return false;
    }
    // A ray gives at most one point, so at least 29 of the 36 must have hit the ring.
    if (points.count <= 28) return false;
    bdvector<BD_RPOINT> corners;
    if (!COutlineRect::FitQuad(&corners, &score, &points, &columnLine, &rowLine, nullptr, half ? 2 * m : m))
        return false;
    if (corners.count < 4) return false;
    double p[2];
    // The diagonals of the quadrilateral cross at the pattern's centre even under perspective,
    // where the mean of the corners would be off.
    if (!IntersectPointSegments(p, corners[0], corners[3], corners[1], corners[2])) return false;
    position.x = half ? p[0] / 2 : p[0];
    position.y = half ? p[1] / 2 : p[1];
    return IsPointInImageRounded(&position);
}
