// QR Code sampling grid: every alignment pattern centre predicted from the finder lines
// and the points found before it, searched for (QRAlignment.cpp), and, when missing,
// filled from neighbouring grid lines or a local transform.
#include <cmath>

#include "QRCodeDecoder.h"
#include "QRTables.h"

namespace {

// out = a + c (b - a) / d; false (out unchanged) when b or c is 0 or c reaches d.
bool InterpolateModuleSize(double& out, double a, double b, double c, double d) {
    // Refusing c >= d keeps the result between the two known sizes. With a = 10, b = 12, c = 100
    // and d = 400 it is 10.5.
    if (b == 0 || c == 0 || c >= d) return false;
    out = a + c * (b - a) / d;
    return true;
}

}  // namespace

bool CQRCodeDecoder::BuildSamplingGrid() {
    // Samples and failed readings belong to the grid they were taken on.
    samplesKept = QRSAMPLES_NONE;
    failedReadings.count = 0;
    if (!SizeSamplingGrid()) return false;
    const int n = gridCount;
    // These three entries count as found from the start, so they anchor the neighbour searches in
    // BuildGridEntry.
    SetFinderGridEntries();
    if (version == 1) {
        PredictVersion1GridPoint();
        return true;
    }
    // Must precede the loop below, which takes module distances from the column and row of both
    // the entry and its neighbours.
    SetGridCoordinates();

    // The sizes are passed by reference and carry over from one entry to the next. Going through
    // each column from the top, left to right, ensures that the left and upper neighbours are
    // built before they are needed.
    double mH = finder1.moduleSizeH, mV = finder1.moduleSizeV;
    for (int k = 0; k < n; ++k) {
        for (int l = 0; l < n; ++l) {
            if ((k == 0 && l == 0) || (k == n - 1 && l == 0) || (k == 0 && l == n - 1)) continue;
            if (!BuildGridEntry(k, l, mH, mV)) return false;
        }
    }
    // Versions 2 to 6 have a 2 x 2 grid, where a missing fourth point leaves only the finders. A
    // transform needs four found corners, so the prediction stays.
    if (FillGridByLines() && version >= 7) FillGridByTransform();
    return true;
}

bool CQRCodeDecoder::SizeSamplingGrid() {
    if (version < 1 || version > QR_MAX_VERSION) return false;
    // The version check above keeps this index inside the table. A third coordinate of 0 means
    // there is only one coordinate after 6.
    const int second = QR_ALIGNMENT_COORDS[version - 1][0], third = QR_ALIGNMENT_COORDS[version - 1][1];
    int n = 2;
    if (version == 1) {
        gridStep = 8;
    } else if (third == 0) {
        gridStep = (unsigned char)(second - 6);
    } else {
        gridStep = (unsigned char)(third - second);
        // Version 7 has 45 modules and coordinates 6, 22 and 38: the step is 16 and (45 - 22) / 16
        // + 2 gives 3 grid lines.
        n = (symbolSize - second) / gridStep + 2;
    }
    gridCount = (unsigned char)n;
    grid.Reserve(uint32_t(n * n));
    grid.count = uint32_t(n * n);
    // Resets every entry so that no found flag or position survives from an earlier grid.
    for (uint32_t i = 0; i < grid.count; ++i) grid[i] = QRCODE_AP_DESCR();
    return true;
}

void CQRCodeDecoder::SetFinderGridEntries() {
    const int n = gridCount, last = symbolSize - 7;
    // The order is finder1, finder3, finder2, to match the grid places below: top-left, top-right,
    // bottom-left.
    const QRCODE_FP_DESCR* finders[3] = {&finder1, &finder3, &finder2};
    const int ks[3] = {0, n - 1, 0}, ls[3] = {0, 0, n - 1};
    const int columns[3] = {6, last, 6}, rows[3] = {6, 6, last};
    for (int f = 0; f < 3; ++f) {
        QRCODE_AP_DESCR& e = GridEntry(ks[f], ls[f]);
        e.position = finders[f]->gridPoint;
        e.moduleSizeH = finders[f]->moduleSizeH;
        e.moduleSizeV = finders[f]->moduleSizeV;
        e.level = finders[f]->midLevel;
        e.found = 1;
        e.column = columns[f];
        e.row = rows[f];
    }
}

void CQRCodeDecoder::SetGridCoordinates() {
    const int n = gridCount;
    const int second = QR_ALIGNMENT_COORDS[version - 1][0];
    for (int l = 0; l < n; ++l) {
        for (int k = 0; k < n; ++k) {
            if ((k == 0 && l == 0) || (k == n - 1 && l == 0) || (k == 0 && l == n - 1)) continue;
            QRCODE_AP_DESCR& e = GridEntry(k, l);
            // The first gap is not always gridStep, so positions count from the second coordinate.
            // Version 32 goes 6, 34, 60: a gap of 28, then steps of 26.
            e.column = k == 0 ? 6 : second + (k - 1) * gridStep;
            e.row = l == 0 ? 6 : second + (l - 1) * gridStep;
        }
    }
}

// Version 1 has no alignment pattern, so the fourth grid point is computed from the three finder
// centres and the outer corner of the symbol.
void CQRCodeDecoder::PredictVersion1GridPoint() {
    BD_RPOINT src[4], dst[4];
    src[0].x = 0, src[0].y = 0;
    src[1].x = 21, src[1].y = 0;
    src[2].x = 21, src[2].y = 21;
    src[3].x = 0, src[3].y = 21;
    dst[0] = finder1.centre;
    dst[1] = finder3.centre;
    dst[2] = fourthCorner;
    dst[3] = finder2.centre;
    transform.QuadToQuad(src, dst);
    // The source square is only a frame, not module coordinates: its corners stand for finder
    // centres at 3.5 and 17.5 modules and an outer corner at 21. In a flat symbol (15, 15) lands
    // at about 14.44 modules, close to the middle of module 14.
    double x = 15, y = 15;
    transform.TransformPoint(&x, &y);
    QRCODE_AP_DESCR& e = GridEntry(1, 1);
    e.position.x = x;
    e.position.y = y;
    e.column = 14;
    e.row = 14;
    e.level = (unsigned char)((finder2.midLevel + finder3.midLevel) / 2);
    e.moduleSizeH = (finder2.moduleSizeH + finder3.moduleSizeH) / 2;
    e.moduleSizeV = (finder2.moduleSizeV + finder3.moduleSizeV) / 2;
    e.found = 1;
}

// Returns the distance to the nearest found entry in grid steps, not modules, and leaves it
// unchanged when there is none. The arguments are row, then column, while GridEntry takes the
// column first.
bool CQRCodeDecoder::FindLeftGridNeighbour(int& distance, int row, int column) const {
    for (int d = 1; d <= column; ++d) {
        if (GridEntry(column - d, row).found) {
            distance = d;
            return true;
        }
    }
    return false;
}

bool CQRCodeDecoder::FindUpperGridNeighbour(int& distance, int row, int column) const {
    for (int d = 1; d <= row; ++d) {
        if (GridEntry(column, row - d).found) {
            distance = d;
            return true;
        }
    }
    return false;
}

// Shifts the two reference lines by dc and dr modules into the symbol and crosses them. The signs
// were worked out for columnLine and rowLine, so the references must keep the same orientation.
// The point may be written even when the image check then returns false.
bool CQRCodeDecoder::PredictGridPoint(BD_RPOINT& point, const LINEGENERALDESCR& columnRef,
                                      const LINEGENERALDESCR& rowRef, int dc, int dr, double mH, double mV) const {
    const double sH = columnLineInward ? 1 : -1, sV = rowLineInward ? 1 : -1;
    BD_RPOINT p;
    if (!IntersectGeneralLinesReal(&p, ShiftedLine(columnRef, sH * dc * mH), ShiftedLine(rowRef, sV * dr * mV)))
        return false;
    if (!IsUsablePoint(p.x, p.y)) return false;
    point = p;
    return IsPointInImageRounded(&point);
}

// Predicts the entry from its nearest found left and upper neighbours, then searches there. Inside
// the grid, mH and mV come from a neighbour; if neither was found, the values of the entry built
// before are used. A false return ends the whole grid, whereas a missing pattern does not.
bool CQRCodeDecoder::BuildGridEntry(int k, int l, double& mH, double& mV) {
    QRCODE_AP_DESCR& e = GridEntry(k, l);
    const QRCODE_FP_DESCR &f1 = finder1, &f2 = finder2, &f3 = finder3;

    LINEGENERALDESCR columnRef = columnLine, rowRef = rowLine;
    int dl = 0, du = 0;
    const QRCODE_AP_DESCR* left = nullptr;
    const QRCODE_AP_DESCR* upper = nullptr;
    // Without a neighbour the references are the centre lines, which run through module 3. For
    // column 22 that means 19 modules, but only 16 from a left neighbour in column 6.
    int dc = e.column - 3, dr = e.row - 3;
    if (k > 0 && FindLeftGridNeighbour(dl, l, k)) {
        left = &GridEntry(k - dl, l);
        columnRef.ParallelThroughPoint(left->position, columnLine);
        dc = e.column - left->column;
    }
    if (l > 0 && FindUpperGridNeighbour(du, l, k)) {
        upper = &GridEntry(k, l - du);
        rowRef.ParallelThroughPoint(upper->position, rowLine);
        dr = e.row - upper->row;
    }

    if (k == 0) {
        if (upper) {
            if (f1.moduleSizeH == 0 || columnDistance == 0) return false;
            // With widths of 10 and 10.38, dr = 16, a module height of 10 and a columnDistance of
            // 380, mH is 10 + 160 * 0.38 / 380 = 10.16.
            if (!InterpolateModuleSize(mH, f1.moduleSizeH, f2.moduleSizeH, dr * f1.moduleSizeV, columnDistance))
                return false;
            mV = upper->moduleSizeV;
        } else {
            if (f1.moduleSizeH != 0 && columnDistance != 0)
                InterpolateModuleSize(mH, f1.moduleSizeH, f2.moduleSizeH, dr * f1.moduleSizeV, columnDistance);
            if (columnDistance == 0 || f1.moduleSizeV == 0) return false;
            if (!InterpolateModuleSize(mV, f1.moduleSizeV, f2.moduleSizeV, dr * f1.moduleSizeV, columnDistance))
                return false;
        }
    } else if (l == 0) {
        bool flag = false;
        if (rowDistance != 0 && f1.moduleSizeV != 0)
            flag = InterpolateModuleSize(mV, f1.moduleSizeV, f3.moduleSizeV, dc * f1.moduleSizeH, rowDistance);
        if (left) {
            mH = left->moduleSizeH;
            if (!flag) return false;
        } else {
            if (rowDistance == 0 || f1.moduleSizeH == 0) return false;
            if (!InterpolateModuleSize(mH, f1.moduleSizeH, f3.moduleSizeH, dc * f1.moduleSizeH, rowDistance))
                return false;
        }
    } else if (upper) {
        // The nearer neighbour supplies both sizes, the left one on a tie.
        const QRCODE_AP_DESCR* from = (left && du >= dl) ? left : upper;
        mH = from->moduleSizeH;
        mV = from->moduleSizeV;
    } else if (left) {
        mH = left->moduleSizeH;
        mV = left->moduleSizeV;
    }

    BD_RPOINT predicted;
    if (!PredictGridPoint(predicted, columnRef, rowRef, dc, dr, mH, mV)) return false;

    QRCODE_AP_DESCR work = e;
    work.level = (unsigned char)(midLevel & 0xFF);
    if (FindAlignmentPattern(work, predicted, mH, mV)) {
        // Replaces the predicted size by a measured one: 162 pixels over 16 modules give 10.125.
        // The divisor is not 0 here, as a left neighbour has a smaller column.
        work.moduleSizeH = left ? PointDistance(work.position, left->position) / dc : mH;
        work.moduleSizeV = upper ? PointDistance(work.position, upper->position) / dr : mV;
    } else {
        // A missing pattern keeps its prediction, with the predicted module sizes for the
        // sampling cells and border strips that read them.
        work.position = predicted;
        work.found = 0;
        work.moduleSizeH = mH;
        work.moduleSizeV = mV;
    }
    e = work;
    return true;
}

// Puts each missing entry where a line through two found entries of its row meets one through two
// of its column. An entry filled here counts as found at once and can help later ones. Returns
// true when some entries are still missing.
bool CQRCodeDecoder::FillGridByLines() {
    const int n = gridCount;
    int missing = 0, filled = 0;
    auto foundAt = [&](int k, int l) { return GridEntry(k, l).found != 0; };
    // Nearest found entry from (k, l) in steps (dk, dl), beyond the start; -1 when none.
    auto next = [&](int k, int l, int dk, int dl, int& ok, int& ol) {
        for (k += dk, l += dl; k >= 0 && k < n && l >= 0 && l < n; k += dk, l += dl) {
            if (foundAt(k, l)) {
                ok = k;
                ol = l;
                return true;
            }
        }
        return false;
    };
    for (int k = 0; k < n; ++k) {
        for (int l = 0; l < n; ++l) {
            QRCODE_AP_DESCR& e = GridEntry(k, l);
            if (e.found) continue;
            ++missing;
            int ak = 0, al = 0, bk = 0, bl = 0;
            bool rowPair = false;
            const bool hasLeft = next(k, l, -1, 0, ak, al), hasRight = next(k, l, 1, 0, bk, bl);
            if (hasLeft && hasRight)
                rowPair = true;
            else if (hasRight) {
                // With found entries on one side only, the line is extended from the nearest two
                // on that side.
                ak = bk, al = bl;
                rowPair = next(ak, al, 1, 0, bk, bl);
            } else if (hasLeft)
                rowPair = next(ak, al, -1, 0, bk, bl);
            int ck = 0, cl = 0, dk = 0, dl = 0;
            bool columnPair = false;
            const bool hasAbove = next(k, l, 0, -1, ck, cl), hasBelow = next(k, l, 0, 1, dk, dl);
            if (hasAbove && hasBelow)
                columnPair = true;
            else if (hasAbove)
                columnPair = next(ck, cl, 0, -1, dk, dl);
            else if (hasBelow) {
                ck = dk, cl = dl;
                columnPair = next(ck, cl, 0, 1, dk, dl);
            }
            if (!rowPair || !columnPair) continue;
            const QRCODE_AP_DESCR &ra = GridEntry(ak, al), &rb = GridEntry(bk, bl);
            const QRCODE_AP_DESCR &ca = GridEntry(ck, cl), &cb = GridEntry(dk, dl);
            double p[2];
            // Parallel or degenerate lines leave the entry as it is.
            if (!IntersectPointLines(p, ra.position, rb.position, ca.position, cb.position)) continue;
            if (!IsUsablePoint(p[0], p[1])) continue;
            e.position.x = p[0];
            e.position.y = p[1];
            e.level = (unsigned char)((ra.level + rb.level) / 2);
            // The width comes from the row pair and the height from the column pair, each measured
            // along its own direction.
            e.moduleSizeH = (ra.moduleSizeH + rb.moduleSizeH) / 2;
            e.moduleSizeV = (ca.moduleSizeV + cb.moduleSizeV) / 2;
            e.found = 1;
            ++filled;
        }
    }
    return filled != missing;
}

// Tries every rectangle with four found corners and keeps the one whose rows and columns lie
// nearest in total. The search stops at 3, the least possible for a missing entry: a sum of 2
// would need the entry itself as a corner.
bool CQRCodeDecoder::FitLocalGridTransform(CPerspectiveTransform& out, int row, int column) const {
    const int n = gridCount;
    int best = -1, br1 = 0, br2 = 0, bc1 = 0, bc2 = 0;
    for (int r1 = 0; r1 < n && !(best >= 0 && best <= 3); ++r1) {
        for (int r2 = r1 + 1; r2 < n && !(best >= 0 && best <= 3); ++r2) {
            for (int c1 = 0; c1 < n && !(best >= 0 && best <= 3); ++c1) {
                for (int c2 = c1 + 1; c2 < n; ++c2) {
                    if (!GridEntry(c1, r1).found || !GridEntry(c2, r1).found || !GridEntry(c2, r2).found ||
                        !GridEntry(c1, r2).found)
                        continue;
                    const int sum = std::abs(row - r1) + std::abs(row - r2) + std::abs(column - c1) +
                                    std::abs(column - c2);
                    if (best < 0 || sum < best) {
                        best = sum;
                        br1 = r1, br2 = r2, bc1 = c1, bc2 = c2;
                        if (best <= 3) break;
                    }
                }
            }
        }
    }
    if (best < 0) return false;
    // Module coordinates, not grid indexes: the first alignment gap can differ from the others.
    const QRCODE_AP_DESCR* e[4] = {&GridEntry(bc1, br1), &GridEntry(bc2, br1), &GridEntry(bc2, br2),
                                   &GridEntry(bc1, br2)};
    BD_RPOINT src[4], dst[4];
    for (int i = 0; i < 4; ++i) {
        src[i].x = e[i]->column;
        src[i].y = e[i]->row;
        dst[i] = e[i]->position;
    }
    return out.QuadToQuad(src, dst);
}

void CQRCodeDecoder::FillGridByTransform() {
    const int n = gridCount;
    for (int k = 0; k < n; ++k) {
        for (int l = 0; l < n; ++l) {
            QRCODE_AP_DESCR& e = GridEntry(k, l);
            if (e.found) continue;
            // Overwrites the shared member transform, so nothing stored there earlier can be
            // relied on afterwards. Without a usable rectangle the entry keeps its predicted
            // position.
            if (!FitLocalGridTransform(transform, l, k)) continue;
            double x = e.column, y = e.row;
            transform.TransformPoint(&x, &y);
            if (!IsUsablePoint(x, y)) continue;
            // Only the position changes; found stays 0, so a filled entry never becomes a corner
            // for another one and the loop order does not matter.
            e.position.x = x;
            e.position.y = y;
        }
    }
}
