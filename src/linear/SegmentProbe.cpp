// The segment probe: the dark elements of a promising window of the scan line are
// matched with those of two parallel lines 8 and 4 pixels aside; their shifts give the
// tilt of the bars, a point on the symbol and a module estimate, and their spacing tells
// whether the window looks like a barcode at all.
#include <cmath>

#include "LinearDecoder.h"

bool CLinearDecoder::ProbeSegment(BD_POINT* point, double* slope, double* inverseSlope, double* module, int start,
                                  int end, int threshold, int mid, bool farSide, const SCANLINEDESCR* line,
                                  bool lineWidthsReady) {
    if (start == end) return false;
    const bool relaxed = settings->linearEffort == 2 || (settings->typeMask & TYPE_MASK_DATABAR) != 0;
    const uint32_t m = relaxed ? 2 : 3;

    bdvector<WIDTHPOINT1>& D0 = probeWidths0;
    bdvector<WIDTHPOINT1>& D8 = probeWidths8;
    bdvector<WIDTHPOINT1>& D4 = probeWidths4;

    if (!lineWidthsReady) FindWidthPoints(&D0, line, start, end, threshold, mid, LineBorderEnds(line, start, end));

    // The probe lines hold only the window's pixels, so they are searched from their own
    // first position; the positions found are image positions along the line all the same.
    if (!SetupScanLine(&probeLine, start, end, farSide, 8, line)) return false;
    FindWidthPoints(&D8, &probeLine, 0, end - start, threshold, mid, LineBorderEnds(&probeLine, 0, end - start));
    if (D8.count < m) return false;

    int pairCount = PairWidthPoints(D0, D8, 8, &probePairs);
    if (pairCount > 149 || static_cast<uint32_t>(pairCount) < m) return false;

    int kept = SelectConsistentPairs(D0, D8, probePairs, &probeKept);
    if (kept <= 0 || static_cast<uint32_t>(probeKept.count) < m) return false;
    if (pairCount / static_cast<int>(probeKept.count) > 5) return false;

    if (!SetupScanLine(&probeLine, start, end, farSide, 4, line)) return false;
    FindWidthPoints(&D4, &probeLine, 0, end - start, threshold, mid, LineBorderEnds(&probeLine, 0, end - start));
    if (D4.count < m) return false;

    double wmin = 1e30;
    uint32_t matches = 0;
    uint32_t lastMatch = 0;
    for (uint32_t i = 0; i < probeKept.count; ++i) {
        const uint32_t ia = probeKept[i].indexA;
        const WIDTHPOINT1& a = D0[ia];
        const WIDTHPOINT1& b = D8[probeKept[i].indexB];
        if (ia != 0 && ia != D0.count - 1 && a.width < wmin) wmin = a.width;
        const double h = (a.position - b.position) / 2;
        for (uint32_t e = lastMatch; e < D4.count; ++e) {
            const WIDTHPOINT1& c = D4[e];
            if (std::fabs(h - (a.position - c.position)) <= 0.6 && std::fabs(h - (c.position - b.position)) <= 0.6 &&
                std::fabs(a.width - c.width) <= 1.1 && std::fabs(b.width - c.width) <= 1.1) {
                ++matches;
                lastMatch = e;
            }
        }
    }
    if (matches < m) return false;
    // Every kept element was the first or the last of the window: no inner width to
    // measure the module by.
    if (wmin >= 1e30) return false;

    // Spacing: the light gaps before successive kept elements, on the scan line.
    const double gmax = std::floor(9 * wmin + 0.5);
    int bestRun = 0, run = 0;
    double smallest = 1e30, best = 1e30;
    for (uint32_t i = 1; i < probeKept.count; ++i) {
        const WIDTHPOINT1& c = D0[probeKept[i - 1].indexA];
        const WIDTHPOINT1& n = D0[probeKept[i].indexA];
        const double gap = n.position - c.position - n.width;
        if (gap < smallest) smallest = gap;
        if (gap < gmax) {
            ++run;
        } else {
            if (run > bestRun) {
                bestRun = run;
                best = smallest;
            }
            run = 0;
        }
    }
    if (run > bestRun) {
        bestRun = run;
        best = smallest;
    }
    if (bestRun < (relaxed ? 1 : 3)) return false;

    *module = (wmin + best) / 2;

    double U = 0;
    for (uint32_t i = 0; i < probeKept.count; ++i)
        U += D0[probeKept[i].indexA].position - D8[probeKept[i].indexB].position;
    U /= probeKept.count;
    if (U == 0) U = 0.00001;

    const int along = static_cast<int>(std::floor(D0[probeKept[probeKept.count / 2].indexA].position + 0.5));
    if (line->isRow) {
        point->x = along;
        point->y = line->line;
        *slope = farSide ? U / 8 : -U / 8;
        *inverseSlope = farSide ? 8 / U : -8 / U;
    } else {
        point->x = line->line;
        point->y = along;
        *slope = farSide ? 8 / U : -8 / U;
        *inverseSlope = farSide ? U / 8 : -U / 8;
    }
    return true;
}
