// QR Code second and third finder: ray searches from the first finder along its sides,
// the cross-check across a ray, the score search for finders without clean run ratios,
// and the candidate pass that merges all verified finders and enumerates triples.
#include <cmath>

#include "Edges.h"
#include "OutlineFit.h"
#include "QRCodeDecoder.h"

namespace {


// Finds the two finders that complete a symbol, by two routes. From a known finder1,
// FindSecondFinder and then FindThirdFinder send rays along finder sides; FindFinderOnRay looks
// for finder runs on each ray, checks them across with CrossCheckAcross and has them verified,
// with a score search as fallback. The candidate route merges a list of finders, drops those
// inside decoded results and steps through the triples that could form a right angle. The ray
// searches share finder1.moduleSize as reference, byteBuffer2 and edgeBuffer for the ray,
// byteBuffer for the line across, and contrastThreshold and midLevel, which each candidate
// overwrites.
bool Between68And112(double difference) {
    const double d = std::fabs(difference);
    return d > 68 && d < 112;
}

// The point at profile distance d along a ray from a pixel.
BD_RPOINT PointOnRay(BD_POINT origin, double d, double angle) {
    // Positions in a profile are not lengths along a slanted ray, so they are converted before
    // cosine and sine are applied.
    const double length = SlantLengthDeg(d, angle);
    const double rad = DegToRad(angle);
    BD_RPOINT p;
    p.x = origin.x + length * std::cos(rad);
    p.y = origin.y + length * std::sin(rad);
    return p;
}

// The bounds are not symmetric, so the order of arguments matters: reference 10 accepts 6.5, but
// reference 6.5 accepts only sizes below 9.425 and refuses 10.
bool SameSizeClass(double reference, double other) { return 0.6 * reference <= other && other < 1.45 * reference; }


}  // namespace

// Two finders of one symbol have parallel sides, so one of the two sides of b that meet at its
// corner 0 must be square to the side of a, within 22 degrees. Testing both sides makes the result
// independent of which corner of b comes first.
bool CQRCodeDecoder::AreFindersAligned(const QRCODE_FP_DESCR& a, const QRCODE_FP_DESCR& b) {
    if (a.corners.count < 4 || b.corners.count < 4) return false;
    const double base = LineAngle180Points(a.corners[0], a.corners[2]);
    if (Between68And112(base - LineAngle180Points(b.corners[0], b.corners[1]))) return true;
    return Between68And112(base - LineAngle180Points(b.corners[0], b.corners[2]));
}

bool CQRCodeDecoder::FindSecondFinder() {
    if (finder1.corners.count < 4) return false;
    // The largest symbol has 177 modules a side, and the factor 1.5 leaves room for distortion: a
    // module of 4 pixels gives 1062.
    const int longest = int(finder1.moduleSize * 177 * 1.5);
    const double sideB = LineAngle180Points(finder1.corners[0], finder1.corners[2]);
    const double sideE = LineAngle180Points(finder1.corners[0], finder1.corners[1]);
    // The exact side direction comes first, then small turns to alternate sides for a measured
    // side that is slightly off.
    static const int kOffsets[6] = {0, 1, -2, 3, -4, 5};
    for (int offset : kOffsets) {
        const double directions[2] = {sideB + offset, sideE + offset};
        for (double d : directions) {
            bool found = FindFinderOnRay(finder2, finder1.centre, 0, longest, d);
            if (!found) found = FindFinderOnRay(finder2, finder1.centre, 0, longest, d + 180);
            // A finder that is not aligned is passed over and the search goes on, so after a false
            // return finder2 can still hold a refused one.
            if (found && AreFindersAligned(finder2, finder1)) return true;
        }
    }
    return false;
}

bool CQRCodeDecoder::FindThirdFinder(unsigned char& cornerIndication) {
    if (finder1.corners.count < 4 || finder2.corners.count < 4) return false;
    LINEGENERALDESCR l0;
    l0.FromPoints(finder1.centre, finder2.centre);
    double sides[2];
    const QRCODE_FP_DESCR* finders[2] = {&finder1, &finder2};
    for (int f = 0; f < 2; ++f) {
        const bdvector<BD_RPOINT>& c = finders[f]->corners;
        LINEGENERALDESCR side;
        side.FromPoints(c[0], c[2]);
        // For each finder, picks the side that is square to the line joining the two centres. The
        // third finder must lie along such a side, from whichever of the two is the corner.
        if (!Between68And112(side.angleDeg - l0.angleDeg)) {
            side.FromPoints(c[0], c[1]);
            if (!Between68And112(side.angleDeg - l0.angleDeg)) return false;
        }
        // Angles are brought to 0 or above; the opposite direction is covered below by adding 180.
        sides[f] = side.angleDeg < 0 ? side.angleDeg + 180 : side.angleDeg;
    }
    const double h = PointDistance(finder1.centre, finder2.centre);
    // The third finder should be about as far away as the second. Starting at 0.4 h skips the
    // finder the ray comes from, and the length allows for perspective.
    const int startDistance = int(0.4 * h), maxLength = int(1.5 * h);
    // trunc(h / module) above 99, compared in double so that no size overflows an int.
    const bool fine = !(h / finder1.moduleSize < 100);
    const double step = fine ? 0.6 : 1.0;
    const int tries = fine ? 14 : 10;
    for (int t = 0; t < tries; ++t) {
        // Turns alternate and grow: 0, 1, -2, 3 and so on to 9 degrees, or to 7.8 in steps of 0.6
        // when fine.
        const double v = (t % 2 == 0 ? -1 : 1) * t * step;
        if (FindFinderOnRay(finder3, finder1.centre, startDistance, maxLength, sides[0] + v) ||
            FindFinderOnRay(finder3, finder1.centre, startDistance, maxLength, sides[0] + v + 180)) {
            // The value names the finder at the right angle: 1 when the ray from finder1 succeeds,
            // 2 when the one from finder2 does. NextFinderTriple uses the same coding.
            cornerIndication = 1;
            return true;
        }
        if (FindFinderOnRay(finder3, finder2.centre, startDistance, maxLength, sides[1] + v) ||
            FindFinderOnRay(finder3, finder2.centre, startDistance, maxLength, sides[1] + v + 180)) {
            cornerIndication = 2;
            return true;
        }
    }
    return false;
}

bool CQRCodeDecoder::FindFinderOnRay(QRCODE_FP_DESCR& out, BD_RPOINT origin, int startDistance, int maxLength,
                                     double angle) {
    angle = std::fmod(angle, 360.0);
    if (angle < 0) angle += 360;
    const double rad = DegToRad(angle);
    const double ca = std::cos(rad), sa = std::sin(rad);
    BD_POINT s;
    s.x = RoundToInt(origin.x + startDistance * ca);
    s.y = RoundToInt(origin.y + startDistance * sa);
    // A ray that would start outside the image is given up, not clipped.
    if (!IsPixelInImage(&s)) return false;

    const int w = int(image->width), h = int(image->height);
    const double base = finder1.moduleSize;
    bdvector<unsigned char>& profile = *byteBuffer2;
    // Small modules are read without averaging, since neighbouring pixels would blur them; larger
    // ones are averaged more widely to suppress noise.
    if (base < 2)
        SampleRayInBox(&profile, &s, 0, w - 1, 0, h - 1, angle);
    else
        SampleRayInBoxAveraged(&profile, &s, 0, w - 1, 0, h - 1, base < 5 ? 1 : base < 8 ? 2 : 3, angle, maxLength);
    if (profile.count <= 9) return false;

    bdvector<EDGEDESCR1>& list = *edgeBuffer;
    list.count = 0;
    if (image->kind == IMAGE_KIND_GREY) {
        edges.count = 0;
        // contrastThreshold can still be the value an earlier candidate left, because the loop
        // below changes it.
        FindEdgesBytes(&edges, profile.data, 0, int(profile.count) - 1, &rowRange, 0, contrastThreshold);
        EdgesToTransitions(&list, &edges);
    } else {
        FindTransitions(&list, profile.data, 0, int(profile.count) - 1, 127, 0);
    }
    // A finder shows five runs, 1:1:3:1:1, and these need six transitions to bound them.
    if (list.count <= 5) return false;

    bool copied = false;
    QRCODE_FP_DESCR a, b;
    for (uint32_t j = 0; FindFinderRatios(list, j); ++j) {
        const EDGEDESCR1* p = &list[j];
        // These are starting values for each candidate, so that nothing measured on the previous
        // one carries over; grey images then measure them between the candidate's outer edges.
        contrastThreshold = 50;
        midLevel = 127;
        if (image->kind == IMAGE_KIND_GREY) ComputeProfileThresholds(profile, int(p[0].position), int(p[5].position));
        // Transitions 2 and 3 bound the run three modules wide in the middle, so their midpoint is
        // the centre of the finder on this ray.
        const double d = SlantLengthDeg((p[2].position + p[3].position) / 2, angle);
        BD_POINT c;
        c.x = RoundToInt(s.x + d * ca);
        c.y = RoundToInt(s.y + d * sa);
        // Six transitions span seven modules: outer edges at 10 and 38 give 4, still in profile
        // units until the next line.
        double m = (p[5].position - p[0].position) / 7;
        DivideByAxisCosDeg(&m, angle);
        // The smallest symbol is 21 modules wide, so a larger module could not fit into the image.
        if (21 * m > w || 21 * m > h) continue;
        BD_RPOINT guides[4], centre;
        // Also fills guides 2 and 3, sets the centre and changes m to its mean with the module
        // measured across, so m must be read again for the box below.
        if (!CrossCheckAcross(guides[2], guides[3], m, centre, c, angle)) continue;
        guides[0] = PointOnRay(s, p[0].position, angle);
        guides[1] = PointOnRay(s, p[5].position, angle);
        // A finder's corner is 3.5 modules times the root of 2, or 4.95, from its centre, so a
        // reach of 5.6 holds it at any rotation.
        const double reach = 5.6 * m;
        if (!VerifyFinderPattern(a, centre, guides, m, centre.x - reach, centre.x + reach, centre.y - reach,
                                 centre.y + reach))
            continue;
        const QRCODE_FP_DESCR* result = &a;
        // A weak fit, for which a high score stands, is tried again without the guides; if that
        // verifies, it is taken whatever its score.
        if (a.fitScore > 4 && VerifyFinderPattern(b, centre, nullptr, m, centre.x - reach, centre.x + reach,
                                                  centre.y - reach, centre.y + reach))
            result = &b;
        // The first verified finder on the ray is the one returned. The loop still goes through
        // the others, and the thresholds they set remain afterwards.
        if (!copied) {
            out.Assign(*result);
            copied = true;
        }
    }
    if (copied) return true;
    // Scan mode 1 does without the score search.
    if (settings->qrScanMode == 1) return false;
    return FindFinderOnRayByScore(out, s, list, angle);
}

bool CQRCodeDecoder::FindFinderOnRayByScore(QRCODE_FP_DESCR& out, BD_POINT start,
                                            const bdvector<EDGEDESCR1>& transitions, double angle) {
    // The working descriptor's module size is the search's module: every verification
    // that writes it changes the module of the later tries.
    QRCODE_FP_DESCR work;
    work.moduleSize = finder1.moduleSize;
    // Takes the module from image length to profile units, in which the transitions are measured.
    MultiplyByAxisCos(&work.moduleSize, DegToRad(angle));
    if (transitions.count < 8) return false;
    const int w = int(image->width), h = int(image->height);
    const double rad = DegToRad(angle);
    const double ca = std::cos(rad), sa = std::sin(rad);
    static const double kScales[5] = {1.0, 1.1, 0.9, 1.2, 0.8};
    double bestScore = 3.4e38;
    bool success = false;
    // The window needs transitions after its start, and the first four of the ray are not used as
    // starts; with 8 transitions only i = 4 is tried.
    for (uint32_t i = 4; i + 4 <= transitions.count; ++i) {
        for (double f : kScales) {
            const double fm = f * work.moduleSize;
            // Cheap filter before the pixel work: at least 79 percent of the window must agree
            // with the finder pattern.
            if (ScoreFinderWindow(i, transitions, fm) < 0.79) continue;
            const uint32_t e = FindFinderFarEdge(i, transitions, fm);
            const double pi = transitions[i].position, pe = transitions[e].position;
            contrastThreshold = 50;
            midLevel = 127;
            if (image->kind == IMAGE_KIND_GREY) ComputeProfileThresholds(*byteBuffer2, int(pi), int(pe));
            const double d = SlantLengthDeg((pi + pe) / 2, angle);
            BD_POINT c;
            c.x = RoundToInt(start.x + d * ca);
            c.y = RoundToInt(start.y + d * sa);
            work.moduleSize = (pe - pi) / 7;
            DivideByAxisCosDeg(&work.moduleSize, angle);
            if (21 * work.moduleSize > w || 21 * work.moduleSize > h) return false;
            BD_RPOINT guides[4], centre;
            if (!CrossCheckAcross(guides[2], guides[3], work.moduleSize, centre, c, angle)) continue;
            guides[0] = PointOnRay(start, pi, angle);
            guides[1] = PointOnRay(start, pe, angle);
            const double m = work.moduleSize, reach = 5.6 * m;
            if (!VerifyFinderPattern(work, centre, guides, m, centre.x - reach, centre.x + reach, centre.y - reach,
                                     centre.y + reach))
                continue;
            success = true;
            // A lower score is a better fit, and of equal scores the later one is kept.
            if (!(work.fitScore > bestScore)) {
                out.Assign(work);
                bestScore = work.fitScore;
            }
        }
    }
    return success;
}

double CQRCodeDecoder::ScoreFinderWindow(uint32_t start, const bdvector<EDGEDESCR1>& transitions,
                                         double module) const {
    if (!(start + 3 < transitions.count) || transitions[start].polarity != finderPolarity) return 0;
    // Written this way to refuse NaN as well as zero and negative sizes, which PatternCoverage
    // would divide by.
    if (!(module > 0)) return 0;
    return PatternCoverage(start, transitions, module, "1011101");
}

// Gives the share of the pattern's length, from 0 to 1, where the runs agree with it. Edges at 0,
// 4, 8, 20, 24 and 28 with polarities alternating from 0 give 28 / 28 = 1 for a module of 4, but
// 18 / 35 = 0.51 for a guess of 5. The transitions must be in rising order.
double CQRCodeDecoder::PatternCoverage(uint32_t start, const bdvector<EDGEDESCR1>& transitions, double module,
                                       const char* pattern) {
    int modules = 0;
    while (pattern[modules]) ++modules;
    const double begin = transitions[start].position, end = begin + modules * module;
    double sum = 0;
    for (uint32_t t = start; t + 1 < transitions.count; ++t) {
        double r0 = transitions[t].position, r1 = transitions[t + 1].position;
        if (r0 >= end) break;
        // The run that crosses the end of the pattern counts only up to it.
        if (r1 > end) r1 = end;
        const bool dark = transitions[t + 1].polarity == 1;
        for (int q = 0; q < modules; ++q) {
            if ((pattern[q] == '1') != dark) continue;
            const double m0 = begin + q * module, m1 = m0 + module;
            const double overlap = std::fmin(r1, m1) - std::fmax(r0, m0);
            if (overlap > 0) sum += overlap;
        }
    }
    return sum / (modules * module);
}

// Takes the edge of opposite polarity nearest to seven modules from the start: with a module of 4,
// an edge at 29 beats one at 24. If none fits, start itself comes back and the width is 0, which
// the ratio test in CrossCheckAcross then refuses.
uint32_t CQRCodeDecoder::FindFinderFarEdge(uint32_t start, const bdvector<EDGEDESCR1>& transitions,
                                           double module) const {
    uint32_t best = start;
    double bestDistance = 3.4e38;
    const double span = 7 * module;
    for (uint32_t t = start + 3; t < transitions.count; ++t) {
        const double distance = std::fabs(transitions[t].position - transitions[start].position - span);
        // Beyond 14 modules from the start no later edge can come closer, so the scan stops.
        if (distance > span) break;
        if (transitions[t].polarity != finderPolarity && distance < bestDistance) {
            bestDistance = distance;
            best = t;
        }
    }
    return best;
}

bool CQRCodeDecoder::CrossCheckAcross(BD_RPOINT& nearEnd, BD_RPOINT& farEnd, double& module, BD_RPOINT& centre,
                                      BD_POINT pixel, double angle) {
    // Keeps the conversions to int below within range.
    if (!std::isfinite(module) || module > 1e6) return false;
    const int qAngle = int(angle);
    const int rAngle = (angle >= 0 && angle <= 90) ? int(angle + 90) : int(angle - 90);
    const double qr = DegToRad(qAngle), rr = DegToRad(rAngle);
    // Lines are given by their distance from the origin and the angle of their normal. Line q
    // passes through the pixel square to the ray; the two r lines run along the ray, 5.7 modules
    // to either side. Their crossings with q are the ends of the segment to sample.
    int q[2] = {int(pixel.x * std::cos(qr) + pixel.y * std::sin(qr)), qAngle};
    const int rDistance = int(pixel.x * std::cos(rr) + pixel.y * std::sin(rr));
    int rMinus[2] = {int(rDistance - 5.7 * module), rAngle};
    int rPlus[2] = {int(rDistance + 5.7 * module), rAngle};
    BD_POINT e1, e2;
    IntersectPolarLines(&e1, q, rMinus);
    IntersectPolarLines(&e2, q, rPlus);
    ClampPixelToImage(&e1);
    ClampPixelToImage(&e2);
    const double base = finder1.moduleSize;
    if (base < 2)
        SampleSegment(byteBuffer, e1, e2);
    else
        SampleSegmentN(byteBuffer, e1, e2, base < 8 ? 1 : base < 12 ? 3 : 4);
    const bdvector<unsigned char>& profile = *byteBuffer;
    if (profile.count == 0) return false;

    double u = angle + 90;
    if (u > 360) u -= 360;
    const double ur = DegToRad(u);
    const double cu = std::fabs(std::cos(ur)), su = std::fabs(std::sin(ur));
    // Maps a profile position back to the image, measured from e1. Cosine and sine are taken
    // without sign and the direction comes from e1 and e2, so it does not matter that u and rAngle
    // can differ by 180 degrees.
    auto along = [&](double d) {
        const double length = SlantLengthDeg(d, u);
        BD_RPOINT p;
        p.x = e1.x < e2.x ? e1.x + length * cu : e1.x - length * cu;
        p.y = e1.y < e2.y ? e1.y + length * su : e1.y - length * su;
        return p;
    };

    // The measured level comes first, then a tenth above and below in whole numbers: 127 gives
    // 127, 139 and 115.
    const int levels[3] = {midLevel, midLevel + midLevel / 10, midLevel + midLevel / (-10)};
    // A local list, because the caller still reads the ray's transitions from edgeBuffer after
    // this call.
    bdvector<EDGEDESCR1> across;
    across.Reserve(6);
    for (int level : levels) {
        across.count = 0;
        FindTransitions(&across, profile.data, 0, int(profile.count) - 1, level, 0);
        if (across.count <= 5) continue;
        double best = -1;
        uint32_t bestIndex = 0;
        for (uint32_t j = 0; j < across.count; ++j) {
            const double score = ScoreFinderWindow(j, across, module);
            if (score > best) {
                best = score;
                bestIndex = j;
            }
        }
        uint32_t k0 = 0, k = 0;
        double centreDistance = 0;
        // Below 0.85 clean run ratios are preferred, as they place the centre by the middle run.
        // If there are none, a score above 0.79 will do; below that the next level is tried.
        if (best < 0.85 && FindFinderRatios(across, k0)) {
            k = k0 + 5;
            centreDistance = (across[k0 + 2].position + across[k0 + 3].position) / 2;
        } else if (best > 0.79) {
            k0 = bestIndex;
            k = FindFinderFarEdge(k0, across, module);
            centreDistance = (across[k0].position + across[k].position) / 2;
        } else {
            continue;
        }
        // The outputs are written before the final test, so the caller must not use them after a
        // false return.
        centre = along(centreDistance);
        nearEnd = along(across[k0].position);
        farEnd = along(across[k].position);
        double m2 = (across[k].position - across[k0].position) / 7;
        DivideByAxisCosDeg(&m2, rAngle);
        const double ratio = m2 / module;
        // The module across must be close to the one along the ray, which rules out long bars and
        // other shapes. Sizes 4 and 5 give a ratio of 1.25, and module becomes 4.5.
        if (ratio > 0.6 && ratio < 1.45 && across[k0].polarity == finderPolarity) {
            module = (module + m2) / 2;
            return true;
        }
    }
    return false;
}

// Reduces repeated sightings of one finder to the one with the lowest fitScore; the first wins a
// tie. Group members are measured against the group's first entry, not its current best, so a
// group cannot drift along a row of near neighbours.
void CQRCodeDecoder::MergeCandidates(bdvector<QRCODE_FP_DESCR>& list) {
    for (uint32_t g = 0; g < list.count; ++g) list[g].live = 1;
    bdvector<QRCODE_FP_DESCR> merged;
    merged.Reserve(list.count);
    for (uint32_t g = 0; g < list.count; ++g) {
        if (!list[g].live) continue;
        const QRCODE_FP_DESCR& ref = list[g];
        uint32_t representative = g;
        for (uint32_t k = g + 1; k < list.count; ++k) {
            QRCODE_FP_DESCR& other = list[k];
            if (!other.live || other.polarity != ref.polarity) continue;
            if (!SameSizeClass(ref.moduleSize, other.moduleSize)) continue;
            if (!(std::fabs(other.centre.x - ref.centre.x) < 0.5 * ref.moduleSize) ||
                !(std::fabs(other.centre.y - ref.centre.y) < 0.5 * ref.moduleSize))
                continue;
            other.live = 0;
            if (other.fitScore < list[representative].fitScore) representative = k;
        }
        merged.Add(list[representative]);
    }
    list = merged;
}

// Moves the remaining entries forward in place and keeps their order.
void CQRCodeDecoder::DropCandidatesInResults(bdvector<QRCODE_FP_DESCR>& list) {
    uint32_t kept = 0;
    for (uint32_t g = 0; g < list.count; ++g) {
        if (IsPointInResultOfType(results, list[g].centre, TYPE_MASK_DECODED)) continue;
        if (kept != g) list[kept] = list[g];
        ++kept;
    }
    list.count = kept;
}

// Gives the next plausible triple per call and keeps its place in i, j and k. They must start with
// i < j < k, as 0, 1, 2; starting all at 0 ends the search at once. False means the list is
// exhausted.
bool CQRCodeDecoder::NextFinderTriple(QRCODE_FP_DESCR& f1, QRCODE_FP_DESCR& f2, QRCODE_FP_DESCR& f3,
                                      unsigned char& cornerIndication, const bdvector<QRCODE_FP_DESCR>& list,
                                      uint32_t& i, uint32_t& j, uint32_t& k) {
    const uint32_t n = list.count;
    for (;;) {
        if (k >= n) {
            ++j;
            k = j + 1;
        }
        if (j + 1 >= n) {
            ++i;
            j = i + 1;
            k = i + 2;
        }
        // Every index stays inside the list: i <= n - 3, j <= n - 2, k <= n - 1.
        if (n < 3 || i > n - 3) return false;
        if (j > n - 2 || k > n - 1 || j <= i || k <= j) return false;
        const QRCODE_FP_DESCR& a = list[i];
        const QRCODE_FP_DESCR& b = list[j];
        const QRCODE_FP_DESCR& c = list[k];
        // When a and b do not fit together, no third finder can help, so all triples with this j
        // are skipped.
        if (!AreFindersAligned(a, b) || a.polarity != b.polarity || !SameSizeClass(a.moduleSize, b.moduleSize)) {
            ++j;
            k = j + 1;
            continue;
        }
        if (!AreFindersAligned(a, c) || a.polarity != c.polarity || !SameSizeClass(a.moduleSize, c.moduleSize)) {
            ++k;
            continue;
        }
        const double dij = PointDistance(a.centre, b.centre), dik = PointDistance(a.centre, c.centre),
                     djk = PointDistance(b.centre, c.centre);
        // Two sides of the triangle must be of about equal length, as the legs between three
        // finders are: 100 and 120 pass, 100 and 150 do not.
        auto near1 = [](double r) { return r > 0.7 && r < 1.3; };
        if (!near1(dij / dik) && !near1(dij / djk) && !near1(dik / djk)) {
            ++k;
            continue;
        }
        const double aij = LineAngle180Points(a.centre, b.centre), aik = LineAngle180Points(a.centre, c.centre),
                     ajk = LineAngle180Points(b.centre, c.centre);
        // Two connecting lines that are square to each other meet at the corner finder, so the
        // pair names it: 0 for a, 1 for b, 2 for c. If several pairs pass, the last one decides.
        int corner = -1;
        if (Between68And112(aij - aik)) corner = 0;
        if (Between68And112(aij - ajk)) corner = 1;
        if (Between68And112(aik - ajk)) corner = 2;
        if (corner < 0) {
            ++k;
            continue;
        }
        // The coding can name only the first or second finder as the corner, so c is moved to the
        // front when it is the corner.
        if (corner == 2) {
            f1.Assign(c);
            f2.Assign(b);
            f3.Assign(a);
            cornerIndication = 1;
        } else {
            f1.Assign(a);
            f2.Assign(b);
            f3.Assign(c);
            cornerIndication = corner == 0 ? 1 : 2;
        }
        // Stepping on before returning makes the next call continue with the following triple and
        // not repeat this one.
        ++k;
        return true;
    }
}
