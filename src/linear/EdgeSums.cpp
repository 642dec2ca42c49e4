// Edge-sum recognition shared by the six-element symbologies.
#include "EdgeSums.h"

#include <cmath>
#include <cstdlib>

// Matches six consecutive strip widths to a row of a symbology's pattern table. The widths are
// read in either direction, and the sums of neighbouring widths are turned into whole module
// counts. Those counts are looked up exactly, or by the nearest row when some deviation is
// allowed. The sums and the widths must come from the same reading, since the nearest search uses
// both.
bool ReadSixWidths(const bdvector<STRIPDESCR>& strips, uint32_t pos, bool forward, double* w, double& total) {
    total = 0;
    // pos is compared first because the unsigned subtraction would wrap when pos lies beyond the
    // end.
    if (pos > strips.count || strips.count - pos < 6) return false;
    for (int k = 0; k < 6; ++k) {
        w[k] = forward ? strips[pos + k].width : strips[pos + 5 - k].width;
        total += w[k];
    }
    return total > 0;
}

bool QuantiseEdgeSums(const double* w, double unit, double* limits, int* sums) {
    for (int k = 0; k < 7; ++k) limits[k] = (k + 1.5) * unit;
    for (int k = 0; k < 4; ++k) {
        double s = w[k] + w[k + 1];
        if (s < limits[0] || s >= limits[6]) return false;
        // With unit 2 the limits run 3, 5, 7 up to 15, so a sum of 6.4 passes 5, stops below 7 and
        // gives 3 modules.
        int m = 2;
        while (m < 7 && s >= limits[m - 1]) ++m;
        sums[k] = m;
    }
    return true;
}

int FindEdgeSumRow(const EdgeSumRow* rows, int n, const int* sums) {
    for (int v = 0; v < n; ++v) {
        const EdgeSumRow& row = rows[v];
        if (row.e[0] == sums[0] && row.e[1] == sums[1] && row.e[2] == sums[2] && row.e[3] == sums[3]) return v;
    }
    return -1;
}

int NearestEdgeSumRow(const EdgeSumRow* rows, int n, const double* w, double unit, const int* sums, int maxOffset,
                      bool barFilter, double bars) {
    int candidates = 0, only = -1, best = -1;
    double bestError = 0;
    for (int v = 0; v < n; ++v) {
        const EdgeSumRow& row = rows[v];
        int off = 0;
        for (int k = 0; k < 4; ++k) off += std::abs(row.e[k] - sums[k]);
        if (off > maxOffset) continue;
        ++candidates;
        if (only < 0) only = v;
        if (barFilter && !BarTest(bars, row.bars, unit)) continue;
        double error = 0;
        for (int k = 0; k < 6; ++k) {
            double d = std::fabs(w[k] - unit * row.widths[k]);
            // One element more than a unit off outweighs a good fit of the other five.
            error += d > unit ? 100000.0 : d;
        }
        if (best < 0 || error < bestError) {
            best = v;
            bestError = error;
        }
    }
    if (candidates == 0) return -1;
    if (candidates == 1) return only;
    return (best >= 0 && bestError <= 2.3 * unit) ? best : -1;
}
