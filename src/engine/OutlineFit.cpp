// Outline fitting: good lines of a closed contour, chains of perpendicular sides, point
// assignment, refits, side checks, corners; and the fit guided by four side points.
#include "OutlineFit.h"

#include <cmath>
#include <cstdlib>

#include "Edges.h"

namespace {

const double kParallelRad = 0.40142572795869574;      // 23 degrees
const double kPerpendicularLow = 1.1693705988362009;   // 67 degrees
const double kPerpendicularHigh = 1.9722220547535922;  // 113 degrees
const uint32_t kGoodLineRoom = 20;
const int kMinSidePoints = 6;
// Lies far above any real score: each assigned point is closer than 0.7 module to its side, so the
// four side means add up to less than 2.8.
const double kFailedScore = 3.4e38;

bool SamePoint(const BD_RPOINT& p, const BD_RPOINT& q) { return p.x == q.x && p.y == q.y; }

// Crossing of two general lines by Cramer's rule; false when they are parallel.
bool Cross(BD_RPOINT* out, const LINEGENERALDESCR& l1, const LINEGENERALDESCR& l2) {
    // The lines are a x + b y + c = 0. For x = 2 (1, 0, -2) and y = 3 (0, 1, -3) det is 1 and the
    // crossing comes out as (2, 3).
    const double det = l1.a * l2.b - l2.a * l1.b;
    if (det == 0 || !std::isfinite(det)) return false;
    out->x = (l1.b * l2.c - l2.b * l1.c) / det;
    out->y = (l2.a * l1.c - l1.a * l2.c) / det;
    return true;
}

// Labels pair up as 0 with 1 and 2 with 3, so flipping the lowest bit gives the other side of the
// pair.
int Opposite(int label) { return label ^ 1; }

}  // namespace

bool COutlineRect::IsParallel(const LINEGENERALDESCR& a, const LINEGENERALDESCR& b) {
    const double d = std::fabs(a.angleRad - b.angleRad);
    // The second test catches one direction written half a turn apart: 3.0 and -0.1 radians differ
    // by 3.1, only 0.04 away from pi.
    return d < kParallelRad || std::fabs(d - M_PI) < kParallelRad;
}

bool COutlineRect::IsPerpendicular(const LINEGENERALDESCR& a, const LINEGENERALDESCR& b) {
    const double d = std::fabs(a.angleRad - b.angleRad);
    return d > kPerpendicularLow && d < kPerpendicularHigh;
}

bool COutlineRect::FitQuad(bdvector<BD_RPOINT>* corners, double* score, const bdvector<BD_RPOINT>* contour,
                           const LINEGENERALDESCR* reference, const void* referenceEnable, const BD_RPOINT* sidePoints,
                           double module) {
    if (sidePoints) return FitQuadFromSidePoints(corners, score, contour, sidePoints, module);
    return FitQuadFromContour(corners, score, contour, reference, referenceEnable, module);
}

// ---- Contour fit ---------------------------------------------------------------------

void COutlineRect::CollectGoodLines(bdvector<GOODLINES_DESCR>* good, const bdvector<BD_RPOINT>& contour,
                                    double module) {
    good->Reserve(kGoodLineRoom);
    good->count = 0;
    const uint32_t n = contour.count;
    if (n == 0) return;
    const double tolerance = module / 2.65;
    for (uint32_t i = 0; i < n; ++i) {
        // Each point starts up to five lines, to the points 4 to 8 places further on, wrapping
        // round as the contour is closed. The list thus stays in contour order, which
        // NextPerpendicularLine relies on.
        for (uint32_t k = 4; k <= 8; ++k) {
            const uint32_t j = (i + k) % n;
            if (j == i || SamePoint(contour[i], contour[j])) continue;
            GOODLINES_DESCR g;
            g.line.FromPoints(contour[i], contour[j]);
            // Point i lies on the line by construction and the loop below starts after it, so it
            // is counted here. The total stays at 9 or less, which fits support.
            int support = 1;
            double sum = 0;
            for (uint32_t m = 1; m <= 8; ++m) {
                const double d = g.line.DistanceToPoint(contour[(i + m) % n]);
                sum += d;
                if (d < tolerance) ++support;
            }
            if (support > 5) {
                g.support = static_cast<unsigned char>(support);
                g.distanceSum = sum;
                good->Add(g);
            }
        }
    }
}

int COutlineRect::NextPerpendicularLine(const bdvector<GOODLINES_DESCR>& good, uint32_t current) {
    // Neighbouring entries share start points, up to five lines each, so the nearest ones are
    // skipped. The search does not wrap at the end of the list.
    for (uint32_t j = current + 8; j < good.count; ++j) {
        if (!IsPerpendicular(good[j].line, good[current].line)) continue;
        uint32_t best = j;
        // Within the unbroken run of perpendicular lines the one with the smallest distance sum
        // wins, the earliest on a tie. The first line that is not perpendicular ends the run, so a
        // later side is not mixed in.
        for (uint32_t k = j + 1; k < good.count && IsPerpendicular(good[k].line, good[current].line); ++k)
            if (good[k].distanceSum < good[best].distanceSum) best = k;
        return static_cast<int>(best);
    }
    return -1;
}

bool COutlineRect::FindSideChain(uint32_t chain[4], double* total, const bdvector<GOODLINES_DESCR>& good,
                                 uint32_t start) {
    chain[0] = start;
    *total = good[start].distanceSum;
    uint32_t current = start;
    for (int step = 1; step < 4; ++step) {
        const int next = NextPerpendicularLine(good, current);
        if (next < 0) return false;
        current = static_cast<uint32_t>(next);
        chain[step] = current;
        *total += good[current].distanceSum;
    }
    return true;
}

bool COutlineRect::SelectSides(bdvector<LINEGENERALDESCR>* sides, const bdvector<GOODLINES_DESCR>& good) {
    if (good.count < 20) return false;
    bool found = false;
    uint32_t best[4] = {0, 0, 0, 0};
    double bestTotal = 0;
    // Chains run forward without wrapping and each link lies at least 8 entries on, so a start in
    // the second half would have little left to reach. With 80 lines the starts are 0 to 39.
    for (uint32_t s = 0; s < good.count / 2; ++s) {
        uint32_t chain[4];
        double total = 0;
        if (!FindSideChain(chain, &total, good, s)) continue;
        if (!found || total < bestTotal) {
            found = true;
            bestTotal = total;
            for (int k = 0; k < 4; ++k) best[k] = chain[k];
        }
    }
    if (!found) return false;
    sides->count = 0;
    for (int k = 0; k < 4; ++k) sides->Add(good[best[k]].line);
    return true;
}

bool COutlineRect::AssignContourPoints(bdvector<uint32_t> lists[4], bdvector<double>* sums,
                                       const bdvector<LINEGENERALDESCR>& sides, const bdvector<BD_RPOINT>& contour,
                                       double module) {
    sums->count = 0;
    for (int k = 0; k < 4; ++k) {
        lists[k].count = 0;
        sums->Add(0.0);
    }
    if (sides.count < 4) return false;
    const double limit = 0.7 * module;
    for (uint32_t i = 0; i < contour.count; ++i) {
        int nearest = 0;
        double distance = sides[0].DistanceToPoint(contour[i]);
        for (int k = 1; k < 4; ++k) {
            const double d = sides[static_cast<uint32_t>(k)].DistanceToPoint(contour[i]);
            if (d < distance) {
                distance = d;
                nearest = k;
            }
        }
        if (distance < limit) {
            lists[nearest].Add(i);
            (*sums)[static_cast<uint32_t>(nearest)] += distance;
        }
    }
    // This minimum also lets ScoreSides divide by each count. The lists stay filled when it is not
    // met.
    for (int k = 0; k < 4; ++k)
        if (lists[k].count < kMinSidePoints) return false;
    return true;
}

void COutlineRect::RefitSide(LINEGENERALDESCR* side, const bdvector<uint32_t>& indices,
                             const bdvector<BD_RPOINT>& contour) {
    bdvector<BD_RPOINT> points;
    points.Reserve(indices.count);
    for (uint32_t idx : indices) points.Add(contour[idx]);
    // The angle before the refit picks the regression axis. Near 90 degrees, of either sign, the
    // slope of y over x grows without bound, so the flag asks for x over y instead: -1.6 becomes
    // 1.6, which lies between 1.17 and 1.97.
    const double angle = std::fabs(side->angleRad);
    const bool xOnY = angle > kPerpendicularLow && angle < kPerpendicularHigh;
    double slope = 0, intercept = 0;
    FitLineToPoints(&slope, &intercept, points, xOnY);
    EdgeLineFromSlope(side, slope, intercept);
}

void COutlineRect::RefitSides(bdvector<LINEGENERALDESCR>* sides, const bdvector<uint32_t> lists[4],
                              const bdvector<BD_RPOINT>& contour) {
    for (uint32_t k = 0; k < 4 && k < sides->count; ++k) RefitSide(&(*sides)[k], lists[k], contour);
}

bool COutlineRect::CheckSides(const bdvector<LINEGENERALDESCR>& sides) {
    if (sides.count != 4) return false;
    int perpendicular = 0, parallel = 0;
    uint32_t p = 0;
    for (uint32_t i = 1; i < 4; ++i) {
        if (IsPerpendicular(sides[0], sides[i])) {
            ++perpendicular;
        } else if (IsParallel(sides[0], sides[i])) {
            ++parallel;
            p = i;
        }
    }
    if (perpendicular != 2 || parallel != 1) return false;
    // The partner is tested too because tolerances add up. With side 0 at 0, the partner at 20 and
    // another side at 70 degrees, that side is perpendicular to side 0 but only 50 degrees from
    // the partner, and the set fails.
    int partners = 0;
    for (uint32_t i = 0; i < 4; ++i)
        if (i != p && IsPerpendicular(sides[p], sides[i])) ++partners;
    return partners == 2;
}

bool COutlineRect::CornersFromSides(bdvector<BD_RPOINT>* corners, const bdvector<LINEGENERALDESCR>& sides) {
    corners->Reserve(4);
    corners->count = 0;
    if (sides.count < 2) return false;
    BD_RPOINT c;
    // Corners 0 and 1 come from side 0, in the order of the crossing sides. The loop over the
    // partner below uses the same order, which puts corners 0 and 2 on one crossing side and 1 and
    // 3 on the other.
    for (uint32_t i = 1; i < sides.count; ++i)
        if (IsPerpendicular(sides[0], sides[i]) && Cross(&c, sides[0], sides[i])) corners->Add(c);
    if (corners->count != 2) return false;
    int p = -1;
    for (uint32_t i = 1; i < sides.count; ++i)
        if (IsParallel(sides[0], sides[i])) p = static_cast<int>(i);
    if (p < 0) return false;
    for (uint32_t i = 1; i < sides.count; ++i)
        if (static_cast<int>(i) != p && Cross(&c, sides[static_cast<uint32_t>(p)], sides[i])) corners->Add(c);
    if (corners->count != 4) return false;
    BD_RPOINT* q = corners->data;
    // Crossing sides that slant towards each other can meet between side 0 and its partner, and
    // then 0-2 and 1-3 cross. Exchanging 2 and 3 makes the cycle 0, 1, 3, 2 free of crossings
    // again.
    if (IntersectPointSegments(nullptr, q[0], q[2], q[1], q[3])) {
        BD_RPOINT t = q[2];
        q[2] = q[3];
        q[3] = t;
    }
    return true;
}

bool COutlineRect::ScoreSides(double* score, const bdvector<LINEGENERALDESCR>& sides,
                              const bdvector<BD_RPOINT>& contour, double module) {
    bdvector<uint32_t> lists[4];
    bdvector<double> sums;
    if (!AssignContourPoints(lists, &sums, sides, contour, module)) return false;
    double s = 0;
    for (uint32_t k = 0; k < 4; ++k) s += sums[k] / module / lists[k].count;
    *score = s;
    return true;
}

bool COutlineRect::FitQuadFromContour(bdvector<BD_RPOINT>* corners, double* score, const bdvector<BD_RPOINT>* contour,
                                      const LINEGENERALDESCR* reference, const void* referenceEnable, double module) {
    if (!corners || !contour || contour->count == 0) return false;
    bdvector<GOODLINES_DESCR> good;
    CollectGoodLines(&good, *contour, module);
    bdvector<LINEGENERALDESCR> sides;
    if (!SelectSides(&sides, good)) return false;

    bdvector<uint32_t> lists[4];
    bdvector<double> sums;
    if (!AssignContourPoints(lists, &sums, sides, *contour, module)) return false;
    RefitSides(&sides, lists, *contour);
    if (!CheckSides(sides)) return false;

    if (reference && referenceEnable) {
        int parallel = 0;
        for (uint32_t k = 0; k < 4; ++k)
            if (IsParallel(sides[k], *reference)) ++parallel;
        if (parallel != 2) return false;
    }
    if (score) {
        double s = 0;
        // The points are assigned anew to the refitted sides, which can fail even though the first
        // assignment passed. This happens only when a score is asked for.
        if (!ScoreSides(&s, sides, *contour, module)) return false;
        *score = s;
    }
    return CornersFromSides(corners, sides);
}

// ---- Side-point fit ------------------------------------------------------------------

int COutlineRect::LineSupport(const LINEGENERALDESCR& line, const bdvector<BD_RPOINT>& contour, uint32_t nearest,
                              double module, double* distanceSum) {
    const uint32_t n = contour.count;
    const double tolerance = module / 2.65;
    int support = 1;
    double sum = 0;
    if (n == 0) {
        *distanceSum = 0;
        return support;
    }
    for (uint32_t k = 1; k <= 4; ++k) {
        // k % n is subtracted from nearest + n so that the unsigned value cannot drop below zero:
        // with n = 10, nearest = 2 and k = 4 the backward index is (12 - 4) % 10 = 8.
        const uint32_t around[2] = {(nearest + k) % n, (nearest + n - k % n) % n};
        for (uint32_t idx : around) {
            const double d = line.DistanceToPoint(contour[idx]);
            sum += d;
            if (d < tolerance) ++support;
        }
    }
    *distanceSum = sum;
    return support;
}

void COutlineRect::DropConflictingSides(bdvector<LINEGENERALDESCR>* sides, bdvector<int>* labels, bool missing[4]) {
    for (int pair = 0; pair < 4; pair += 2) {
        int first = -1, second = -1;
        for (uint32_t i = 0; i < labels->count; ++i) {
            const int l = (*labels)[i];
            if (l != pair && l != pair + 1) continue;
            if (first < 0)
                first = static_cast<int>(i);
            else if (second < 0)
                second = static_cast<int>(i);
        }
        if (second < 0) continue;
        const LINEGENERALDESCR& a = (*sides)[static_cast<uint32_t>(first)];
        const LINEGENERALDESCR& b = (*sides)[static_cast<uint32_t>(second)];
        if (IsParallel(a, b)) continue;
        int partnersA = 0, partnersB = 0;
        for (uint32_t i = 0; i < sides->count; ++i) {
            if (static_cast<int>(i) == first || static_cast<int>(i) == second) continue;
            if (IsPerpendicular(a, (*sides)[i])) ++partnersA;
            if (IsPerpendicular(b, (*sides)[i])) ++partnersB;
        }
        // The side with fewer perpendicular partners goes, the first on a tie. With labels 0, 1
        // and 2 at 0, 40 and 90 degrees, side 0 has one partner and side 1 none, so side 1 is
        // dropped.
        const uint32_t drop = static_cast<uint32_t>(partnersA <= partnersB ? first : second);
        // The label has to be read before the removals below shift the lists. Both lists lose the
        // same index to stay in step.
        missing[(*labels)[drop]] = true;
        sides->RemoveAt(drop);
        labels->RemoveAt(drop);
    }
}

bool COutlineRect::CompleteSides(bdvector<LINEGENERALDESCR>* sides, bdvector<int>* labels, const bool missing[4],
                                 const BD_RPOINT* sidePoints) {
    int missingLabels[4];
    int missingCount = 0;
    for (int k = 0; k < 4; ++k)
        if (missing[k]) missingLabels[missingCount++] = k;
    LINEGENERALDESCR added;
    if (sides->count == 2) {
        const LINEGENERALDESCR s0 = (*sides)[0], s1 = (*sides)[1];
        if (IsPerpendicular(s0, s1)) {
            // Two perpendicular sides fix both directions. With labels 0 and 2 found, side 1 runs
            // parallel to the first through side point 1, and side 3 parallel to the second
            // through side point 3.
            const int o0 = Opposite((*labels)[0]), o1 = Opposite((*labels)[1]);
            added.ParallelThroughPoint(sidePoints[o0], s0);
            sides->Add(added);
            labels->Add(o0);
            added.ParallelThroughPoint(sidePoints[o1], s1);
            sides->Add(added);
            labels->Add(o1);
        } else if (IsParallel(s0, s1)) {
            if (missingCount != 2) return false;
            for (int m = 0; m < 2; ++m) {
                added.PerpendicularThroughPoint(sidePoints[missingLabels[m]], s0);
                sides->Add(added);
                labels->Add(missingLabels[m]);
            }
        } else {
            return false;
        }
    } else if (sides->count == 3 && missingCount == 1) {
        const LINEGENERALDESCR s0 = (*sides)[0];
        const BD_RPOINT& p = sidePoints[missingLabels[0]];
        added.PerpendicularThroughPoint(p, s0);
        sides->Add(added);
        labels->Add(missingLabels[0]);
        // The fourth side is first taken as perpendicular to side 0. When labels 0, 2 and 3 were
        // found, this gives side 0 three perpendicular lines, CheckSides refuses, and the parallel
        // line through the same point replaces it.
        if (!CheckSides(*sides)) (*sides)[3].ParallelThroughPoint(p, s0);
    } else {
        return false;
    }
    return CheckSides(*sides);
}

bool COutlineRect::FitQuadFromSidePoints(bdvector<BD_RPOINT>* corners, double* score,
                                         const bdvector<BD_RPOINT>* contour, const BD_RPOINT* sidePoints,
                                         double module) {
    if (!corners || !contour || !sidePoints || contour->count == 0) return false;
    const bdvector<BD_RPOINT>& c = *contour;
    const uint32_t n = c.count;
    bdvector<LINEGENERALDESCR> sides;
    bdvector<int> labels;
    bool missing[4] = {false, false, false, false};
    int missingCount = 0;
    auto noteMissing = [&](int k) {
        missing[k] = true;
        // The third missing side ends the fit, as CompleteSides needs at least two.
        return ++missingCount < 3;
    };

    for (int k = 0; k < 4; ++k) {
        const BD_RPOINT& sp = sidePoints[k];
        uint32_t nearest = 0;
        double best = std::fabs(c[0].x - sp.x) + std::fabs(c[0].y - sp.y);
        for (uint32_t i = 1; i < n; ++i) {
            const double d = std::fabs(c[i].x - sp.x) + std::fabs(c[i].y - sp.y);
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        // Written as a negation so that a distance that is not a number also counts as missing.
        if (!(best <= 5 * module)) {
            if (!noteMissing(k)) return false;
            continue;
        }
        bool found = false;
        LINEGENERALDESCR side;
        double bestSum = 0;
        for (int dir = 0; dir < 2; ++dir) {
            for (uint32_t off = 1; off <= 4; ++off) {
                const uint32_t j = dir == 0 ? (nearest + off) % n : (nearest + n - off % n) % n;
                if (SamePoint(sp, c[j])) continue;
                LINEGENERALDESCR candidate;
                candidate.FromPoints(sp, c[j]);
                double sum = 0;
                if (LineSupport(candidate, c, nearest, module, &sum) <= 4) continue;
                if (!found || sum < bestSum) {
                    found = true;
                    bestSum = sum;
                    side = candidate;
                }
            }
        }
        if (!found) {
            if (!noteMissing(k)) return false;
            continue;
        }
        sides.Add(side);
        labels.Add(k);
    }

    // With only two sides there is no third one to judge a conflict by.
    if (sides.count > 2) DropConflictingSides(&sides, &labels, missing);
    if (sides.count != 4 && !CompleteSides(&sides, &labels, missing, sidePoints)) return false;

    bdvector<uint32_t> lists[4];
    bdvector<double> sums;
    // A failed assignment is not fatal here, unlike in the contour fit: the unrefitted lines are
    // kept. ScoreSides then repeats the same assignment, fails too, and the score becomes
    // kFailedScore.
    if (AssignContourPoints(lists, &sums, sides, c, module)) {
        RefitSides(&sides, lists, c);
        if (!CheckSides(sides)) return false;
    }
    if (score) {
        double s = 0;
        *score = ScoreSides(&s, sides, c, module) ? s : kFailedScore;
    }
    return CornersFromSides(corners, sides);
}

void COutlineRect::NormaliseCornerSense(bdvector<BD_RPOINT>* corners) {
    if (!corners || corners->count < 4) return;
    bdvector<BD_RPOINT>& c = *corners;
    BD_RPOINT u, w;
    u.x = c[1].x - c[3].x;
    u.y = c[1].y - c[3].y;
    w.x = c[2].x - c[3].x;
    w.y = c[2].y - c[3].y;
    // Corners 2, 3, 1, 0 at (0,0), (1,0), (1,1), (0,1) give u = (0, 1) and w = (-1, 0), whose
    // cross product is 1, so they stay as they are.
    if (CrossProduct(u, w) > 0) return;
    const BD_RPOINT c0 = c[0], c1 = c[1];
    c[0] = c[2];
    c[1] = c[3];
    c[2] = c0;
    c[3] = c1;
}
