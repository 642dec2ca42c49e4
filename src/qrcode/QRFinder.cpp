// QR Code finder search: the row step of the scan, the 1:1:3:1:1 run test on a row, the cross-check along the column, the verification by 36 rays and
// an outline fit, and the threshold computations the finder and grid searches share.
#include <cmath>

#include "Edges.h"
#include "OutlineFit.h"
#include "QRCodeDecoder.h"

namespace {

// Largest number of finders kept for the candidate pass.
const uint32_t kMaxCandidates = 170;

bool IsGreyImage(const GREYIMAGE* image) { return image->kind == IMAGE_KIND_GREY; }

}  // namespace

// Taller images are scanned more coarsely. At 1000 rows the step is 20 in mode 1 and 6 in the
// normal modes, while mode 2 visits every row.
int CQRCodeDecoder::GetRowStep() const {
    const uint32_t h = image->height;
    const int band = h < 400 ? 0 : h < 800 ? 1 : h < 1200 ? 2 : 3;
    static const int kFast[4] = {10, 14, 20, 25};  // qrScanMode 1
    static const int kNormal[4] = {2, 4, 6, 9};    // any other mode but 2
    if (settings->qrScanMode == 2) return 1;
    if (settings->qrScanMode == 1) return kFast[band];
    return kNormal[band];
}

// Tries each group of six transitions, which bound five runs, from start onwards. On success start
// stays at the group that matched, so the caller has to advance it before searching for another
// finder. The result is built in a local and assigned to out only after verification, since
// VerifyFinderPattern can fill part of its output and still fail.
bool CQRCodeDecoder::FindFinderOnRow(QRCODE_FP_DESCR& out, const bdvector<EDGEDESCR1>& transitions,
                                     uint32_t& start, int row) {
    if (start + 5 >= transitions.count) return false;
    QRCODE_FP_DESCR local;
    for (;;) {
        if (!FindFinderRatios(transitions, start)) return false;
        double module = 0, top = 0, bottom = 0, cx = 0, cy = 0;
        // The cross-check has to run first: besides module size and centre it sets finderPolarity
        // and the thresholds that the ray test uses.
        if (CrossCheckVertical(module, top, bottom, cx, cy, transitions, start, row)) {
            BD_RPOINT centre;
            centre.x = cx;
            centre.y = cy;
            if (VerifyFinderPattern(local, centre, nullptr, module, transitions[start].position,
                                    transitions[start + 5].position, top, bottom)) {
                out.Assign(local);
                return true;
            }
        }
        if (start + 6 < transitions.count)
            ++start;
        else
            return false;
    }
}

// Leaves start at the first group with finder proportions. It serves both rows and the columns
// sampled by CrossCheckVertical.
bool CQRCodeDecoder::FindFinderRatios(const bdvector<EDGEDESCR1>& transitions, uint32_t& start) const {
    for (; start + 5 < transitions.count; ++start)
        if (CheckFinderRatios(transitions, start)) return true;
    return false;
}

// Polarity modes 1 and 2 accept only groups whose first transition has polarity 0 or 1
// respectively; other modes take both.
bool CQRCodeDecoder::CheckFinderRatios(const bdvector<EDGEDESCR1>& transitions, uint32_t start) const {
    if (start + 5 >= transitions.count) return false;
    const EDGEDESCR1* t = &transitions[start];
    if (settings->polarityMode == 1 && t[0].polarity != 0) return false;
    if (settings->polarityMode == 2 && t[0].polarity != 1) return false;
    // The five runs span 7 modules. Transitions at 0, 10, 20, 50, 60 and 70 give m = 10, so the
    // four outer runs must lie between 4 and 15 and the middle run between 22 and 35.
    const double m = (t[5].position - t[0].position) / 7;
    const double lo = 0.4 * m, hi = 1.5 * m;
    const double g1 = t[1].position - t[0].position, g2 = t[2].position - t[1].position;
    const double g4 = t[4].position - t[3].position, g5 = t[5].position - t[4].position;
    const double middle = t[3].position - t[2].position;
    if (!(g1 > lo && g1 < hi) || !(g2 > lo && g2 < hi) || !(g4 > lo && g4 < hi) || !(g5 > lo && g5 < hi))
        return false;
    return middle > 2.2 * m && middle < 3.5 * m;
}

bool CQRCodeDecoder::CrossCheckVertical(double& module, double& top, double& bottom, double& centreX,
                                        double& centreY, const bdvector<EDGEDESCR1>& transitions, uint32_t start,
                                        int row) {
    const double p0 = transitions[start].position, p5 = transitions[start + 5].position;
    double m = (p5 - p0) / 7;
    const double w = image->width, h = image->height;
    // The smallest symbol is 21 modules wide, or 11 for Micro QR. A module size at which not even
    // that fits into the image cannot be right.
    const double extent = (settings->microQr ? 11 : 21) * m;
    if (extent > w || extent > h) return false;

    BD_POINT a, b;
    a.x = RoundToInt((p0 + p5) / 2);
    b.x = a.x;
    centreX = (p0 + p5) / 2;
    // A row through the centre square can lie 1.5 modules off the centre, and the outer edge is
    // 3.5 modules from it, hence 5 modules each way plus 2 pixels. For row 100 and m = 4 the
    // column runs from 78 to 122.
    a.y = RoundToInt(row - 5 * m - 2);
    if (a.y < 0) a.y = 0;
    b.y = RoundToInt(row + 5 * m + 2);
    if (b.y >= int(h)) b.y = int(h) - 1;
    if (!IsPixelInImage(&a) || !IsPixelInImage(&b)) return false;
    if (m < 2)
        SampleSegment(byteBuffer, a, b);
    else
        SampleSegmentN(byteBuffer, a, b, m < 9 ? 1 : 3);
    if (byteBuffer->count == 0) return false;

    // The thresholds come only from the pixels between the first and last transition of the row,
    // so they follow the local contrast.
    ComputeSegmentThresholds(row, int(p0), int(p5));
    // If the middle level shows no finder, levels 10 percent above and below are tried: 120, then
    // 132, then 108. The first level with finder proportions decides.
    const int levels[3] = {midLevel, midLevel + midLevel / 10, midLevel + midLevel / (-10)};
    bdvector<EDGEDESCR1> column;
    column.Reserve(6);
    for (int level : levels) {
        column.count = 0;
        FindTransitions(&column, byteBuffer->data, 0, int(byteBuffer->count) - 1, level, a.y);
        if (column.count <= 5) continue;
        uint32_t j = 0;
        if (!FindFinderRatios(column, j)) continue;
        const EDGEDESCR1* q = &column[j];
        centreY = (q[2].position + q[3].position) / 2;
        top = q[0].position;
        bottom = q[5].position;
        // For a row module of 4, the column module must be at least 2.4 and below 5.8. The two are
        // then averaged, which evens out a pattern stretched in one direction.
        const double m2 = (q[5].position - q[0].position) / 7;
        // A column that disagrees with the row fails at once.
        if (!(m2 >= 0.6 * m && m2 < 1.45 * m) || q[0].polarity != transitions[start].polarity) return false;
        module = (m + m2) / 2;
        finderPolarity = q[0].polarity;
        return true;
    }
    return false;
}

// Sends 36 rays from the centre, collects points on the outer edge of the ring and fits a
// quadrilateral through them. Corners, module size and centre all come from that fit, not from the
// row and column estimates.
bool CQRCodeDecoder::VerifyFinderPattern(QRCODE_FP_DESCR& out, BD_RPOINT centre, const BD_RPOINT* guides,
                                         double module, double left, double right, double top, double bottom) {
    // Values that are not finite or are very large are refused before they are converted to int.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || std::fabs(centre.x) > 1e7 ||
        std::fabs(centre.y) > 1e7 || !std::isfinite(module))
        return false;
    BD_POINT c;
    c.x = RoundToInt(centre.x);
    c.y = RoundToInt(centre.y);
    if (!IsPixelInImage(&c)) return false;
    // Rays may run 1.3 modules past the measured edges, enough to cross the outer edge of a
    // slightly rotated pattern without reaching far into its surroundings.
    const double margin = 1.3 * module;
    const int xMin = int(std::fmax(-1.0, left - margin)), xMax = int(std::fmin(2e9, right + margin));
    const int yMin = int(std::fmax(-1.0, top - margin)), yMax = int(std::fmin(2e9, bottom + margin));

    bdvector<BD_RPOINT> contour;
    contour.Reserve(36);
    bdvector<EDGEDESCR1> ray;
    ray.Reserve(5);
    int hits = 0;
    for (int a = 0; a < 360; a += 10) {
        SampleRayInBox(byteBuffer, &c, xMin, xMax, yMin, yMax, a);
        ray.count = 0;
        if (byteBuffer->count > 0)
            FindContrastTransitions(&ray, byteBuffer->data, 0, int(byteBuffer->count) - 1, int(contrastThreshold),
                                    0, midLevel);
        const double rad = DegToRad(a);
        const double ca = std::cos(rad), sa = std::sin(rad);
        uint32_t k = 0;
        if (ray.count > 2 && CheckFinderRing(k, ray, module)) {
            ++hits;
            // Transition k leaves the centre square, k + 1 enters the ring and k + 2 leaves it, so
            // the last one lies on the outline.
            const double d = SlantLengthDeg(ray[k + 2].position, a);
            BD_RPOINT p;
            p.x = c.x + d * ca;
            p.y = c.y + d * sa;
            contour.Add(p);
        } else if (ray.count >= 2) {
            // Without a clean ring, the later transitions of the leaving polarity still serve as
            // outline points, but the ray does not count as a hit. The first transition is passed
            // over, as it may be the edge of the centre square.
            for (uint32_t j = 1; j < ray.count; ++j) {
                if (ray[j].polarity == finderPolarity) continue;
                const double d = SlantLengthDeg(ray[j].position, a);
                BD_RPOINT p;
                p.x = c.x + d * ca;
                p.y = c.y + d * sa;
                contour.Add(p);
            }
        }
        // After the first ten rays, fewer than three points end the test early and spare the
        // remaining rays.
        if (a == 90 && contour.count < 3) return false;
    }
    // At least 15 of the 36 rays must show the ring itself; points from the weaker rule can only
    // help to reach the 24 needed for the fit.
    if (hits < 15 || contour.count < 24) return false;
    if (!COutlineRect::FitQuad(&out.corners, &out.fitScore, &contour, nullptr, nullptr, guides, module))
        return false;
    if (out.corners.count < 4) return false;
    for (uint32_t i = 0; i < 4; ++i)
        if (!IsPointInImageRounded(&out.corners[i])) return false;
    const BD_RPOINT* q = out.corners.data;
    // Corners 1 and 2 are the neighbours of corner 0, and each side is 7 modules long, so two
    // sides make 14. Sides of 28 and 30 pixels give about 4.14.
    out.moduleSize = (std::hypot(q[0].x - q[1].x, q[0].y - q[1].y) + std::hypot(q[0].x - q[2].x, q[0].y - q[2].y)) / 14;
    out.threshold = contrastThreshold;
    out.midLevel = (unsigned char)(midLevel & 0xFF);
    out.polarity = finderPolarity;
    double cross[2];
    // Corners 0 and 3 are opposite each other, as are 1 and 2. The crossing of the diagonals
    // remains the true centre under perspective, which the mean of the corners does not.
    if (!IntersectPointSegments(cross, q[0], q[3], q[1], q[2])) return false;
    out.centre.x = cross[0];
    out.centre.y = cross[1];
    // A full candidate list does not reject the finder; it is still returned through out.
    if (candidates.count < kMaxCandidates) candidates.Add(out);
    return true;
}

// A ray starts inside the centre square, so that run is not measured. The two runs after it, the
// gap and the ring, are nominally one module each: for a module of 10 both must lie between 4 and
// 17. The first match is returned.
bool CQRCodeDecoder::CheckFinderRing(uint32_t& index, const bdvector<EDGEDESCR1>& transitions,
                                     double module) const {
    if (transitions.count <= 2) return false;
    const double lo = 0.4 * module, hi = 1.7 * module;
    for (uint32_t k = 0; k + 2 < transitions.count; ++k) {
        if (transitions[k].polarity == finderPolarity) continue;
        const double g1 = transitions[k + 1].position - transitions[k].position;
        const double g2 = transitions[k + 2].position - transitions[k + 1].position;
        if (g1 > lo && g1 < hi && g2 > lo && g2 < hi) {
            index = k;
            return true;
        }
    }
    return false;
}

// Images of another kind than grey get fixed thresholds and the full range. The false result tells
// the callers to keep these values and not to derive their own.
bool CQRCodeDecoder::MeasureRowRange(int row, int first, int last) {
    if (!IsGreyImage(image)) {
        contrastThreshold = 50;
        midLevel = 127;
        rowRange.min = 0;
        rowRange.max = 255;
        return false;
    }
    rowRange.min = 255;
    rowRange.max = 0;
    RowMinMax(&rowRange, image, unsigned(row), first, last);
    return true;
}

// Relies on rowRange having been filled beforehand. The contrast never drops below 10, so small
// variations in a flat area do not count as edges. A range of 40 to 201 gives a middle level of
// 120.
void CQRCodeDecoder::SetThresholds(double contrast) {
    contrastThreshold = contrast < 10 ? 10 : contrast;
    midLevel = int((double(rowRange.max) + double(rowRange.min)) * 0.5);
}

void CQRCodeDecoder::ComputeRowThresholds(int row, int first, int last) {
    if (!MeasureRowRange(row, first, last)) return;
    const double r = double(rowRange.max) - double(rowRange.min);
    // The second term is capped at 25, and a very small one is also replaced by 25. A range of 100
    // gives (25 + 25) / 3, rounded to 17; a range of 50 gives (12.5 + 20) / 3, rounded to 11.
    double q = r / 2.5;
    if (q > 25 || q <= 5) q = 25;
    SetThresholds(std::floor((r / 4 + q) / 3 + 0.5));
}

// Uses a fifth of the range, which is stricter than the row rule on strong contrast: a range of
// 200 gives 40 here and 25 there.
void CQRCodeDecoder::ComputeSegmentThresholds(int row, int first, int last) {
    if (!MeasureRowRange(row, first, last)) return;
    SetThresholds((double(rowRange.max) - double(rowRange.min)) / 5);
}

// Works on sampled bytes instead of an image row, so the image kind plays no part. A negative
// first becomes 0, and a last before first is raised to it, which leaves at least one position to
// measure.
void CQRCodeDecoder::ComputeProfileThresholds(const bdvector<unsigned char>& profile, int first, int last) {
    rowRange.min = 255;
    rowRange.max = 0;
    if (first < 0) first = 0;
    if (last < first) last = first;
    BytesMinMax(&rowRange, profile, unsigned(first), unsigned(last));
    SetThresholds((double(rowRange.max) - double(rowRange.min)) / 5);
}
